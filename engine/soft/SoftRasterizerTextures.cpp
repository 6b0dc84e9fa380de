#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/base/DirectXErrorLog.h"
#include "engine/resources/Texture.h"
#include "engine/soft/SoftRasterizer.h"
#include "platform/gfx/Formats.h"
#include "platform/gfx/memory/MemoryPixelGuard.h"

namespace {

// What a unit locked, so that its release unlocks exactly that.
struct PreparedUnit
{
    Texture* texture = nullptr;
    uint32_t lockedLevels = 0;
    // What the rasterizer's unit was given: its first level's texels and its
    // level count.
    const void* firstBits = nullptr;
    int usableLevels = 0;
    // Levels whose sides are not powers of two (textures made in code), resampled to the next powers of two: the
    // span routines address texels with power-of-two masks.
    std::array<std::vector<uint8_t>, kRasterMaxLevels> rounded;
};
std::array<PreparedUnit, 3> prepared;

const RasterTextureUnit& RasterUnit(int unit)
{
    return unit == 0 ? TheRasterState.unit0 : unit == 1 ? TheRasterState.unit1 : TheRasterState.unit2;
}

// The unit still holds the texture as it was prepared: locked, and the
// rasterizer's unit set from those locks.
bool StillPrepared(int unit, const Texture* texture)
{
    const PreparedUnit& p = prepared[static_cast<size_t>(unit)];
    if (!texture || p.texture != texture || !p.firstBits)
        return false;
    const RasterTextureUnit& held = RasterUnit(unit);
    return held.levelCount == p.usableLevels && held.levels[0].bits == p.firstBits;
}

void Release(int unit)
{
    PreparedUnit& p = prepared[static_cast<size_t>(unit)];
    if (p.texture) {
        for (uint32_t level = 0; level < p.lockedLevels; ++level)
            p.texture->Unlock(level);
    }
    p.texture = nullptr;
    p.lockedLevels = 0;
    p.firstBits = nullptr;
    p.usableLevels = 0;
    ClearRasterTexture(unit);
}

constexpr bool IsPowerOfTwo(uint32_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

uint32_t NextPowerOfTwo(uint32_t v)
{
    uint32_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// The level as the span routines can address it: unchanged when its sides are powers of two; else copied, nearest
// texel, into a level of the next powers of two kept in store, so that a coordinate across the texture reaches the
// same texel it would in the level itself and every row and column appears once, in order. A level too large to
// copy stays as it is.
RasterLevelSource Addressable(const RasterLevelSource& level, uint32_t texelSize, std::vector<uint8_t>& store)
{
    if (!level.bits || (IsPowerOfTwo(level.width) && IsPowerOfTwo(level.height)) || level.width > 4096 ||
        level.height > 4096)
        return level;
    const uint32_t w = NextPowerOfTwo(level.width), h = NextPowerOfTwo(level.height);
    // The copy a draw of the frame still reads is drawn first (a frame drawn by
    // worker threads reads its texels later).
    if (!store.empty())
        MemoryPixelGuard::Check(store.data(), true);
    store.resize(static_cast<size_t>(w) * h * texelSize);
    const auto* from = static_cast<const uint8_t*>(level.bits);
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t sy = static_cast<uint32_t>(static_cast<uint64_t>(y) * level.height / h);
        const uint8_t* row = from + static_cast<size_t>(sy) * level.pitch;
        uint8_t* to = store.data() + static_cast<size_t>(y) * w * texelSize;
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t sx = static_cast<uint32_t>(static_cast<uint64_t>(x) * level.width / w);
            std::memcpy(to + static_cast<size_t>(x) * texelSize, row + static_cast<size_t>(sx) * texelSize, texelSize);
        }
    }
    return {store.data(), w, h, w * texelSize};
}

void Prepare(int unit, Texture* texture)
{
    // The same texture again inside a pass (the sprites of a spray mostly
    // share one picture): its levels stay locked and set as they are.
    if (StillPrepared(unit, texture))
        return;
    Release(unit);
    if (!texture)
        return;
    // Loads when needed and stamps the use.
    const uint32_t levelCount = texture->GetLevelCount();
    GfxTexture* d3d = texture->GetD3DTexture();
    if (!d3d || levelCount == 0)
        return;
    const uint32_t texelSize = unit == 2 ? 2u : 4u;
    const uint32_t wanted = unit == 0 ? std::min<uint32_t>(levelCount, kRasterMaxLevels) : 1u;

    PreparedUnit& p = prepared[static_cast<size_t>(unit)];
    p.texture = texture;
    std::array<RasterLevelSource, kRasterMaxLevels> levels{};
    uint32_t usable = 0;
    for (uint32_t level = 0; level < wanted; ++level) {
        GfxSurfaceDesc desc;
        const GfxResult result = d3d->GetLevelDesc(level, &desc);
        if (GfxFailed(result))
            LogDirectXError(result);
        // The span routines read 4-byte texels (2-byte for the mask): a level
        // of another size ends the usable levels.
        if (GfxFormatIsBlockCompressed(desc.Format) || GfxFormatBitsPerPixel(desc.Format) != texelSize * 8)
            break;
        uint32_t pitch = 0;
        void* bits = texture->Lock(1, &pitch, level);
        p.lockedLevels = level + 1;
        levels[level] = Addressable({bits, desc.Width, desc.Height, pitch}, texelSize, p.rounded[level]);
        usable = level + 1;
    }
    SetRasterTexture(unit, levels.data(), static_cast<int>(usable), unit != 2 && texture->IsTransparent());
    const RasterTextureUnit& set = RasterUnit(unit);
    p.firstBits = set.levelCount > 0 ? set.levels[0].bits : nullptr;
    p.usableLevels = set.levelCount;
}

} // namespace

void PrepareTexture0(Texture* texture)
{
    Prepare(0, texture);
}

void PrepareTexture1(Texture* texture)
{
    Prepare(1, texture);
}

void PrepareTexture2(Texture* texture)
{
    Prepare(2, texture);
}

void ReleaseTexture0()
{
    Release(0);
}

void ReleaseTexture1()
{
    Release(1);
}

void ReleaseTexture2()
{
    Release(2);
}
