/*
 * Holds the argument rules and size arithmetic for creating and locking textures, surfaces and
 * buffers, apart from any device object. The functions keep no state: they work on the values
 * passed in and return a result code, a flag or a computed value. Creation checks settle the mip
 * count and refuse oversized requests before memory is taken with GfxAllocate. Lock checks judge
 * flags against the usage given at creation, and GfxLockOffset then turns a rectangle into a byte
 * position. Bad arguments give D3DERR_INVALIDCALL, while requests beyond kGfxMaxResourceBytes give
 * E_OUTOFMEMORY.
 */
#include "platform/gfx/GfxResourceChecks.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/gfx/Formats.h"

bool GfxIsPowerOfTwo(uint32_t v)
{
    // Subtracting 1 clears the lowest set bit and sets those below it, so the AND is zero only if
    // that was the sole bit: 64 & 63 is 0, but 96 & 95 is 64. Zero would pass this test and is
    // excluded separately.
    return v != 0 && (v & (v - 1)) == 0;
}

// Counts the levels down to 1x1, halving with rounding down and holding the shorter side at 1. A
// 256x64 texture has 9 levels, a 5x3 one has 3 (5x3, 2x1, 1x1).
uint32_t GfxFullChainLength(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    while (width > 1 || height > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++levels;
    }
    return levels;
}

bool GfxIsKnownPool(GfxPool pool)
{
    return pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH;
}

GfxRect GfxFullRect(uint32_t width, uint32_t height)
{
    return GfxRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

GfxSurfaceDesc GfxSurfaceDescOf(GfxFormat format, uint32_t usage, GfxPool pool, uint32_t width, uint32_t height,
                                GfxMultisampleType multisample)
{
    GfxSurfaceDesc d;
    d.Format = format;
    d.Type = D3DRTYPE_SURFACE;
    d.Usage = usage;
    d.Pool = pool;
    d.MultiSampleType = multisample;
    d.Width = width;
    d.Height = height;
    return d;
}

bool GfxRectInside(const GfxRect& r, uint32_t width, uint32_t height)
{
    // Empty and inverted rectangles are refused too. The right and bottom edges are exclusive, so
    // they may equal the width and height.
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<int64_t>(r.right) <= width && static_cast<int64_t>(r.bottom) <= height;
}

GfxRect GfxIntersect(const GfxRect& a, const GfxRect& b)
{
    GfxRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    // Rectangles that merely touch share no pixel: spans 0 to 4 and 4 to 8 give left 4 and right
    // 4, and count as disjoint.
    if (r.left >= r.right || r.top >= r.bottom)
        return GfxRect{};
    return r;
}

bool GfxIsEmptyRect(const GfxRect& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

bool GfxSurfaceSizeOk(uint32_t width, uint32_t height, uint32_t limit)
{
    return width > 0 && height > 0 && width <= limit && height <= limit;
}

GfxResult GfxAllocate(std::vector<uint8_t>& bytes, uint64_t size)
{
    // Checked in 64 bits before the cast, so a huge size cannot be cut down to a small one where
    // size_t is narrower.
    if (size > kGfxMaxResourceBytes)
        return E_OUTOFMEMORY;
    try {
        bytes.assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

void GfxFillDiscarded(std::vector<uint8_t>& bytes, GfxFormat format)
{
    // 32-bit formats get the pattern as a whole word per pixel; other formats are filled byte by
    // byte, which suits any pixel or block size.
    if (GfxFormatBitsPerPixel(format) == 32) {
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
            std::memcpy(bytes.data() + i, &kGfxDiscardedWord, 4);
    } else {
        std::fill(bytes.begin(), bytes.end(), kGfxDiscardedByte);
    }
}

bool GfxTextureLevelsLockable(uint32_t usage, GfxPool pool)
{
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))
        return false;
    // Default-pool textures can be locked only if created dynamic; in the other pools the levels
    // are lockable without it.
    return pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC) != 0;
}

// The level count is both input and output: 0 asks for the full chain and is replaced by the
// actual number. It may already have been rewritten when a later check fails, so callers should
// use it only on success.
GfxResult GfxCheckTextureArguments(const GfxCaps& caps, uint32_t width, uint32_t height, uint32_t* levels,
                                   uint32_t usage, GfxFormat format, GfxPool pool, const GfxTextureRules& rules)
{
    constexpr uint32_t kAllowed = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC |
                                  D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_SOFTWAREPROCESSING;
    if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    // The rules are optional callbacks; an empty one adds no restriction.
    if (!GfxIsKnownPool(pool) || (usage & ~kAllowed) != 0 || !GfxFormatIsSurfaceFormat(format) ||
        (rules.canStore && !rules.canStore(format)))
        return D3DERR_INVALIDCALL;
    const bool depth = GfxFormatIsDepth(format);
    // Works both ways: a depth format needs the depth-stencil usage, and that usage needs a depth
    // format.
    if (depth != ((usage & D3DUSAGE_DEPTHSTENCIL) != 0))
        return D3DERR_INVALIDCALL;
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && (usage & (D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC)))
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && rules.canRender && !rules.canRender(format))
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    const uint32_t chain = GfxFullChainLength(width, height);
    // Has to come before 0 is expanded to the full chain: with generated mip levels, both 0 and 1
    // mean one level the caller can see.
    if (usage & D3DUSAGE_AUTOGENMIPMAP) {
        if (*levels > 1)
            return D3DERR_INVALIDCALL;
        *levels = 1;
    }
    if (*levels == 0)
        *levels = chain;
    if (*levels > chain)
        return D3DERR_INVALIDCALL;
    if ((caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && width != height)
        return D3DERR_INVALIDCALL;
    // The level count is already expanded here, so 100x100 with 0 levels has become 7 and is
    // refused even with conditional support, while an explicit 1 passes.
    if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) && (!GfxIsPowerOfTwo(width) || !GfxIsPowerOfTwo(height))) {
        // Conditional support allows other sizes without mip levels only.
        if (!(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) || *levels != 1)
            return D3DERR_INVALIDCALL;
    }
    uint64_t total = 0;
    // The count is at most the chain length, which is 32 or less for 32-bit sizes, so the shifts
    // stay in range. The shorter side reaches 0 first and is held at 1.
    for (uint32_t i = 0; i < *levels; ++i)
        total += GfxFormatLevelBytes(format, std::max(1u, width >> i), std::max(1u, height >> i));
    if (total > kGfxMaxResourceBytes)
        return E_OUTOFMEMORY;
    return D3D_OK;
}

