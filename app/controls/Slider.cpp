/*
 * Turns mouse input on a horizontal track into an integer position and draws a thumb there.
 * Presses and drags go through TrackTo and PositionAt, the two end buttons through Step, and both
 * paths lead to OnSliderMoved; SetPos changes the same position silently. A timer polls the cursor
 * to show or hide the buttons. When the mouse is taken away in mid-press, the press is closed as a
 * release would close it, so the owner still gets the final call with dragging false.
 */
#include "app/controls/Slider.h"

#include <algorithm>

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include "app/controls/ControlClock.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/SkinControl.h"
#include "app/controls/UISkin.h"
#include "core/math/MathUtil.h"

namespace {

// The thumb and the spin buttons' pictures: increase normal and pressed, decrease normal and pressed.
constexpr uint32_t kThumb = 2118;
constexpr uint32_t kIncrease = 2160;
constexpr uint32_t kIncreasePressed = 2163;
constexpr uint32_t kDecrease = 2162;
constexpr uint32_t kDecreasePressed = 2161;
// The spin button's picture stands this far down.
constexpr int kSpinTop = 3;

} // namespace

// ---- SpinButton ----

SpinButton::SpinButton(uint32_t normalId, uint32_t pressedId) : normal(normalId), down(pressedId)
{
    // Not opaque: only the arrow is painted here, so the slider's pixels have to stay beneath it.
    SkinControl::Attach(this, false);
    timer.setInterval(kTickMs);
    QObject::connect(&timer, &QTimer::timeout, this, [this] { Tick(); });
}

bool SpinButton::Create(Slider* slider, const QRect& rect, int buttonCode)
{
    if (!slider)
        return false;
    owner = slider;
    code = buttonCode;
    setParent(slider);
    setGeometry(rect);
    SetControlId(this, buttonCode);
    hide();
    return true;
}

void SpinButton::Tick()
{
    // Pressed at 1000, a tick at 1210 finds 210 ms, steps, and sets pressTime to 1040. The tick at
    // 1240 finds exactly 200, which is not enough; the one at 1270 finds 230 and steps again.
    if (!pressed || !owner)
        return;
    const uint32_t now = ControlClock::Get().NowMs();
    // The unsigned difference stays right when the millisecond counter wraps past zero.
    if (now - pressTime > kRepeatAfterMs) {
        pressTime = now - kRepeatBackMs;
        owner->Step(code, true);
    }
}

bool SpinButton::event(QEvent* e)
{
    if (pressed && SkinControl::TakesCapture(e, this))
        Release();
    return QWidget::event(e);
}

void SpinButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed = true;
    pressTime = ControlClock::Get().NowMs();
    timer.start();
    update();
}

void SpinButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed) {
        event->ignore();
        return;
    }
    Release();
}

void SpinButton::Release()
{
    // Cleared before the owner is told, so code run from OnSliderMoved sees the button up and a
    // further capture-loss event cannot release it twice.
    pressed = false;
    timer.stop();
    update();
    if (owner)
        owner->Step(code, false);
}

void SpinButton::paintEvent(QPaintEvent*)
{
    // Over the slider's own picture: the parent paints first, the arrow goes over it.
    QPainter painter(this);
    (pressed ? down : normal).DrawTransparent(painter, QPoint(0, kSpinTop));
}

// ---- Slider ----

Slider::Slider(QWidget* parent)
    : QWidget(parent), thumb(kThumb), increase(kIncrease, kIncreasePressed), decrease(kDecrease, kDecreasePressed)
{
    SkinControl::Attach(this);
    // The buttons are members and Qt children at once. Members are destroyed before the QWidget
    // base, and each takes itself off the parent's child list then, so the base does not delete
    // them again.
    increase.Create(this, QRect(), SpinButton::kUp);
    decrease.Create(this, QRect(), SpinButton::kDown);
    PlaceButtons();
    hover.setInterval(kHoverMs);
    QObject::connect(&hover, &QTimer::timeout, this, [this] { HoverTick(QCursor::pos()); });
    hover.start();
}

Slider::~Slider()
{
    hover.stop();
}

bool Slider::Create(QWidget* parent, const QRect& rect, int id, bool clamped)
{
    if (!parent)
        return false;
    setParent(parent);
    setGeometry(rect);
    SetControlId(this, id);
    clamp = clamped;
    show();
    return true;
}

void Slider::SetPos(int32_t value)
{
    // std::clamp needs an upper bound no lower than the lower one; max(0, maximum) ensures that,
    // and a negative maximum gives position 0.
    if (clamp)
        value = std::clamp(value, 0, std::max(0, maximum));
    if (value == position)
        return;
    position = value;
    update();
}

// Leaves position alone, even above the new maximum: ThumbOffset limits only what is drawn, and
// GetPos returns the old value until something moves it.
void Slider::SetMax(int32_t value)
{
    maximum = value;
    update();
}

