#pragma once

#include <QRect>

// Dialog units of the templates to pixels (the interface font's base units: 6/4 across, 13/8 down).
inline int DialogX(int units)
{
    return units * 6 / 4;
}
inline int DialogY(int units)
{
    return units * 13 / 8;
}
inline QRect DialogRect(int x, int y, int w, int h)
{
    return QRect(DialogX(x), DialogY(y), DialogX(w), DialogY(h));
}
