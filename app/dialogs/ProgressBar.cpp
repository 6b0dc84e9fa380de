/*
 * Keeps a finished picture of the bar and shows it again when a paint comes too soon. SetRange and
 * SetPos only change numbers and ask for a paint. paintEvent then decides from the time, the
 * position, the size and the skin's generation whether Redraw makes a new picture.
 */
#include "app/dialogs/ProgressBar.h"

#include <algorithm>

#include <QPainter>

#include "app/controls/SkinControl.h"
#include "app/controls/UISkin.h"
#include "core/base/TimeMs.h"

namespace {

// The filled part's colour, 1 x 13.
constexpr uint32_t kFillBitmap = 2138;

} // namespace

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent), fillBitmap(kFillBitmap)
{
    // The bar paints every pixel of itself from its off-screen picture.
    SkinControl::Attach(this);
}

void ProgressBar::SetRange(int32_t lo, int32_t hi)
{
    low = lo;
    high = hi;
    // Brings the old position into the new range: 80 becomes 50 when the range shrinks to 0 .. 50.
    SetPos(pos);
}

void ProgressBar::SetPos(int32_t position)
{
    // A reversed range keeps the position at its low end.
    pos = high > low ? std::clamp(position, low, high) : low;
    update();
}

int ProgressBar::FillWidth(int innerWidth, int32_t lo, int32_t hi, int32_t position)
{
    if (hi <= lo || innerWidth <= 0)
        return 0;
    // Doubles keep the differences from overflowing. An inner width of 339 at position 50 in 0 ..
    // 100 gives 169 + 1 = 170 pixels.
    const double fraction = (static_cast<double>(position) - lo) / (static_cast<double>(hi) - lo);
    return static_cast<int>(innerWidth * std::clamp(fraction, 0.0, 1.0)) + 1;
}

bool ProgressBar::NeedsRedraw(uint32_t now, uint32_t lastTime, int32_t position, int32_t lastPosition)
{
    // Unsigned subtraction stays right across the wrap: from 50 ms before it to 50 ms after it
    // gives 100.
    const uint32_t since = now - lastTime;
    return (since >= kMovingRedrawMs && position != lastPosition) || since >= kIdleRedrawMs;
}

void ProgressBar::paintEvent(QPaintEvent*)
{
    const uint32_t now = TimeMs();
    // A fresh or resized window has no picture to show again.
    if (picture.size() != size() || paintedGeneration != UISkin::Generation() ||
        NeedsRedraw(now, lastPaintTime, pos, lastPaintPos)) {
        Redraw();
        lastPaintTime = now;
        lastPaintPos = pos;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, picture);
}

void ProgressBar::Redraw()
{
    paintedGeneration = UISkin::Generation();
    picture = Bitmap::MakeOffscreen(width(), height());
    if (picture.isNull())
        return;
    QPainter painter(&picture);
    const QRect client = rect();
    UISkin::Current().DrawThinFrame(painter, client, UISkin::ScreenOrigin(this), UISkin::kWholeFrame);
    const QRect inner = client.adjusted(kInset, kInset, -kInset, -kInset);
    const int fill = FillWidth(inner.width(), low, high, pos);
    if (fill > 0)
        fillBitmap.StretchDraw(painter, QRect(inner.left(), inner.top(), fill, kBarHeight));
}
