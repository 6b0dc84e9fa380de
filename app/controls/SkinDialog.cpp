/*
 * Fills the dialog with the colour the skin gives for dialogs and passes its controls'
 * notifications to a virtual handler, whose base version takes none.
 */
#include "app/controls/SkinDialog.h"

#include <QPaintEvent>
#include <QPainter>

#include "app/controls/ControlEvent.h"
#include "app/controls/SkinControl.h"
#include "app/controls/UISkin.h"

SkinDialog::SkinDialog(QWidget* parent) : QDialog(parent)
{
    SkinControl::Attach(this);
}

bool SkinDialog::OnControlEvent(const ControlEvent&)
{
    return false;
}

bool SkinDialog::event(QEvent* event)
{
    if (event->type() == ControlEvent::EventType()) {
        const bool taken = OnControlEvent(*static_cast<ControlEvent*>(event));
        // The accepted flag carries the handler's answer back on the event itself, next to the
        // return value.
        event->setAccepted(taken);
        return taken;
    }
    return QDialog::event(event);
}

void SkinDialog::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.fillRect(rect(), UISkin::Current().CtlColor(this, UISkin::ControlKind::Dialog));
}
