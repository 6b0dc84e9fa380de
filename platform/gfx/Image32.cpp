/*
 * Builds pictures of 32-bit pixel words and tests or edits them in place.
 */
#include "platform/gfx/Image32.h"

#include <algorithm>

Image32::Image32(uint32_t w, uint32_t h, uint32_t fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill)
{
    // One zero side means no pixels, so both sides become 0: a 0 x 5 picture then compares equal
    // to a default one.
    if (pixels.empty())
        width = height = 0;
}

size_t Image32::ReplaceColor(uint32_t key, uint32_t replacement)
{
    size_t count = 0;
    for (uint32_t& p : pixels) {
        if (p == key) {
            p = replacement;
            ++count;
        }
    }
    return count;
}

void Image32::MakeOpaque()
{
    for (uint32_t& p : pixels)
        p |= 0xFF000000u;
}

bool Image32::HasTransparency() const
{
    return std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p < 0xFF000000u; });
}

void Image32::FlipVertical()
{
    // Height 0 must not reach height - 1, which would wrap. With 5 rows, 0/4 and 1/3 swap and row
    // 2 stays.
    for (uint32_t top = 0, bottom = height ? height - 1 : 0; top < bottom; ++top, --bottom)
        std::swap_ranges(Row(top), Row(top) + width, Row(bottom));
}
