/*
 * Moves pixels between surfaces by way of an Image32. Copy checks its arguments, reads the source
 * with ToImage, applies the colour key, scales if the sizes differ and stores the result with
 * FromImage. Both of those resolve the rectangle through AreaOf, then hold a lock only around the
 * PixelConvert call, so the source is unlocked again before the destination is locked.
 */
#include "platform/gfx/SurfaceCopy.h"

#include "platform/gfx/PixelConvert.h"

namespace {

// The rectangle a copy covers: the given one, or the whole surface.
GfxResult AreaOf(GfxSurface* surface, const GfxRect* rect, GfxSurfaceDesc& desc, GfxRect& area)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    GfxResult result = surface->GetDesc(&desc);
    if (GfxFailed(result))
        return result;
    area = rect ? *rect : GfxRect{0, 0, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)};
    // Rejects empty and inverted rectangles as well as those outside the surface, so the widths
    // and heights computed from the area are at least 1.
    if (area.left < 0 || area.top < 0 || area.left >= area.right || area.top >= area.bottom ||
        static_cast<int64_t>(area.right) > desc.Width || static_cast<int64_t>(area.bottom) > desc.Height)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

} // namespace

GfxResult SurfaceCopy::ToImage(GfxSurface* surface, const GfxRect* rect, Image32& out)
{
    GfxSurfaceDesc desc;
    GfxRect area;
    GfxResult result = AreaOf(surface, rect, desc, area);
    if (GfxFailed(result))
        return result;
    // Tested before the lock, so this failure has nothing to unlock.
    if (!PixelConvert::CanRead(desc.Format))
        return D3DERR_INVALIDCALL;
    GfxLockedRect locked;
    result = surface->LockRect(&locked, &area, D3DLOCK_READONLY);
    if (GfxFailed(result))
        return result;
    const bool read = PixelConvert::ToArgb(
        desc.Format, static_cast<const uint8_t*>(locked.pBits), static_cast<size_t>(locked.Pitch),
        static_cast<uint32_t>(area.right - area.left), static_cast<uint32_t>(area.bottom - area.top), out);
    // Runs whether or not the conversion succeeded; an early return above it would leave the
    // surface locked.
    surface->UnlockRect();
    return read ? D3D_OK : D3DERR_INVALIDCALL;
}

GfxResult SurfaceCopy::FromImage(const Image32& image, GfxSurface* surface, const GfxRect* rect)
{
    GfxSurfaceDesc desc;
    GfxRect area;
    GfxResult result = AreaOf(surface, rect, desc, area);
    if (GfxFailed(result))
        return result;
    if (!PixelConvert::CanWrite(desc.Format) || static_cast<uint32_t>(area.right - area.left) != image.Width() ||
        static_cast<uint32_t>(area.bottom - area.top) != image.Height())
        return D3DERR_INVALIDCALL;
    GfxLockedRect locked;
    result = surface->LockRect(&locked, &area, 0);
    if (GfxFailed(result))
        return result;
    // The result can be ignored: CanWrite was tested above, and that is FromArgb's only reason to
    // fail.
    PixelConvert::FromArgb(image, desc.Format, static_cast<uint8_t*>(locked.pBits), static_cast<size_t>(locked.Pitch));
    return surface->UnlockRect();
}

GfxResult SurfaceCopy::Copy(GfxSurface* destination, const GfxRect* destRect, GfxSurface* source,
                            const GfxRect* sourceRect, ImageFilter filter, uint32_t colorKey)
{
    if (!destination || !source || destination == source)
        return D3DERR_INVALIDCALL;
    if (filter != ImageFilter::None && filter != ImageFilter::Point && filter != ImageFilter::Linear &&
        filter != ImageFilter::Triangle && filter != ImageFilter::Box)
        return D3DERR_INVALIDCALL;
    GfxSurfaceDesc desc;
    GfxRect area;
    GfxResult result = AreaOf(destination, destRect, desc, area);
    if (GfxFailed(result))
        return result;
    // Checked before ToImage, so an unwritable destination costs no source read.
    if (!PixelConvert::CanWrite(desc.Format))
        return D3DERR_INVALIDCALL;
    Image32 picture;
    result = ToImage(source, sourceRect, picture);
    if (GfxFailed(result))
        return result;
    // Must precede scaling: filtered edge pixels are blends that would no longer equal the key.
    if (colorKey != 0)
        picture.ReplaceColor(colorKey, 0);
    const auto width = static_cast<uint32_t>(area.right - area.left);
    const auto height = static_cast<uint32_t>(area.bottom - area.top);
    // For equal sizes the filter is not applied at all.
    if (picture.Width() != width || picture.Height() != height)
        picture = ImageResize::Resize(picture, width, height, filter);
    return FromImage(picture, destination, &area);
}
