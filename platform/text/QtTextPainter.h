#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Image32;

// A font of the text layer: family, size in pixels (the em height) and weight
// (400 normal, 700 bold).
struct TextFont
{
    std::string family;
    int32_t pixelSize = 0;
    int32_t weight = 400;
};

// How Draw puts text into a picture.
enum class TextTarget
{
    // The picture is opaque (its alpha bytes are ignored and come out 255);
    // the text is blended over it.
    Opaque,
    // The picture holds premultiplied colours (transparent black to start
    // with); the text is blended over it, its coverage going into the alpha.
    Premultiplied,
};

// The text layer: glyphs measured and painted by Qt (QPainter on a QImage
// over the picture's own memory), the way every piece of text the program
// draws into a picture is made (text textures, the device's overlay font).
// Text is UTF-8. Every designed face ("MS Shell Dlg", "Arial", "Trebuchet MS"
// and the rest) is drawn in DejaVu Sans, with grey-level anti-aliasing and no
// sub-pixel colours, so pictures are the same on every screen.
//
// Fonts need the Qt GUI application object: without one (or away from its
// thread) nothing can be measured or drawn, and every call answers false.
class QtTextPainter
{
public:
    QtTextPainter() = delete;

    // The face every designed face is drawn in.
    static constexpr const char* kFace = "DejaVu Sans";

    // Whether text can be measured and drawn now.
    static bool IsAvailable();
    // The family that stands for a designed face name: DejaVu Sans for all.
    static std::string FamilyFor(std::string_view designedFace);
    // The screen size of a point size: round(points x 96 / 72) pixels, whatever
    // the screen's resolution (14 points: 19 pixels; 10 points: 13 pixels).
    static int32_t PixelsForPoints(int32_t points);
    // The largest pixel size (at least 1) of the family whose line height
    // (ascent plus descent) is at most the height: how a font asked for by its
    // cell height gets its size. 0 when no text can be measured.
    static int32_t PixelSizeForLineHeight(const std::string& family, int32_t weight, int32_t lineHeight);

    // The text's advance width and the font's line height, in pixels; false
    // (both 0) when no text can be measured.
    static bool Measure(const TextFont& font, std::string_view text, int32_t& width, int32_t& height);
    // Draws the text in one line with the top-left corner of its first cell at
    // (x, y) in the 0xAARRGGBB colour, clipped to the picture; false when no
    // text can be drawn (the picture is unchanged).
    static bool Draw(const TextFont& font, std::string_view text, Image32& picture, int32_t x, int32_t y,
                     uint32_t color, TextTarget target);
};
