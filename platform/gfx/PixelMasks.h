#pragma once

#include <array>
#include <cstdint>

// Channel masks of packed 16-, 24- and 32-bit pixels (BMP bit fields, DDS pixel formats) and the
// conversion of such pixels to A8R8G8B8 words. Each channel is scaled to 0..255 with rounding; a
// channel without a mask reads 0, except alpha, which reads 255.
class PixelMasks
{
public:
    PixelMasks() = default;
    PixelMasks(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);

    // Luminance pictures: one mask gives red, green and blue.
    static PixelMasks Luminance(uint32_t luminance, uint32_t alpha);

    bool HasAlpha() const { return alphaMask != 0; }
    bool IsEmpty() const { return (redMask | greenMask | blueMask | alphaMask) == 0; }
    uint32_t RedMask() const { return redMask; }
    uint32_t GreenMask() const { return greenMask; }
    uint32_t BlueMask() const { return blueMask; }
    uint32_t AlphaMask() const { return alphaMask; }

    uint32_t ToArgb(uint32_t pixel) const
    {
        return (alpha.Scale(pixel, 255) << 24) | (red.Scale(pixel, 0) << 16) | (green.Scale(pixel, 0) << 8) |
               blue.Scale(pixel, 0);
    }

private:
    // One channel: (pixel & mask) >> shift gives a value of up to `bits` bits, cut to its top 8
    // bits when wider, and a table scales it to 0..255.
    struct Channel
    {
        uint32_t mask = 0;
        uint32_t shift = 0;
        uint32_t drop = 0;
        std::array<uint8_t, 256> table{};

        void Set(uint32_t channelMask);
        uint32_t Scale(uint32_t pixel, uint32_t missing) const
        {
            if (mask == 0)
                return missing;
            return table[((pixel & mask) >> shift) >> drop];
        }
    };

    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    Channel red, green, blue, alpha;
};
