/*
 * Records overlay text instead of drawing it, and lets a test fail one draw or one font creation
 * through static results that the fonts share; building a factory wipes them, so one test's
 * leftovers do not reach the next.
 */
#include "tests/engine/TestScreenFont.h"

#include <cstdio>
#include <memory>
#include <utility>

GfxResult TestScreenFont::DrawText(const char* text, int32_t x, int32_t y, GfxColor color)
{
    const GfxResult result = nextResult;
    nextResult = D3D_OK;
    if (GfxSucceeded(result)) {
        char tail[48];
        std::snprintf(tail, sizeof tail, "@%d,%d#%08X", x, y, color);
        journal.push_back(std::string(text) + tail);
    }
    return result;
}

TestScreenFontFactory::TestScreenFontFactory()
{
    TestScreenFont::journal.clear();
    TestScreenFont::nextResult = D3D_OK;
    TestScreenFont::created = 0;
    TestScreenFont::failNextCreate = D3D_OK;
}

GfxResult TestScreenFontFactory::CreateFont(GfxDevice*, const ScreenFontDesc& desc, std::unique_ptr<ScreenFont>* font)
{
    // The exchange returns the failure and clears it in one step; *font and the created count stay
    // as they were.
    if (GfxFailed(TestScreenFont::failNextCreate))
        return std::exchange(TestScreenFont::failNextCreate, D3D_OK);
    if (desc.face != "MS Shell Dlg" || desc.height != 14 || desc.weight != 400 || desc.charSet != 1)
        return D3DERR_INVALIDCALL;
    ++TestScreenFont::created;
    *font = std::make_unique<TestScreenFont>();
    return D3D_OK;
}
