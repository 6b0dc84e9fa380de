/*
 * Prepares a shift and a 256-entry lookup table per channel mask, so that ToArgb in the header
 * needs no division per pixel.
 */
#include "platform/gfx/PixelMasks.h"

#include <bit>

PixelMasks::PixelMasks(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
    : redMask(r), greenMask(g), blueMask(b), alphaMask(a)
{
    red.Set(r);
    green.Set(g);
    blue.Set(b);
    alpha.Set(a);
}

PixelMasks PixelMasks::Luminance(uint32_t luminance, uint32_t alpha)
{
    return PixelMasks(luminance, luminance, luminance, alpha);
}

void PixelMasks::Channel::Set(uint32_t channelMask)
{
    mask = channelMask;
    if (mask == 0)
        return;
    shift = static_cast<uint32_t>(std::countr_zero(mask));
    // A mask with gaps counts from its lowest to its highest bit.
    const uint32_t bits = 32 - static_cast<uint32_t>(std::countl_zero(mask)) - shift;
    // Keeps table indices within 255: mask 0x3FF00000 has shift 20 and 10 bits, so drop is 2 and
    // max 255.
    drop = bits > 8 ? bits - 8 : 0;
    const uint32_t max = (mask >> shift) >> drop;
    for (uint32_t v = 0; v < table.size(); ++v) {
        const uint32_t c = v >= max ? 255 : (v * 255 + max / 2) / max;
        table[v] = static_cast<uint8_t>(c);
    }
}
