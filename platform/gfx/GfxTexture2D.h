/*
 * A plain texture is the one-face case of GfxTextureBase: the level calls here pass face 0 to the
 * shared code, which answers D3DERR_INVALIDCALL for a level outside the chain.
 */
#pragma once

#include "platform/gfx/GfxTextureBase.h"

// The plain textures of every backend: one face of levels.
class GfxTexture2D final : public GfxTextureBase<GfxTexture>
{
public:
    using GfxTextureBase<GfxTexture>::GfxTextureBase;

    GfxResourceType GetType() const override { return D3DRTYPE_TEXTURE; }
    GfxResult GetSurfaceLevel(uint32_t level, GfxSurface** surface) override { return HandLevel(0, level, surface); }
    GfxResult LockRect(uint32_t level, GfxLockedRect* locked, const GfxRect* rect, uint32_t flags) override
    {
        return LockLevel(0, level, locked, rect, flags);
    }
    GfxResult UnlockRect(uint32_t level) override { return UnlockLevel(0, level); }
};
