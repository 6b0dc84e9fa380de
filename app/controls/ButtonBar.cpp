/*
 * Shows a strip of icon buttons and posts the command of the one clicked. The constructor lays out
 * the entries and keeps the strips; the first paint blends them into four pictures per button, and
 * later paints only copy the picture that ShownPicture picks. Three fields steer that choice: the
 * button's own state, hover and pressed with pressedInside. Mouse events and a timer change them
 * and ask for a repaint. While a button is pressed, the hover checks stand still.
 */
#include "app/controls/ButtonBar.h"

#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include "app/controls/ControlEvent.h"
#include "app/controls/SkinControl.h"
#include "app/controls/UISkin.h"
#include "core/text/StringResource.h"

ButtonBar::ButtonBar(QWidget* parent, const std::vector<Entry>& entries, const Bitmap& frameStrip_,
                     const Bitmap& frameMask_, const Bitmap& iconStrip_, const Bitmap& iconMask_, int buttonWidth_,
                     bool vertical_, QPoint topLeft)
    : QWidget(parent), buttonWidth(buttonWidth_), buttonHeight(frameStrip_.Height()), vertical(vertical_),
      frameStrip(frameStrip_), frameMask(frameMask_), iconStrip(iconStrip_), iconMask(iconMask_)
{
    SkinControl::Attach(this);
    // Without tracking Qt sends moves only while a mouse button is held, and the hover would
    // follow on the timer alone.
    setMouseTracking(true);
    const int w = buttonWidth;
    const int h = buttonHeight;
    const int n = static_cast<int>(entries.size());
    // A gap counts as a full entry here but moves the next button by half a step only, so a bar
    // with gaps has room left at its end. With w = 30 and three entries, one of them a gap, a row
    // is 33 * 3 + 3 = 102 wide, while its second button ends at 6 + 33 + 16 + 30 = 85.
    if (vertical)
        setGeometry(topLeft.x(), topLeft.y(), w + 2 * kMargin, (h + kMargin) * n + kMargin);
    else
        setGeometry(topLeft.x(), topLeft.y(), (w + kMargin) * n + kMargin, h + 2 * kMargin);
    QPoint at = vertical ? QPoint(2 * kMargin, 2 * kMargin) : QPoint(2 * kMargin, kMargin);
    const QPoint step = vertical ? QPoint(0, h + kMargin) : QPoint(w + kMargin, 0);
    for (const Entry& entry : entries) {
        // A gap adds nothing to buttons, so an index into buttons is not an index into entries.
        // The halves are whole numbers: a step of 33 gives a gap of 16.
        if (entry.image < 0) {
            at += QPoint(step.x() / 2, step.y() / 2);
            continue;
        }
        BarButton button;
        button.command = entry.command;
        button.image = entry.image;
        button.rect = QRect(at, QSize(w, h));
        button.tooltip = StringResourceFirstLine(entry.command);
        buttons.push_back(std::move(button));
        at += step;
    }
    // The pictures wait for the first paint: a bar is placed after it is made, which draws them again, and most of
    // the frame's add bars stay hidden.
    hide();
    timer.setInterval(kHoverMs);
    QObject::connect(&timer, &QTimer::timeout, this, [this] { OnHoverTimer(); });
    // If the bar is still hidden at the first tick, OnHoverTimer stops the timer, and showEvent
    // starts it again.
    timer.start();
}

void ButtonBar::BuildStatePictures()
{
    const UISkin& skin = UISkin::Current();
    // Place and generation are noted as the pictures are made, because paintEvent compares both to
    // decide whether they still fit.
    builtAt = UISkin::ScreenOrigin(this);
    builtGeneration = UISkin::Generation();
    built = true;
    const int w = buttonWidth;
    const int h = buttonHeight;
    for (BarButton& button : buttons) {
        for (int s = 0; s < 4; ++s) {
            Bitmap& picture = button.states[s];
            picture = Bitmap(w, h);
            if (picture.IsEmpty())
                continue;
            {
                // The painter lives in its own block so that it has finished with the image before
                // the blends below write to the same bitmap.
                QPainter painter(&picture.Image());
                skin.FillBackground(painter, picture.Image().rect(), builtAt + button.rect.topLeft());
            }
            if (!frameStrip.IsEmpty() && !frameMask.IsEmpty())
                frameStrip.BlendMasked(picture, QPoint(0, 0), QRect(s * w, 0, w, h), frameMask, QPoint(0, 0));
            if (!iconStrip.IsEmpty() && !iconMask.IsEmpty()) {
                // The icon strip holds two cells per icon, the normal one and then the disabled
                // one. For image 3 and w = 20 the normal icon starts at 2 * 3 * 20 = 120 and the
                // disabled one at 140.
                const int cell = 2 * button.image * w + (s == 3 ? w : 0);
                const QPoint offset = s == 2 ? QPoint(1, 1) : QPoint(0, 0);
                iconStrip.BlendMasked(picture, QPoint(0, 0), QRect(cell, 0, w, h), iconMask, offset);
            }
        }
    }
}

const Bitmap& ButtonBar::StatePicture(int index, int state)
{
    // Only a missing set is drawn here; a set made for an earlier place is returned as it is until
    // the next paint renews it. The index is not checked, so it must be below ButtonCount().
    if (!built)
        BuildStatePictures();
    return buttons[static_cast<size_t>(index)].states[state];
}

int ButtonBar::ShownPicture(int index) const
{
    const BarButton& button = buttons[static_cast<size_t>(index)];
    // The order sets the priority: disabled beats down, and down beats hot. A button set to kDown
    // shows picture 2 even under the cursor, and a pressed one goes back to 0 when the cursor is
    // dragged off it, since the press cleared hover.
    if (button.state == kDisabled)
        return 3;
    if (button.state == kDown || (index == pressed && pressedInside))
        return 2;
    if (index == hover)
        return 1;
    return 0;
}

