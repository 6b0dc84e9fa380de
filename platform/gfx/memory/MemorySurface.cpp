#include "platform/gfx/memory/MemorySurface.h"

bool MemorySurface::Load(std::vector<uint8_t>* bytes)
{
    *bytes = pixels.bytes;
    return true;
}

bool MemorySurface::Store(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() != pixels.bytes.size())
        return false;
    pixels.bytes = bytes;
    return true;
}

std::vector<uint8_t>* MemorySurface::BytesToLock(uint32_t /*flags*/)
{
    return &pixels.bytes;
}
