#include "ui/panels/GroupPanel.h"

#include <QCoreApplication>

#include "app/controls/ControlEvent.h"

GroupPanel::GroupPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

int GroupPanel::GetHelpId() const
{
    return kHelpId;
}

void GroupPanel::OnButton(int id)
{
    if (id == kUngroupButton)
        OnPanelAction(id);
}

void GroupPanel::OnPanelAction(int)
{
    if (IsDefaultPropsMode())
        return;
    // The frame's client window holds the side panel and takes its commands as it takes the bars'; the command
    // comes from no control of its own.
    if (QWidget* frame = parentWidget())
        QCoreApplication::postEvent(frame, new ControlEvent(ControlEvent::kCommand, kUngroupCommand, 0, 0, nullptr));
}
