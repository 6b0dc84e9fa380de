#pragma once

#include <cstdint>

#include <QEvent>
#include <QPointer>
#include <QWidget>

// A control's notification to its parent window, with the designed message numbers: a command (a click, the
// splitter's new coordinate), the slider's scroll message and the inline editor's end. Notifications that are
// posted wait in the event queue and reach the parent after the current event (buttons, toggles, check boxes,
// radio buttons, sliders); those that are sent reach it at once (colour swatches, the splitter, the inline editor).
// A parent takes them in its event handler; SkinDialog hands them to OnControlEvent.
class ControlEvent : public QEvent
{
public:
    // The message numbers.
    static constexpr uint32_t kCommand = 0x0111;
    static constexpr uint32_t kHScroll = 0x0114;
    static constexpr uint32_t kInlineEditEnd = 0x0400 + 5;
    // The slider's scroll code: the thumb is tracking.
    static constexpr int kThumbTrack = 5;

    // The event type of every notification.
    static QEvent::Type EventType();

    // message: one of the numbers above; id: the control id; code: the notification code (0 for a command, the
    // scroll code for kHScroll); value: what the message carries besides (the splitter's coordinate, the inline
    // editor's 1 or 0); sender: the control.
    ControlEvent(uint32_t message, int id, int code, intptr_t value, QWidget* sender);

    uint32_t Message() const { return message; }
    int Id() const { return id; }
    int Code() const { return code; }
    intptr_t Value() const { return value; }
    // The control, or null when it is gone.
    QWidget* Sender() const { return sender; }

private:
    uint32_t message;
    int id;
    int code;
    intptr_t value;
    QPointer<QWidget> sender;
};

// Posts the notification to the control's parent (after the current event); nothing without a parent.
void PostNotification(QWidget* control, uint32_t message, int id, int code, intptr_t value);
// Sends it at once; false without a parent or when the parent does not take it.
bool SendNotification(QWidget* control, uint32_t message, int id, int code, intptr_t value);

// A control's id (its object name, as the dialogs name their controls): 0 when it has none.
int ControlId(const QWidget* control);
void SetControlId(QWidget* control, int id);