void ButtonBar::SetButtonState(int command, int state)
{
    for (size_t k = 0; k < buttons.size(); ++k) {
        BarButton& button = buttons[k];
        // The loop goes on after a match, so buttons that share a command change together.
        // GetButtonState reads the first of them.
        if (button.command != command || button.state == state)
            continue;
        button.state = state;
        if (state == kDisabled) {
            if (hover == static_cast<int>(k))
                hover = -1;
            // Dropping the press here means the coming release finds pressed at -1 and posts
            // nothing.
            if (pressed == static_cast<int>(k))
                CaptureLost();
        }
        update();
    }
}

void ButtonBar::ClearButtonStates()
{
    bool changed = false;
    for (BarButton& button : buttons) {
        if (button.state != kUp) {
            button.state = kUp;
            changed = true;
        }
    }
    if (changed)
        update();
}

int ButtonBar::GetButtonState(int command) const
{
    for (const BarButton& button : buttons)
        if (button.command == command)
            return button.state;
    return kUp;
}

int ButtonBar::HitTest(QPoint point) const
{
    for (size_t k = 0; k < buttons.size(); ++k)
        if (buttons[k].state != kDisabled && buttons[k].rect.contains(point))
            return static_cast<int>(k);
    return -1;
}

void ButtonBar::UpdateHover(QPoint point)
{
    // When hovering is not allowed the result is -1, which also clears a button that was already
    // hot.
    const int now = SkinControl::HoverAllowed() ? HitTest(point) : -1;
    if (now != hover) {
        hover = now;
        update();
    }
}

void ButtonBar::OnHoverTimer()
{
    // A hidden bar has nothing hot; showing it starts the checks again.
    if (!isVisible()) {
        timer.stop();
        return;
    }
    // The timer keeps running through a press or another widget's mouse grab, so the checks go on
    // by themselves afterwards.
    if (pressed >= 0 || QWidget::mouseGrabber())
        return;
    const QPoint point = mapFromGlobal(QCursor::pos());
    UpdateHover(point);
    // Away from the bar with nothing hot, the next entry's event starts the checks again: no asking the window
    // system for the cursor meanwhile.
    if (hover < 0 && !rect().contains(point))
        timer.stop();
}

void ButtonBar::CaptureLost()
{
    pressed = -1;
    hover = -1;
    pressedInside = false;
}

bool ButtonBar::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        // HitTest passes over disabled buttons, so these show no tooltip.
        const int k = HitTest(help->pos());
        if (k >= 0 && !buttons[static_cast<size_t>(k)].tooltip.empty())
            QToolTip::showText(help->globalPos(), QString::fromStdString(buttons[static_cast<size_t>(k)].tooltip), this,
                               buttons[static_cast<size_t>(k)].rect);
        else
            QToolTip::hideText();
        return true;
    }
    // This comes before the base class hands the event on, so a handler called from there already
    // sees the press ended.
    if (pressed >= 0 && SkinControl::TakesCapture(e, this))
        CaptureLost();
    return QWidget::event(e);
}

void ButtonBar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int k = HitTest(e->position().toPoint());
    // A second left press cannot replace the button already held.
    if (k < 0 || pressed >= 0)
        return;
    pressed = k;
    pressedInside = true;
    hover = -1;
    update();
}

void ButtonBar::mouseMoveEvent(QMouseEvent* e)
{
    if (pressed < 0) {
        UpdateHover(e->position().toPoint());
        return;
    }
    // Only the pressed button's rectangle counts, so dragging over a neighbour neither presses it
    // nor makes it hot. Qt keeps sending moves from outside the bar while the mouse button is
    // down.
    const bool inside = buttons[static_cast<size_t>(pressed)].rect.contains(e->position().toPoint());
    if (inside != pressedInside) {
        pressedInside = inside;
        update();
    }
}

void ButtonBar::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || pressed < 0)
        return;
    const bool inside = buttons[static_cast<size_t>(pressed)].rect.contains(e->position().toPoint());
    // The command is read before the reset below, because pressed is the index used to find it.
    if (inside && buttons[static_cast<size_t>(pressed)].state != kDisabled)
        PostNotification(this, ControlEvent::kCommand, buttons[static_cast<size_t>(pressed)].command, 0, 0);
    pressed = -1;
    pressedInside = false;
    // The next move or timer tick finds the button under the cursor again.
    hover = -1;
    update();
}

void ButtonBar::enterEvent(QEnterEvent*)
{
    if (!timer.isActive())
        timer.start();
}

void ButtonBar::showEvent(QShowEvent*)
{
    if (!timer.isActive())
        timer.start();
}

void ButtonBar::leaveEvent(QEvent*)
{
    // The point (-1, -1) lies outside the button rectangles, which start at positive coordinates,
    // so this clears the hover.
    if (pressed < 0)
        UpdateHover(QPoint(-1, -1));
}

void ButtonBar::paintEvent(QPaintEvent*)
{
    // The pattern runs on from the frame into the buttons: the pictures follow the bar when it moved or the scheme
    // changed since they were drawn.
    if (!built || builtAt != UISkin::ScreenOrigin(this) || builtGeneration != UISkin::Generation())
        BuildStatePictures();
    // The state pictures already contain the pattern, so each one is drawn over the background
    // without a further mask.
    SkinControl::PaintOffscreen(this, [this](QPainter& painter, QImage& picture) {
        UISkin::Current().FillBackground(painter, picture.rect(), UISkin::ScreenOrigin(this));
        for (size_t k = 0; k < buttons.size(); ++k)
            buttons[k].states[ShownPicture(static_cast<int>(k))].Draw(painter, buttons[k].rect);
    });
}
