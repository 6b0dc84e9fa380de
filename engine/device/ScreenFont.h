#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gfx/GfxResult.h"
#include "platform/gfx/GfxTypes.h"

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
// movie progress line are drawn. Fonts are made through an installable
// factory, so the text layer of the platform can supply the glyphs and tests
// can watch what is drawn. Until a factory is installed, fonts measure
// nothing and draw nothing (every call succeeds), so that a device can run
// where no text layer exists.
class ScreenFont
{
public:
    using Factory =
        std::function<GfxResult(GfxDevice* device, const ScreenFontDesc& desc, std::unique_ptr<ScreenFont>* font)>;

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
    // Installs a factory (an empty function: the default again) and answers
    // the one installed before.
    static Factory SetFactory(Factory factory);
};
