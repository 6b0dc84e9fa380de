#pragma once

#include <memory>
#include <vector>

#include "platform/gfx/GfxSurfaceBase.h"
#include "platform/gfx/memory/MemoryPixels.h"

// A surface of the memory backend (stand-alone, a swap-chain buffer, or a level of a texture):
// its pixels in system memory, where locks point and the software device draws.
class MemorySurface final : public GfxSurfaceBase
{
public:
    using GfxSurfaceBase::GfxSurfaceBase;
    ~MemorySurface() override;

    // later: the pixels' memory is had when they are first reached (MemoryPixels::Allocate).
    GfxResult Allocate(bool later = false) { return pixels.Allocate(desc.Format, desc.Width, desc.Height, later); }

    bool Load(std::vector<uint8_t>* bytes) override;
    bool Store(const std::vector<uint8_t>& bytes) override;

    MemoryPixels pixels;

protected:
    std::vector<uint8_t>* BytesToLock(uint32_t flags) override;
};