int Slider::ThumbOffset(int32_t value) const
{
    if (maximum <= 0)
        return 0;
    const int32_t p = std::clamp(value, 0, maximum);
    // Multiplying as double avoids integer overflow for large ranges. At width 233 and maximum
    // 100, position 25 gives 200 * 25 / 100 = 50 pixels.
    return static_cast<int>(static_cast<double>(width() - kTrackMargin) * p / maximum);
}

int32_t Slider::PositionAt(int x) const
{
    if (width() <= kTrackMargin)
        return position;
    if (maximum <= 0)
        return 0;
    // The inverse of ThumbOffset: at width 233 and maximum 100, x 66 gives 50 * 100 / 200 = 25,
    // while x 5 comes out negative and is limited to 0. The limit holds here even for a slider
    // that does not clamp.
    const int32_t v =
        RoundToInt(static_cast<double>(x - kTrackLeft) * maximum / static_cast<double>(width() - kTrackMargin));
    return std::clamp(v, 0, maximum);
}

void Slider::Step(int code, bool isDragging)
{
    // From 98 with a step of 5 and a maximum of 100, a clamped slider stops at 100; an unclamped
    // one stores 103, drawn at the track's end.
    int32_t value = code == SpinButton::kUp ? position + step : position - step;
    if (clamp)
        value = std::clamp(value, 0, std::max(0, maximum));
    if (value != position) {
        position = value;
        update();
    }
    OnSliderMoved(position, isDragging);
}

void Slider::HoverTick(QPoint cursor)
{
    // A held button freezes the state, so a spin button is not hidden in the middle of the press
    // it is repeating.
    if (dragging || QWidget::mouseGrabber() || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    const bool over = isVisible() && rect().contains(mapFromGlobal(cursor));
    if (over != buttonsShown)
        ShowButtons(over);
    if (!over && !buttonsShown)
        hover.stop();
}

void Slider::enterEvent(QEnterEvent*)
{
    if (!hover.isActive())
        hover.start();
}

void Slider::ShowButtons(bool show)
{
    buttonsShown = show;
    increase.setVisible(show);
    decrease.setVisible(show);
}

void Slider::OnSliderMoved(int32_t, bool)
{
    PostNotification(this, ControlEvent::kHScroll, ControlId(this), ControlEvent::kThumbTrack, 0);
}

bool Slider::event(QEvent* e)
{
    if (dragging && SkinControl::TakesCapture(e, this))
        EndDrag();
    return QWidget::event(e);
}

void Slider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Set before TrackTo, so that the notification of the press itself already carries dragging as
    // true.
    dragging = true;
    TrackTo(event->position().toPoint().x());
}

void Slider::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging)
        TrackTo(event->position().toPoint().x());
}

void Slider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !dragging) {
        event->ignore();
        return;
    }
    EndDrag();
}

void Slider::TrackTo(int x)
{
    if (width() <= kTrackMargin)
        return;
    const int32_t value = PositionAt(x);
    // Mouse moves that map to the same position stay silent; EndDrag sends its closing call
    // regardless.
    if (value == position)
        return;
    position = value;
    update();
    OnSliderMoved(position, dragging);
}

void Slider::EndDrag()
{
    dragging = false;
    OnSliderMoved(position, false);
}

void Slider::resizeEvent(QResizeEvent* event)
{
    PlaceButtons();
    QWidget::resizeEvent(event);
}

void Slider::PlaceButtons()
{
    // The buttons take the outer 11 pixels at each end, clear of the track, which starts at 16 and
    // stops 17 short of the right edge.
    increase.setGeometry(width() - kSpinWidth, 0, kSpinWidth, height());
    decrease.setGeometry(0, 0, kSpinWidth, height());
}

void Slider::paintEvent(QPaintEvent*)
{
    const UISkin& skin = UISkin::Current();
    SkinControl::PaintOffscreen(this, [&](QPainter& painter, QImage& picture) {
        skin.FillBackground(painter, rect(), UISkin::ScreenOrigin(this));
        // DrawTrack works on the picture itself, and a QImage can be painted by only one active
        // painter at a time, so this one ends first and the thumb gets a new one.
        painter.end();
        skin.DrawTrack(picture, rect());
        // Leaves only the drawing function: a disabled slider still reaches the window, as a track
        // without a thumb.
        if (!isEnabled())
            return;
        QPainter over(&picture);
        // Half the thumb's width is taken off so that its centre lies on the x that PositionAt
        // maps back to this position.
        thumb.DrawTransparent(over, QPoint(kTrackLeft + ThumbOffset(position) - thumb.Width() / 2, 0));
    });
}

void DDX_Slider(const DataExchange& exchange, Slider& slider, int& value)
{
    if (exchange.saveAndValidate)
        value = slider.GetPos();
    else
        slider.SetPos(value);
}
