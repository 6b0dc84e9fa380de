#include "app/controls/SkinControl.h"

#include <QEvent>

#include "app/controls/UIValues.h"

namespace SkinControl {

void Attach(QWidget* control, bool opaque)
{
    control->setFont(UIValues::Font());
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
        return !control->isEnabled();
    default:
        return false;
    }
}

} // namespace SkinControl
