#include "app/dialogs/ProgressBar.h"

#include <algorithm>

#include <QPainter>
#include <QPalette>

#include "core/base/TimeMs.h"

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent)
{
    // The bar paints every pixel of itself from its off-screen picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ProgressBar::SetRange(int32_t lo, int32_t hi)
{
    low = lo;
    high = hi;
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
    const double fraction = (static_cast<double>(position) - lo) / (static_cast<double>(hi) - lo);
    return static_cast<int>(innerWidth * std::clamp(fraction, 0.0, 1.0)) + 1;
}

bool ProgressBar::NeedsRedraw(uint32_t now, uint32_t lastTime, int32_t position, int32_t lastPosition)
{
    const uint32_t since = now - lastTime;
    return (since >= kMovingRedrawMs && position != lastPosition) || since >= kIdleRedrawMs;
}

void ProgressBar::paintEvent(QPaintEvent*)
{
    const uint32_t now = TimeMs();
    // A fresh or resized window has no picture to show again.
    if (picture.size() != size() || NeedsRedraw(now, lastPaintTime, pos, lastPaintPos)) {
        Redraw();
        lastPaintTime = now;
        lastPaintPos = pos;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, picture);
}

void ProgressBar::Redraw()
{
    picture = QImage(size(), QImage::Format_RGB32);
    const QPalette& colors = palette();
    picture.fill(colors.color(QPalette::Window));
    QPainter painter(&picture);
    // The thin frame: a dark outer line and a light inner one.
    const QRect client = rect();
    painter.setPen(colors.color(QPalette::Dark));
    painter.drawRect(client.adjusted(0, 0, -1, -1));
    painter.setPen(colors.color(QPalette::Light));
    painter.drawRect(client.adjusted(1, 1, -2, -2));
    const QRect inner = client.adjusted(kInset, kInset, -kInset, -kInset);
    const int fill = FillWidth(inner.width(), low, high, pos);
    if (fill > 0)
        painter.fillRect(QRect(inner.left(), inner.top(), fill, kBarHeight), colors.color(QPalette::Highlight));
}
