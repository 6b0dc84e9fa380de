#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/device/ScreenFont.h"

// A screen font that writes what it is asked to draw into a shared journal
// ("text@x,y#colour"), made by TestScreenFontFactory.
class TestScreenFont : public ScreenFont
{
public:
    GfxResult DrawText(const char* text, int32_t x, int32_t y, GfxColor color) override;

    static inline std::vector<std::string> journal;
    // The next draw answers this result (then D3D_OK again).
    static inline GfxResult nextResult = D3D_OK;
    // Fonts made so far.
    static inline int created = 0;
    // The next creation fails with this result (then succeeds again).
    static inline GfxResult failNextCreate = D3D_OK;
};

// Makes TestScreenFonts of the device's overlay font description; made, it
// empties the journal and the answers.
class TestScreenFontFactory : public ScreenFontFactory
{
public:
    TestScreenFontFactory();
    GfxResult CreateFont(GfxDevice* device, const ScreenFontDesc& desc, std::unique_ptr<ScreenFont>* font) override;
};
