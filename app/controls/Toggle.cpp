/*
 * Keeps a button's on and hot states and tells the parent of each flip the user makes. The mouse
 * handlers replace those of QAbstractButton, so a mouse press flips the state itself and does not
 * raise clicked; clicked is left to the keyboard and click(), and the constructor's lambda flips
 * the state for them.
 */
#include "app/controls/Toggle.h"

#include <QEnterEvent>
#include <QMouseEvent>

#include "app/controls/Button.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/SkinControl.h"
#include "app/controls/UISkin.h"

Toggle::Toggle(QWidget* parent) : QAbstractButton(parent)
{
    SkinControl::Attach(this);
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
        SetChecked(!on);
        SendNotification(this, ControlEvent::kCommand, ControlId(this), 0, 0);
    });
}

bool Toggle::Create(QWidget* parent, const QRect& rect, int id, const QString& text)
{
    if (!parent)
        return false;
    setParent(parent);
    setGeometry(rect);
    SetControlId(this, id);
    setText(text);
    show();
    return true;
}

void Toggle::SetChecked(bool value)
{
    // Tells the parent nothing; the callers that need a command send it themselves.
    if (on == value)
        return;
    on = value;
    update();
}

bool Toggle::event(QEvent* e)
{
    if (SkinControl::TakesCapture(e, this) && hot) {
        hot = false;
        update();
    }
    return QAbstractButton::event(e);
}

void Toggle::enterEvent(QEnterEvent*)
{
    if (!hot) {
        hot = true;
        update();
    }
}

void Toggle::leaveEvent(QEvent*)
{
    if (hot) {
        hot = false;
        update();
    }
}

void Toggle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Leaves the other buttons' presses to the parent widget.
        event->ignore();
        return;
    }
    on = !on;
    PostNotification(this, ControlEvent::kCommand, ControlId(this), 0, 0);
    update();
}

void Toggle::mouseMoveEvent(QMouseEvent* event)
{
    // While a button is held the moves keep coming from outside the widget, so the position
    // decides.
    const bool now = SkinControl::Inside(this, event->position().toPoint());
    if (now != hot) {
        hot = now;
        update();
    }
}

// The press has done the work; accepting the release keeps it from going on to the parent.
void Toggle::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void Toggle::paintEvent(QPaintEvent*)
{
    // Disabled wins over on, and on over hot, so a toggle that is on shows no hover.
    UISkin::Face face = UISkin::Face::Normal;
    if (!isEnabled())
        face = UISkin::Face::Disabled;
    else if (on)
        face = UISkin::Face::ToggleOn;
    else if (hot)
        face = UISkin::Face::Hot;
    const UISkin& skin = UISkin::Current();
    SkinControl::PaintOffscreen(this, [&](QPainter& painter, QImage&) {
        skin.DrawButtonFace(painter, rect(), text().left(Button::kMaxText), face, false, UISkin::ScreenOrigin(this));
    });
}
