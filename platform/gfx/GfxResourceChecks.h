#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/GfxResult.h"
#include "platform/gfx/GfxTypes.h"

// The argument checks and small helpers every backend applies the same way when it creates and
// locks resources: sizes, pools, usages, mip chains, lock ranges and the limits the layer
// refuses rather than trying to allocate.

// Largest side of a render target, depth or off-screen surface, and the most bytes one resource
// may take.
inline constexpr uint32_t kGfxMaxSurfaceSide = 16384;
inline constexpr uint64_t kGfxMaxResourceBytes = 512ull << 20;
// What discarded memory holds afterwards, so that code reading it shows up in tests.
inline constexpr uint32_t kGfxDiscardedWord = 0xFFFF00FFu;
inline constexpr uint8_t kGfxDiscardedByte = 0xCD;

bool GfxIsPowerOfTwo(uint32_t v);
// The levels of a full mip chain down to 1 x 1.
uint32_t GfxFullChainLength(uint32_t width, uint32_t height);
bool GfxIsKnownPool(GfxPool pool);

GfxRect GfxFullRect(uint32_t width, uint32_t height);
// The description of a surface.
GfxSurfaceDesc GfxSurfaceDescOf(GfxFormat format, uint32_t usage, GfxPool pool, uint32_t width, uint32_t height,
                                GfxMultisampleType multisample = D3DMULTISAMPLE_NONE);
// A non-empty rectangle inside width x height.
bool GfxRectInside(const GfxRect& r, uint32_t width, uint32_t height);
// The overlap of two rectangles (all zero when they do not overlap).
GfxRect GfxIntersect(const GfxRect& a, const GfxRect& b);
bool GfxIsEmptyRect(const GfxRect& r);
bool GfxSurfaceSizeOk(uint32_t width, uint32_t height, uint32_t limit);

// size zero bytes in bytes; E_OUTOFMEMORY for more than a resource may take or memory that
// cannot be had.
GfxResult GfxAllocate(std::vector<uint8_t>& bytes, uint64_t size);

// Fills discarded memory with the marker (32-bit formats by word, others by byte).
void GfxFillDiscarded(std::vector<uint8_t>& bytes, GfxFormat format);

// Levels of textures: lockable unless they live in the default pool without the dynamic usage,
// or are render targets or depth buffers.
bool GfxTextureLevelsLockable(uint32_t usage, GfxPool pool);

// What a backend adds to the shared texture checks: the formats it can hold at all, and those it
// can render into.
struct GfxTextureRules
{
    bool (*canStore)(GfxFormat format) = nullptr;
    bool (*canRender)(GfxFormat format) = nullptr;
};

// Checks the arguments of a texture creation shared by plain and cube textures; fills in the
// level count. E_OUTOFMEMORY for a chain larger than a resource may be.
GfxResult GfxCheckTextureArguments(const GfxCaps& caps, uint32_t width, uint32_t height, uint32_t* levels,
                                   uint32_t usage, GfxFormat format, GfxPool pool, const GfxTextureRules& rules);
// Checks the arguments of a vertex or index buffer creation.
GfxResult GfxCheckBufferArguments(uint32_t length, uint32_t usage, GfxPool pool);
// Checks a lock of a buffer of that length and usage; size 0 becomes the rest of the buffer.
GfxResult GfxCheckBufferLock(uint32_t length, uint32_t usage, uint32_t offset, uint32_t* size, uint32_t flags);
// Checks the flags of a surface lock for a surface of that usage.
GfxResult GfxCheckSurfaceLock(uint32_t usage, uint32_t flags);
// The byte offset of a locked rectangle (null: the whole surface) in rows of that pitch; block
// formats lock whole blocks (edges on multiples of 4 or on the surface's edge).
GfxResult GfxLockOffset(const GfxSurfaceDesc& desc, uint32_t pitch, const GfxRect* rect, size_t* offset);
