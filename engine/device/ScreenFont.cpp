#include "engine/device/ScreenFont.h"

#include <utility>

namespace {

// The font of a program without a text layer: draws nothing.
class SilentFont : public ScreenFont
{
public:
    GfxResult DrawText(const char*, int32_t, int32_t, GfxColor) override { return D3D_OK; }
};

ScreenFont::Factory& InstalledFactory()
{
    static ScreenFont::Factory factory;
    return factory;
}

} // namespace

ScreenFont::~ScreenFont() = default;

GfxResult ScreenFont::Create(GfxDevice* device, const ScreenFontDesc& desc, ScreenFont** font)
{
    if (!font)
        return D3DERR_INVALIDCALL;
    *font = nullptr;
    if (!device)
        return D3DERR_INVALIDCALL;
    const Factory& factory = InstalledFactory();
    if (!factory) {
        *font = new SilentFont;
        return D3D_OK;
    }
    ScreenFont* made = nullptr;
    const GfxResult result = factory(device, desc, &made);
    if (GfxFailed(result)) {
        delete made;
        return result;
    }
    if (!made)
        return E_FAIL;
    *font = made;
    return result;
}

ScreenFont::Factory ScreenFont::SetFactory(Factory factory)
{
    return std::exchange(InstalledFactory(), std::move(factory));
}
