#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/GfxResult.h"
#include "platform/gfx/GfxTypes.h"
#include "platform/seam/Seam.h"

class GfxDevice;

// How a screen font is asked for: face name, height in pixels, weight (400
// normal, 700 bold) and character set (1: the default set).
struct ScreenFontDesc
{
    std::string face;
    int32_t height = 0;
    int32_t weight = 400;
    int32_t charSet = 1;
};

// A font that writes text straight onto the device's render target: the
// device's overlay font, with which the overlay lines, the frame rate and the
// movie progress line are drawn. Fonts are made through the installed
// ScreenFontFactory, so the text layer of the platform can supply the glyphs
// and tests can watch what is drawn.
class ScreenFont
{
public:
    ScreenFont() = default;
    ScreenFont(const ScreenFont&) = delete;
    ScreenFont& operator=(const ScreenFont&) = delete;
    virtual ~ScreenFont();

    // Draws the whole text with its top-left corner at (x, y), not clipped,
    // in the ARGB colour. Called between BeginScene and EndScene.
    virtual GfxResult DrawText(const char* text, int32_t x, int32_t y, GfxColor color) = 0;

    // A new font for the device through the installed factory; on failure
    // *font is null and the result says why.
    static GfxResult Create(GfxDevice* device, const ScreenFontDesc& desc, std::unique_ptr<ScreenFont>* font);
};

// Where the device's overlay fonts are made. The text layer installs its own;
// until then fonts measure nothing and draw nothing (every call succeeds), so
// that a device can run where no text layer exists.
class ScreenFontFactory : public Seam<ScreenFontFactory>
{
public:
    // Makes a font for the device (both given); a failure result leaves *font
    // null. Default: a font that draws nothing.
    virtual GfxResult CreateFont(GfxDevice* device, const ScreenFontDesc& desc, std::unique_ptr<ScreenFont>* font);
};

extern template class Seam<ScreenFontFactory>;
