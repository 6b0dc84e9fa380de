#pragma once

// Whether a window shows the skin: the pixels of its picture that differ from the background tile at the offset
// anchored to the main frame's client origin (the screen's (0, 0) without a frame), over an area of the window.

#include <QImage>
#include <QRect>
#include <QWidget>

#include "app/controls/UISkin.h"

namespace SkinJudge {

// The tile's pixel (0x00RRGGBB) the pattern shows at (x, y) of the window.
inline uint32_t TileAt(const QWidget& window, int x, int y)
{
    const QImage& tile = UISkin::Current().GetBackground();
    const QPoint anchor = UISkin::ScreenOrigin(&window) - UISkin::FrameOrigin();
    const int tx = ((x + anchor.x()) % 256 + 256) % 256;
    const int ty = ((y + anchor.y()) % 256 + 256) % 256;
    return tile.pixel(tx, ty) & 0xFFFFFFu;
}

// How many pixels of the area of the window's picture are not the pattern's.
inline int PixelsOffPattern(const QWidget& window, const QImage& picture, const QRect& area)
{
    int off = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            off += (picture.pixel(x, y) & 0xFFFFFFu) != TileAt(window, x, y);
    return off;
}

} // namespace SkinJudge
