/*
 * Carries a control's notifications to its parent widget as one custom Qt event, queued or
 * delivered at once, and keeps control ids as decimal object names.
 */
#include "app/controls/ControlEvent.h"

#include <QCoreApplication>

QEvent::Type ControlEvent::EventType()
{
    // Registered once, on first use; Qt returns another free type if the hinted number is taken,
    // so compare with EventType().
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + 0x111));
    return type;
}

ControlEvent::ControlEvent(uint32_t message_, int id_, int code_, intptr_t value_, QWidget* sender_)
    : QEvent(EventType()), message(message_), id(id_), code(code_), value(value_), sender(sender_)
{
}

void PostNotification(QWidget* control, uint32_t message, int id, int code, intptr_t value)
{
    // The event queue deletes a posted event, so it must be on the heap; SendNotification can use
    // the stack.
    if (QWidget* parent = control ? control->parentWidget() : nullptr)
        QCoreApplication::postEvent(parent, new ControlEvent(message, id, code, value, control));
}

bool SendNotification(QWidget* control, uint32_t message, int id, int code, intptr_t value)
{
    QWidget* parent = control ? control->parentWidget() : nullptr;
    if (!parent)
        return false;
    ControlEvent event(message, id, code, value, control);
    return QCoreApplication::sendEvent(parent, &event);
}

int ControlId(const QWidget* control)
{
    bool ok = false;
    const int id = control ? control->objectName().toInt(&ok) : 0;
    return ok ? id : 0;
}

void SetControlId(QWidget* control, int id)
{
    if (control)
        control->setObjectName(QString::number(id));
}
