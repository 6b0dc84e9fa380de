/*
 * Makes overlay fonts through the installed factory and checks what it hands back, with a silent
 * font as the factory's default product.
 */
#include "engine/device/ScreenFont.h"

#include <utility>

namespace {

// The font of a program without a text layer: draws nothing.
class SilentFont : public ScreenFont
{
public:
    GfxResult DrawText(const char*, int32_t, int32_t, GfxColor) override { return D3D_OK; }
};

} // namespace

ScreenFont::~ScreenFont() = default;

GfxResult ScreenFont::Create(GfxDevice* device, const ScreenFontDesc& desc, std::unique_ptr<ScreenFont>* font)
{
    if (!font)
        return D3DERR_INVALIDCALL;
    // Cleared before the device check, so a null device also leaves no old font behind.
    font->reset();
    if (!device)
        return D3DERR_INVALIDCALL;
    std::unique_ptr<ScreenFont> made;
    const GfxResult result = ScreenFontFactory::Get().CreateFont(device, desc, &made);
    if (GfxFailed(result))
        return result;
    // Success without a font becomes E_FAIL, so success always comes with a font.
    if (!made)
        return E_FAIL;
    *font = std::move(made);
    return result;
}

template class Seam<ScreenFontFactory>;

GfxResult ScreenFontFactory::CreateFont(GfxDevice*, const ScreenFontDesc&, std::unique_ptr<ScreenFont>* font)
{
    *font = std::make_unique<SilentFont>();
    return D3D_OK;
}
