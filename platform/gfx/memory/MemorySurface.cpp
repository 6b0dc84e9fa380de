/*
 * Moves whole pictures in and out of a surface and hands out its bytes for locking, asking the
 * pixel guard first.
 */
#include "platform/gfx/memory/MemorySurface.h"

#include "platform/gfx/memory/MemoryPixelGuard.h"

MemorySurface::~MemorySurface()
{
    // Uses the vector itself, not Bytes(), which would make put-off memory just to free it.
    MemoryPixelGuard::Check(pixels.bytes.data(), true);
}

bool MemorySurface::Load(std::vector<uint8_t>* bytes)
{
    MemoryPixelGuard::Check(pixels.Bytes().data(), false);
    *bytes = pixels.bytes;
    return true;
}

bool MemorySurface::Store(const std::vector<uint8_t>& bytes)
{
    // Bytes() also settles a kept fill, which could otherwise overwrite the stored picture later.
    if (bytes.size() != pixels.Bytes().size())
        return false;
    MemoryPixelGuard::Check(pixels.bytes.data(), true);
    pixels.bytes = bytes;
    return true;
}

std::vector<uint8_t>* MemorySurface::BytesToLock(uint32_t flags)
{
    MemoryPixelGuard::Check(pixels.Bytes().data(), (flags & D3DLOCK_READONLY) == 0);
    return &pixels.bytes;
}
