/*
 * Hands the target to the desktop's opener and reports a failure from a callback, which owns
 * copies of the strings because it may run after this function has returned.
 */
#include "app/dialogs/DesktopOpen.h"

#include <QPointer>
#include <QWidget>

#include "app/base/App.h"
#include "app/base/MainFrame.h"
#include "platform/process/QtDesktopOpener.h"

void OpenOrTell(const std::string& target, int messageId, const std::string& shownPath, QWidget* parent)
{
    // QPointer turns null once the widget is destroyed, so the callback can fall back to the main
    // frame.
    QPointer<QWidget> owner(parent);
    QtDesktopOpener::Open(target, [target, messageId, shownPath, owner](const std::string& why) {
        App::Log("%s could not be opened: %s", target.c_str(), why.c_str());
        QWidget* boxParent = owner.data();
        if (!boxParent) {
            MainFrame* frame = App::Get().GetMainFrame();
            boxParent = frame ? frame->GetWidget() : nullptr;
        }
        App::MessageBox(messageId, shownPath.c_str(), App::kMbOk | App::kMbIconExclamation, boxParent);
    });
}
