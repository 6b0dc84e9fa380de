/*
 * Cube textures use the face number as the index into GfxTextureBase, so levels are stored face by
 * face from D3DCUBEMAP_FACE_POSITIVE_X (0) to D3DCUBEMAP_FACE_NEGATIVE_Z (5).
 */
#pragma once

#include "platform/gfx/GfxTextureBase.h"

// The cube textures of every backend: six faces of square levels, in the order of GfxCubeFace.
class GfxTextureCube final : public GfxTextureBase<GfxCubeTexture>
{
public:
    using GfxTextureBase<GfxCubeTexture>::GfxTextureBase;

    GfxResourceType GetType() const override { return D3DRTYPE_CUBETEXTURE; }
    GfxResult GetCubeMapSurface(GfxCubeFace face, uint32_t level, GfxSurface** surface) override
    {
        // A face value of 6 or more fails the check in Level, which leaves a null surface and
        // D3DERR_INVALIDCALL.
        return HandLevel(static_cast<uint32_t>(face), level, surface);
    }
    GfxResult LockRect(GfxCubeFace face, uint32_t level, GfxLockedRect* locked, const GfxRect* rect,
                       uint32_t flags) override
    {
        return LockLevel(static_cast<uint32_t>(face), level, locked, rect, flags);
    }
    GfxResult UnlockRect(GfxCubeFace face, uint32_t level) override
    {
        return UnlockLevel(static_cast<uint32_t>(face), level);
    }
};
