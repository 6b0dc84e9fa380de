/*
 * Checks a colour's packed 32-bit form, alpha in the top byte followed by red, green and blue, in
 * both directions, and its weighted brightness. Unpacking divides each byte by 255 while packing
 * truncates, so a round trip is only nearly exact.
 */
#include "core/math/Color4.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(Color4Test, UnpacksArgbChannels)
{
    const Color4 c(0x80FF4000u);
    EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
}

TEST(Color4Test, PacksByTruncatingAndLimiting)
{
    EXPECT_EQ(Color4(1.2f, 0.5f, 0.0f, 1.0f).Float4ToColor(), 0xFFFF7F00u);
    // Truncation shows just below full scale: 0.999 * 255 = 254.7 packs as 0xFE, not 0xFF.
    EXPECT_EQ(Color4(0.999f, 0.999f, 0.999f, 0.999f).Float4ToColor(), 0xFEFEFEFEu);
    EXPECT_EQ(Color4(1, 1, 1, 1).Float4ToColor(), 0xFFFFFFFFu);
    // Out of the callers' range: negative and NaN components pack as 0, never undefined.
    EXPECT_EQ(Color4(-0.5f, std::nanf(""), 0.0f, -3.0f).Float4ToColor(), 0x00000000u);
}

TEST(Color4Test, PackedChannelsSurviveARoundTrip)
{
    for (uint32_t v = 0; v < 256; ++v) {
        // Each channel follows its own one-to-one pattern of v, so all four take every byte value
        // and swapped channels would show.
        const uint32_t packed = (v << 24) | ((255 - v) << 16) | (v << 8) | (v ^ 0x55u);
        const uint32_t back = Color4(packed).Float4ToColor();
        // Truncation may lose at most one step per channel.
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = static_cast<int>((packed >> shift) & 0xFF);
            const int b = static_cast<int>((back >> shift) & 0xFF);
            EXPECT_LE(a - b, 1) << std::hex << packed;
            EXPECT_GE(a - b, 0) << std::hex << packed;
        }
    }
}

TEST(Color4Test, Luminance)
{
    EXPECT_FLOAT_EQ(Luminance(Color4(1, 0, 0, 0)), 0.3f);
    EXPECT_FLOAT_EQ(Luminance(Color4(0, 1, 0, 0)), 0.59f);
    // The alpha of 0.5 must not scale the result.
    EXPECT_FLOAT_EQ(Luminance(Color4(0, 0, 1, 0.5f)), 0.11f);
    EXPECT_FLOAT_EQ(Luminance(Color4(1, 1, 1, 0)), 1.0f);
}

} // namespace
