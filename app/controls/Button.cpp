/*
 * A push button that runs its own mouse handling and has the skin draw its face. Three flags carry
 * the state: tracking (the mouse is being followed), pressed (the left button went down here) and
 * inside (the pointer is over the button); CurrentFace turns the last two into a face. The mouse
 * handlers do not call the base class, so a mouse click is reported from mouseReleaseEvent, and
 * keyboard clicks through the clicked signal.
 */
#include "app/controls/Button.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/controls/ControlEvent.h"
#include "app/controls/SkinControl.h"

Button::Button(bool keep, QWidget* parent) : QPushButton(parent), keepBackground(keep)
{
    SkinControl::Attach(this, !keepBackground);
    // In a dialog, Qt would otherwise let a focused push button act as the default one for Enter.
    setAutoDefault(false);
    // Moves must arrive with no button held, because mouseMoveEvent is what resumes tracking after
    // a release.
    setMouseTracking(true);
    // Keyboard clicks and click() tell the parent at once.
    QObject::connect(this, &QAbstractButton::clicked, this,
                     [this] { SendNotification(this, ControlEvent::kCommand, ControlId(this), 0, 0); });
}

bool Button::Create(QWidget* parent, const QRect& rect, int id, const QString& text)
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

UISkin::Face Button::CurrentFace() const
{
    if (!isEnabled())
        return UISkin::Face::Disabled;
    // Held down but dragged outside, the button falls through to the normal face.
    if (pressed && inside)
        return UISkin::Face::Pressed;
    if (!pressed && inside)
        return UISkin::Face::Hot;
    return UISkin::Face::Normal;
}

bool Button::event(QEvent* e)
{
    if (SkinControl::TakesCapture(e, this))
        CaptureLost();
    return QPushButton::event(e);
}

// Drops a press in progress, so the release that follows finds tracking off and reports no click.
void Button::CaptureLost()
{
    if (!tracking && !pressed && !inside)
        return;
    tracking = false;
    pressed = false;
    inside = false;
    update();
}

void Button::enterEvent(QEnterEvent*)
{
    if (!tracking) {
        tracking = true;
        inside = true;
        update();
    }
}

void Button::leaveEvent(QEvent*)
{
    // Held down, the button keeps following the mouse until the release.
    if (pressed)
        return;
    // A release over the button clears tracking but leaves inside true, so both are tested here.
    if (tracking || inside) {
        tracking = false;
        inside = false;
        update();
    }
}

void Button::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    tracking = true;
    pressed = true;
    inside = true;
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    update();
}

void Button::mouseMoveEvent(QMouseEvent* event)
{
    const bool now = SkinControl::Inside(this, event->position().toPoint());
    if (!tracking) {
        if (!now)
            return;
        tracking = true;
        inside = true;
        update();
        return;
    }
    if (now != inside) {
        inside = now;
        // While pressed, tracking survives leaving, so dragging back in shows the pressed face
        // again.
        if (!pressed && !inside)
            tracking = false;
        update();
    }
}

void Button::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !tracking) {
        event->ignore();
        return;
    }
    const bool wasPressed = pressed;
    if (pressed) {
        pressed = false;
        // Tested afresh at the release point: letting go outside cancels the click.
        inside = SkinControl::Inside(this, event->position().toPoint());
    }
    tracking = false;
    if (wasPressed && inside)
        PostNotification(this, ControlEvent::kCommand, ControlId(this), 0, 0);
    update();
}

void Button::paintEvent(QPaintEvent*)
{
    const QString caption = text().left(kMaxText);
    const UISkin& skin = UISkin::Current();
    if (keepBackground) {
        // The parent's pixels are under the button already; the face goes over them.
        QPainter painter(this);
        skin.DrawButtonFace(painter, rect(), caption, CurrentFace(), true, UISkin::ScreenOrigin(this));
        return;
    }
    SkinControl::PaintOffscreen(this, [&](QPainter& painter, QImage&) {
        skin.DrawButtonFace(painter, rect(), caption, CurrentFace(), false, UISkin::ScreenOrigin(this));
    });
}
