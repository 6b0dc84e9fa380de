/*
 * Small helpers over Qt's painting, font and window classes that share no state: a blit that
 * leaves out one colour, line heights, moving a child widget, the mouse buttons, and keeping a
 * popup within a window.
 */
#include "platform/widgets/WindowUtils.h"

#include <algorithm>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

void DrawTransparentBitmap(QPainter& painter, const QImage& bitmap, int x, int y, const QRect& source, QRgb transparent)
{
    const QRect part = source.intersected(bitmap.rect());
    if (part.isEmpty())
        return;
    // The mask: every pixel of the transparent colour becomes fully transparent,
    // every other one opaque; drawn over the destination, the mask keeps the
    // destination where the bitmap is transparent.
    QImage masked = bitmap.copy(part).convertToFormat(QImage::Format_ARGB32);
    // The alpha byte is dropped on both sides, so 0xFF00FF00 and 0x0000FF00 pick out the same
    // pixels.
    const QRgb key = transparent & 0x00FFFFFFu;
    for (int row = 0; row < masked.height(); ++row) {
        auto* pixels = reinterpret_cast<QRgb*>(masked.scanLine(row));
        for (int column = 0; column < masked.width(); ++column)
            pixels[column] = (pixels[column] & 0x00FFFFFFu) == key ? 0u : (pixels[column] | 0xFF000000u);
    }
    const QPainter::CompositionMode mode = painter.compositionMode();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // What was cut off at the left or top shifts the target: a source starting at -3 with x = 10
    // is drawn at 13.
    painter.drawImage(QPoint(x + part.left() - source.left(), y + part.top() - source.top()), masked);
    painter.setCompositionMode(mode);
}

int FontHeightInDC(const QPaintDevice& device, const QFont& font)
{
    // A font sized in points covers more pixels on a device of higher resolution.
    return QFontMetrics(font, &device).height();
}

int FontLineHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}

bool MoveWindowToRect(QWidget* /*parent*/, QWidget* child, const QRect& rect)
{
    if (!child || child->geometry() == rect)
        return false;
    child->setGeometry(rect);
    child->update();
    return true;
}

bool IsLogicalButtonDown(MouseButton button)
{
    Qt::MouseButton qtButton = Qt::LeftButton;
    switch (button) {
    case MouseButton::Left:
        qtButton = Qt::LeftButton;
        break;
    case MouseButton::Middle:
        qtButton = Qt::MiddleButton;
        break;
    case MouseButton::Right:
        qtButton = Qt::RightButton;
        break;
    }
    return (QGuiApplication::mouseButtons() & qtButton) != 0;
}

QPoint FitPopupInWindow(const QSize& clientSize, const QPoint& point, int width, int height)
{
    // The outer max wins over the min. With an extent of 100, position 90 and size 30 give 70;
    // size 120 gives -20, raised to 0.
    auto fit = [](int position, int size, int extent) { return std::max(0, std::min(position, extent - size)); };
    return QPoint(fit(point.x(), width, clientSize.width()), fit(point.y(), height, clientSize.height()));
}
