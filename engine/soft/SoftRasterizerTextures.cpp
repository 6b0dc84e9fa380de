#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>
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
    // The texture's storage and level-0 lock the unit was prepared from: a
    // texture given new storage since (reloaded, resized) is prepared again.
    const GfxTexture* storage = nullptr;
    const void* lockedBits = nullptr;
    // Levels whose sides are not powers of two (textures made in code), resampled to the next powers of two: the
    // span routines address texels with power-of-two masks.
    std::array<std::vector<uint8_t>, kRasterMaxLevels> rounded;
};
std::array<PreparedUnit, 3> prepared;

// A texture whose levels stay locked until the scene's textures are let go
// (ReleaseKeptTextures), with the levels one unit reads as it was given them:
// a scene's draws switch among a few textures, and each switch back takes the
// levels from here instead of locking them again. Holds a reference, so that
// the texture is not unloaded meanwhile.
struct KeptTexture
{
    Texture* texture = nullptr;
    const GfxTexture* storage = nullptr;
    const void* lockedBits = nullptr;
    uint32_t lockedLevels = 0;
    std::array<RasterTextureLevel, kRasterMaxLevels> levels{};
    int levelCount = 0;
};
std::vector<KeptTexture> keptTextures;
// Their textures and units, in the same order, for the search.
std::vector<std::pair<const Texture*, int>> keptKeys;

const RasterTextureUnit& RasterUnit(int unit)
{
    return unit == 0 ? TheRasterState.unit0 : unit == 1 ? TheRasterState.unit1 : TheRasterState.unit2;
}

// The texture still has the storage and the level-0 lock it had when
// storage and lockedBits were taken from it.
bool SameStorage(const Texture* texture, const GfxTexture* storage, const void* lockedBits)
{
    return texture->D3DTexture == storage && !texture->LockRecords.empty() && texture->LockRecords[0].lockCount != 0 &&
           texture->LockRecords[0].bits == lockedBits;
}

// The unit still holds the texture as it was prepared: locked, and the
// rasterizer's unit set from those locks.
bool StillPrepared(int unit, const Texture* texture)
{
    const PreparedUnit& p = prepared[static_cast<size_t>(unit)];
    if (!texture || p.texture != texture || !p.firstBits || !SameStorage(texture, p.storage, p.lockedBits))
        return false;
    const RasterTextureUnit& held = RasterUnit(unit);
    return held.levelCount == p.usableLevels && held.levels[0].bits == p.firstBits &&
           held.colorKey == (unit != 2 && texture->IsTransparent());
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
    p.storage = nullptr;
    p.lockedBits = nullptr;
    ClearRasterTexture(unit);
}

// Unlocks the kept texture's levels, unless its storage went meanwhile (and
// its locks with it), and lets the texture go.
void LetGo(KeptTexture& kept)
{
    if (SameStorage(kept.texture, kept.storage, kept.lockedBits)) {
        for (uint32_t level = 0; level < kept.lockedLevels; ++level)
            kept.texture->Unlock(level);
    }
    kept.texture->Release();
}

// The unit takes the kept texture's levels as SetRasterTexture gave them.
void SetFromKept(int unit, const KeptTexture& kept)
{
    RasterTextureUnit& target = unit == 0   ? TheRasterState.unit0
                                : unit == 1 ? TheRasterState.unit1
                                            : TheRasterState.unit2;
    const int had = std::clamp(target.levelCount, 0, kRasterMaxLevels);
    std::copy_n(kept.levels.begin(), kept.levelCount, target.levels.begin());
    for (int i = kept.levelCount; i < std::max(had, 1); ++i)
        target.levels[static_cast<size_t>(i)] = RasterTextureLevel{};
    target.levelCount = kept.levelCount;
    target.colorKey = kept.levelCount > 0 && unit != 2 && kept.texture->IsTransparent();
    PreparedUnit& p = prepared[static_cast<size_t>(unit)];
    p.texture = kept.texture;
    p.lockedLevels = 0;
    p.firstBits = kept.levelCount > 0 ? target.levels[0].bits : nullptr;
    p.usableLevels = kept.levelCount;
    p.storage = kept.storage;
    p.lockedBits = kept.lockedBits;
}

