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

GfxResult ScreenFont::Create(GfxDevice* device, const ScreenFontDesc& desc, std::unique_ptr<ScreenFont>* font)
{
    if (!font)
        return D3DERR_INVALIDCALL;
    font->reset();
    if (!device)
        return D3DERR_INVALIDCALL;
    const Factory& factory = InstalledFactory();
    if (!factory) {
        *font = std::make_unique<SilentFont>();
        return D3D_OK;
    }
    std::unique_ptr<ScreenFont> made;
    const GfxResult result = factory(device, desc, &made);
    if (GfxFailed(result))
        return result;
    if (!made)
        return E_FAIL;
    *font = std::move(made);
    return result;
}

ScreenFont::Factory ScreenFont::SetFactory(Factory factory)
{
    return std::exchange(InstalledFactory(), std::move(factory));
}
