#pragma once

#include "platform/gfx/GfxTextureBase.h"

// The plain textures of every backend.
class GfxTexture2D final : public GfxTextureBase<GfxTexture>
{
public:
    GfxTexture2D(std::shared_ptr<GfxDeviceCore> deviceCore, const GfxTextureShape& textureShape,
                 std::unique_ptr<GfxBacking> textureBacking)
        : GfxTextureBase<GfxTexture>(std::move(deviceCore), textureShape, std::move(textureBacking))
    {
    }

    GfxResourceType GetType() const override { return D3DRTYPE_TEXTURE; }
    GfxResult GetSurfaceLevel(uint32_t level, GfxSurface** surface) override { return HandLevel(0, level, surface); }
    GfxResult LockRect(uint32_t level, GfxLockedRect* locked, const GfxRect* rect, uint32_t flags) override
    {
        return LockLevel(0, level, locked, rect, flags);
    }
    GfxResult UnlockRect(uint32_t level) override { return UnlockLevel(0, level); }
};
