#pragma once

#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

class QFont;
class QImage;
class QPaintDevice;
class QPainter;
class QWidget;

// Window chores of the interface code over Qt Widgets: transparent blits, font
// heights, moving child windows, the mouse buttons held now, keeping a
// rectangle inside a window and the installed font families.

// Draws the part `source` of bitmap with its top-left corner at (x, y), leaving
// out every pixel whose colour (the alpha byte ignored) is `transparent`; the
// other pixels are drawn opaque. A source rectangle reaching beyond the bitmap
// is cut to it.
void DrawTransparentBitmap(QPainter& painter, const QImage& bitmap, int x, int y, const QRect& source,
                           QRgb transparent);

// The height of the font's lines (ascent plus descent) on the paint device.
int FontHeightInDC(const QPaintDevice& device, const QFont& font);
// The same on the screen, where the program's windows are.
int FontLineHeight(const QFont& font);

// Moves child to rect (in the client coordinates of its parent) and repaints
// it; false, without moving it, when it is there already with that size.
bool MoveWindowToRect(QWidget* parent, QWidget* child, const QRect& rect);

// The buttons the user means: Qt's (and the X server's) buttons are the
// logical ones, with a swap of the left and right buttons applied.
enum class MouseButton
{
    Left,
    Middle,
    Right,
};
// Whether the logical button is held now.
bool IsLogicalButtonDown(MouseButton button);

// The position at which a width x height rectangle placed at point lies inside
// a window whose client area has clientSize, in the window's client
// coordinates: each coordinate is moved only as far as needed (left and top
// win over right and bottom when the rectangle is larger than the window).
QPoint FitPopupInWindow(const QSize& clientSize, const QPoint& point, int width, int height);
