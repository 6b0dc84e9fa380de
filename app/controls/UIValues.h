#pragma once

#include <QColor>
#include <QFont>

// The values every control and dialog of the interface shares: the UI font (DejaVu Sans at 11 pixels, whose lines
// are 13 pixels high, the height the fixed layouts are built on) and the two text colours.
namespace UIValues {

constexpr const char* kFontFamily = "DejaVu Sans";
constexpr int kFontPixels = 11;
constexpr int kLineHeight = 13;

// The UI font.
QFont Font();
// Its line height on the screen (measured once; 13 with the program's font).
int LineHeight();
// RGB(0, 0, 0) for an enabled control's text, RGB(100, 100, 100) for a disabled one's.
QColor TextColor(bool enabled = true);

} // namespace UIValues