// The unit takes the texture from the kept ones when it is there with its
// storage; a kept entry whose texture has new storage is let go.
bool TakeKept(int unit, Texture* texture)
{
    const auto key = std::find(keptKeys.begin(), keptKeys.end(), std::pair<const Texture*, int>(texture, unit));
    if (key == keptKeys.end())
        return false;
    const auto at = key - keptKeys.begin();
    KeptTexture& kept = keptTextures[static_cast<size_t>(at)];
    if (SameStorage(texture, kept.storage, kept.lockedBits)) {
        SetFromKept(unit, kept);
        return true;
    }
    LetGo(kept);
    keptTextures.erase(keptTextures.begin() + at);
    keptKeys.erase(key);
    return false;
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

void Prepare(int unit, Texture* texture, bool keep)
{
    // The same texture again inside a pass (the sprites of a spray mostly
    // share one picture): its levels stay locked and set as they are.
    if (StillPrepared(unit, texture))
        return;
    // No texture for a unit that has none (most draws leave units 1 and 2 empty).
    const RasterTextureUnit& held = RasterUnit(unit);
    if (!texture && !prepared[static_cast<size_t>(unit)].texture && held.levelCount == 0 && !held.levels[0].bits)
        return;
    Release(unit);
    if (!texture)
        return;
    // Loads when needed and stamps the use, as the locks below would.
    if (keep && texture->GetD3DTexture() && TakeKept(unit, texture))
        return;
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
    bool copied = false;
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
        if (level == 0)
            p.lockedBits = bits;
        levels[level] = Addressable({bits, desc.Width, desc.Height, pitch}, texelSize, p.rounded[level]);
        copied = copied || levels[level].bits != bits;
        usable = level + 1;
    }
    p.storage = d3d;
    SetRasterTexture(unit, levels.data(), static_cast<int>(usable), unit != 2 && texture->IsTransparent());
    const RasterTextureUnit& set = RasterUnit(unit);
    p.firstBits = set.levelCount > 0 ? set.levels[0].bits : nullptr;
    p.usableLevels = set.levelCount;
    // Resampled copies are made again for each draw (the texture's texels may
    // change between draws); levels read in place are kept, locks and all.
    if (!keep || copied || p.lockedLevels == 0)
        return;
    keptKeys.emplace_back(texture, unit);
    KeptTexture& kept = keptTextures.emplace_back();
    kept.texture = texture;
    kept.storage = d3d;
    kept.lockedBits = p.lockedBits;
    kept.lockedLevels = p.lockedLevels;
    std::copy_n(set.levels.begin(), set.levelCount, kept.levels.begin());
    kept.levelCount = set.levelCount;
    texture->AddRef();
    p.lockedLevels = 0;
}

} // namespace

void PrepareTexture0(Texture* texture)
{
    Prepare(0, texture, false);
}

void PrepareTexture1(Texture* texture)
{
    Prepare(1, texture, false);
}

void PrepareTexture2(Texture* texture)
{
    Prepare(2, texture, false);
}

void PrepareKeptTexture(int unit, Texture* texture)
{
    if (unit >= 0 && unit <= 2)
        Prepare(unit, texture, true);
}

bool TextureUnitIsKept(int unit)
{
    return unit >= 0 && unit <= 2 && prepared[static_cast<size_t>(unit)].lockedLevels == 0;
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

void ReleaseKeptTextures()
{
    // The units first: none reads a kept texture's levels after this.
    for (int unit = 0; unit < 3; ++unit) {
        if (TextureUnitIsKept(unit))
            Release(unit);
    }
    for (KeptTexture& kept : keptTextures)
        LetGo(kept);
    keptTextures.clear();
    keptKeys.clear();
}

void ForgetTexture(Texture* texture)
{
    for (int unit = 0; unit < 3; ++unit) {
        if (prepared[static_cast<size_t>(unit)].texture == texture)
            Release(unit);
    }
    for (size_t i = 0; i < keptTextures.size();) {
        if (keptTextures[i].texture != texture) {
            ++i;
            continue;
        }
        texture->Release();
        keptTextures.erase(keptTextures.begin() + static_cast<std::ptrdiff_t>(i));
        keptKeys.erase(keptKeys.begin() + static_cast<std::ptrdiff_t>(i));
    }
}
