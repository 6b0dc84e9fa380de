#pragma once

#include <cstdint>

#include "platform/gfx/Gfx.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageResize.h"

// Copies between lockable surfaces of any backend and between surfaces and pictures in memory,
// through their locks: format conversion (DXT1 .. DXT5 are read, not written), scaling with the
// picture filters and an optional colour key. This is the "plain surface copy" the devices and
// the texture code use where no device copy applies: scratch and system-memory pictures into a
// lockable back buffer, a captured desktop into a texture level, a level into a 32-bit picture.
class SurfaceCopy
{
public:
    // The rectangle (null: all) of the surface as a 32-bit picture. D3DERR_INVALIDCALL for a
    // null, unlockable or locked surface, a rectangle outside it or a format that cannot be read.
    static GfxResult ToImage(GfxSurface* surface, const GfxRect* rect, Image32& out);
    // The picture into the rectangle (null: all) of the surface, which must have the picture's
    // size; D3DERR_INVALIDCALL otherwise and for formats that cannot be written.
    static GfxResult FromImage(const Image32& image, GfxSurface* surface, const GfxRect* rect);
    // The source rectangle into the destination rectangle (null: whole surfaces), scaled with
    // the filter. With a colour key other than 0, source pixels equal to it (as A8R8G8B8 words)
    // become transparent black before scaling. Source and destination must be different surfaces.
    static GfxResult Copy(GfxSurface* destination, const GfxRect* destRect, GfxSurface* source,
                          const GfxRect* sourceRect, ImageFilter filter, uint32_t colorKey = 0);
};
