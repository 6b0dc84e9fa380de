/*
 * Rejects unsupported depths and sizes before computing with them, then returns a bitmap with
 * zeroed pixels, or null.
 */
#include "core/image/DibSection.h"

#include <new>

std::unique_ptr<DibSection> DibSection::Create(int32_t width, int32_t height, int bitsPerPixel)
{
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    std::unique_ptr<DibSection> dib(new DibSection);
    dib->width = width;
    dib->height = height;
    dib->bitsPerPixel = bitsPerPixel;
    // The side limit keeps this product within 32 bits; 5 pixels at 24 bits give 15, plus 3 is 18,
    // masked to 16.
    dib->rowBytes = (static_cast<uint32_t>(width) * static_cast<uint32_t>(bitsPerPixel) / 8 + 3) & ~3u;
    try {
        dib->bits.assign(static_cast<size_t>(dib->rowBytes) * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return dib;
}