GfxResult GfxCheckBufferArguments(uint32_t length, uint32_t usage, GfxPool pool)
{
    constexpr uint32_t kAllowed =
        D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP | D3DUSAGE_POINTS;
    if (length == 0 || !GfxIsKnownPool(pool) || (usage & ~kAllowed) != 0)
        return D3DERR_INVALIDCALL;
    // Dynamic usage and the managed pool exclude each other, as for textures.
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    if (length > kGfxMaxResourceBytes)
        return E_OUTOFMEMORY;
    return D3D_OK;
}

GfxResult GfxCheckBufferLock(uint32_t length, uint32_t usage, uint32_t offset, uint32_t* size, uint32_t flags)
{
    constexpr uint32_t kAllowed =
        D3DLOCK_READONLY | D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK | D3DLOCK_DONOTWAIT;
    if ((flags & ~kAllowed) != 0 || offset > length)
        return D3DERR_INVALIDCALL;
    if ((flags & D3DLOCK_READONLY) && (flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE)))
        return D3DERR_INVALIDCALL;
    // Both flags are reserved for buffers created dynamic.
    if ((flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE)) && !(usage & D3DUSAGE_DYNAMIC))
        return D3DERR_INVALIDCALL;
    // Size 0 means the rest of the buffer and is written back: length 100 with offset 40 gives 60.
    // An offset equal to the length passes with a size of 0.
    if (*size == 0)
        *size = length - offset;
    if (static_cast<uint64_t>(offset) + *size > length)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// The flag set differs from that of buffers: surfaces refuse D3DLOCK_NOOVERWRITE but accept
// D3DLOCK_NO_DIRTY_UPDATE.
GfxResult GfxCheckSurfaceLock(uint32_t usage, uint32_t flags)
{
    constexpr uint32_t kAllowed =
        D3DLOCK_READONLY | D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK | D3DLOCK_DONOTWAIT | D3DLOCK_NO_DIRTY_UPDATE;
    if ((flags & ~kAllowed) != 0)
        return D3DERR_INVALIDCALL;
    if ((flags & D3DLOCK_READONLY) && (flags & D3DLOCK_DISCARD))
        return D3DERR_INVALIDCALL;
    if ((flags & D3DLOCK_DISCARD) && !(usage & D3DUSAGE_DYNAMIC))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// A null rectangle means the whole surface, at offset 0. For a 32-bit format with pitch 1024, left
// 10 and top 3 give 3 * 1024 + 10 * 4 = 3112. On failure the offset is not written.
GfxResult GfxLockOffset(const GfxSurfaceDesc& desc, uint32_t pitch, const GfxRect* rect, size_t* offset)
{
    const GfxRect r = rect ? *rect : GfxFullRect(desc.Width, desc.Height);
    if (!GfxRectInside(r, desc.Width, desc.Height))
        return D3DERR_INVALIDCALL;
    if (GfxFormatIsBlockCompressed(desc.Format)) {
        // Compressed data is addressed in whole 4x4 blocks, so edges must lie on multiples of 4 or
        // on the surface's own edge, where a block may be partly used: on a 10-wide surface, right
        // may be 8 or 10 but not 9. With 8-byte blocks and pitch 64, left 8 and top 4 give 1 * 64
        // + 2 * 8 = 80.
        auto aligned = [](int32_t v, uint32_t edge) { return v % 4 == 0 || static_cast<uint32_t>(v) == edge; };
        if (!aligned(r.left, desc.Width) || !aligned(r.top, desc.Height) || !aligned(r.right, desc.Width) ||
            !aligned(r.bottom, desc.Height))
            return D3DERR_INVALIDCALL;
        *offset =
            static_cast<size_t>(r.top / 4) * pitch + static_cast<size_t>(r.left / 4) * GfxFormatBlockBytes(desc.Format);
    } else {
        *offset =
            static_cast<size_t>(r.top) * pitch + static_cast<size_t>(r.left) * (GfxFormatBitsPerPixel(desc.Format) / 8);
    }
    return D3D_OK;
}
