/*
 * Sets up the common look of the skin's controls and answers when a held press must end and
 * whether hover is allowed.
 */
#include "app/controls/SkinControl.h"

#include <QApplication>
#include <QEvent>

#include "app/base/App.h"
#include "app/controls/UIValues.h"

namespace SkinControl {

void Attach(QWidget* control, bool opaque)
{
    control->setFont(UIValues::Font());
    // An opaque control must paint its whole rectangle itself, since Qt no longer fills it first.
    control->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    control->setAttribute(Qt::WA_NoSystemBackground, opaque);
    control->setAutoFillBackground(false);
}

bool TakesCapture(const QEvent* event, const QWidget* control)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
    case QEvent::WindowBlocked:
    case QEvent::Hide:
        return true;
    case QEvent::EnabledChange:
        // Qt sends this event for both directions; only becoming disabled ends the press.
        return !control->isEnabled();
    default:
        return false;
    }
}

bool HoverAllowed()
{
    return App::Get().IsActive() && !QApplication::activeModalWidget();
}

} // namespace SkinControl
