/*
 * Turns mouse, keyboard and programmed clicks into a state change followed by a command to the
 * parent. The mouse handlers do not call the base class, so a mouse click does not raise clicked
 * and goes through mouseReleaseEvent alone; Space and click() arrive through the clicked signal.
 * tracking spans the time from press to release, and pressedInside follows the pointer within it.
 */
#include "app/controls/MarkButton.h"

#include <QMouseEvent>

#include "app/controls/ControlEvent.h"
#include "app/controls/SkinControl.h"
#include "app/controls/UISkin.h"
#include "app/controls/UIValues.h"

MarkButton::MarkButton(uint32_t well, const uint32_t marks[4], QWidget* parent)
    : QAbstractButton(parent), wellId(well), checked(marks[0]), unchecked(marks[1]), mixed(marks[2]), disabled(marks[3])
{
    SkinControl::Attach(this);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
        // OnClick comes first, so the parent finds the new state when it handles the command.
        OnClick();
        SendNotification(this, ControlEvent::kCommand, ControlId(this), 0, 0);
    });
}

bool MarkButton::StoreState(int value)
{
    if (state == value)
        return false;
    state = value;
    update();
    return true;
}

bool MarkButton::event(QEvent* e)
{
    // Drops a press that can no longer finish normally, without OnClick or a command; a release
    // that still comes finds tracking false and is ignored.
    if (SkinControl::TakesCapture(e, this) && (tracking || pressedInside)) {
        tracking = false;
        pressedInside = false;
        update();
    }
    return QAbstractButton::event(e);
}

void MarkButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    tracking = true;
    pressedInside = true;
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    update();
}

void MarkButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!tracking)
        return;
    const bool now = SkinControl::Inside(this, event->position().toPoint());
    if (now != pressedInside) {
        pressedInside = now;
        update();
    }
}

void MarkButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !tracking) {
        event->ignore();
        return;
    }
    tracking = false;
    if (pressedInside) {
        pressedInside = false;
        OnClick();
        PostNotification(this, ControlEvent::kCommand, ControlId(this), 0, 0);
    }
    update();
}

QRect MarkButton::TextRect() const
{
    // Every state's mark has the unchecked one's size.
    const int markWidth = unchecked.IsEmpty() ? 16 : unchecked.Width();
    // A 13 pixel mark puts the text at x 17; without a mark it starts at 20.
    return rect().adjusted(markWidth + 4, 0, 0, 0);
}

void MarkButton::paintEvent(QPaintEvent*)
{
    const UISkin& skin = UISkin::Current();
    const QPoint origin = UISkin::ScreenOrigin(this);
    // The order decides: disabled wins over everything, and a held press shows the checked mark
    // even on a mixed button.
    const Bitmap* mark = &unchecked;
    if (!isEnabled())
        mark = &disabled;
    else if (state == kChecked || pressedInside)
        mark = &checked;
    else if (state == kMixed)
        mark = &mixed;
    SkinControl::PaintOffscreen(this, [&](QPainter& painter, QImage&) {
        skin.FillBackground(painter, rect(), origin);
        skin.DrawOnBackground(painter, skin.FindImage(wellId), QPoint(0, 0), origin);
        mark->DrawTransparent(painter, QPoint(0, 0));
        painter.setPen(UIValues::TextColor(isEnabled()));
        Bitmap::DrawFormattedText(painter, TextRect(), text().left(kMaxText), Bitmap::kVCenter | Bitmap::kSingleLine);
    });
}
