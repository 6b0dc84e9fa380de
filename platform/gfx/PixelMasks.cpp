#include "platform/gfx/PixelMasks.h"

#include <bit>

PixelMasks::PixelMasks(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
    : redMask_(red), greenMask_(green), blueMask_(blue), alphaMask_(alpha)
{
    red_.Set(red);
    green_.Set(green);
    blue_.Set(blue);
    alpha_.Set(alpha);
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
    drop = bits > 8 ? bits - 8 : 0;
    const uint32_t max = (mask >> shift) >> drop;
    for (uint32_t v = 0; v < table.size(); ++v) {
        const uint32_t c = v >= max ? 255 : (v * 255 + max / 2) / max;
        table[v] = static_cast<uint8_t>(c);
    }
}
