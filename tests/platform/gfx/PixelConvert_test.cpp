/*
 * Checks pixel conversion to and from 32-bit ARGB words with small inputs whose results can be
 * worked out by hand. The block tests build compressed blocks as raw bytes, decode them and
 * compare texels, so they pin down bit order, the choice of colour mode and rounding. The
 * round-trip test stores random pixels in each format of its table, reads them back and stores
 * them again, with a pitch wider than the row. The last test feeds single packed words to the
 * channel mask code, which needs no image at all.
 */
#include "platform/gfx/PixelConvert.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/gfx/PixelMasks.h"

namespace {

// As numbers red (0xF800) is greater than blue (0x001F). DXT1 picks its mode by comparing the two
// end points, so the order in which these are passed to ColorBlock chooses between four and three
// colours.
constexpr uint32_t kRed565 = 0xF800, kBlue565 = 0x001F;

// One 8-byte DXT1 colour block: end points and 2-bit indices (texel 0 in the low bits).
std::vector<uint8_t> ColorBlock(uint16_t c0, uint16_t c1, uint32_t indices)
{
    // The format is little-endian: 0xF800 is stored as 00 F8, and the index word likewise starts
    // with the byte that holds texels 0 to 3.
    return {static_cast<uint8_t>(c0),
            static_cast<uint8_t>(c0 >> 8),
            static_cast<uint8_t>(c1),
            static_cast<uint8_t>(c1 >> 8),
            static_cast<uint8_t>(indices),
            static_cast<uint8_t>(indices >> 8),
            static_cast<uint8_t>(indices >> 16),
            static_cast<uint8_t>(indices >> 24)};
}

TEST(PixelConvert, Dxt1FourAndThreeColorBlocks)
{
    // Texels 0..3 use indices 0..3, the rest index 0.
    const uint32_t indices = 0 | (1 << 2) | (2 << 4) | (3 << 6);
    // Sixteen texels, row by row. The index word above comes to 0xE4, so the first row shows all
    // four palette entries and the other rows repeat entry 0.
    uint32_t out[16];
    PixelConvert::DecodeBlock(D3DFMT_DXT1, ColorBlock(kRed565, kBlue565, indices).data(), out);
    EXPECT_EQ(out[0], 0xFFFF0000u);
    EXPECT_EQ(out[1], 0xFF0000FFu);
    EXPECT_EQ(out[2], 0xFFAA0055u); // two thirds red
    EXPECT_EQ(out[3], 0xFF5500AAu);
    EXPECT_EQ(out[15], 0xFFFF0000u);

    // c0 <= c1: three colours and transparent black.
    PixelConvert::DecodeBlock(D3DFMT_DXT1, ColorBlock(kBlue565, kRed565, indices).data(), out);
    // Swapping the end points alone changes the mode. Index 2 is now the midpoint, 255 / 2 cut
    // down to 127 (0x7F), and index 3 has alpha 0 as well as black colour.
    EXPECT_EQ(out[0], 0xFF0000FFu);
    EXPECT_EQ(out[1], 0xFFFF0000u);
    EXPECT_EQ(out[2], 0xFF7F007Fu);
    EXPECT_EQ(out[3], 0x00000000u);
}

TEST(PixelConvert, Dxt3AndDxt5Alpha)
{
    // DXT3: explicit 4-bit alpha, texel t in nibble t; colour block always four-colour.
    std::vector<uint8_t> block = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    // Blue comes first, so c0 < c1. A decoder that applied the DXT1 rule here would give the
    // midpoint 0x7F007F for texel 0 instead of the two-thirds mix.
    const std::vector<uint8_t> color = ColorBlock(kBlue565, kRed565, 2); // texel 0 index 2
    block.insert(block.end(), color.begin(), color.end());
    uint32_t out[16];
    PixelConvert::DecodeBlock(D3DFMT_DXT3, block.data(), out);
    // A nibble n widens to n * 17, which maps 0 to 0 and 15 to 255. The first byte, 0x10, gives
    // texel 0 alpha 0 and texel 1 alpha 17.
    for (uint32_t t = 0; t < 16; ++t)
        EXPECT_EQ(out[t] >> 24, t * 17) << t;
    EXPECT_EQ(out[0] & 0xFFFFFF, 0x5500AAu); // 2/3 of c0 (blue) + 1/3 of c1 (red), never transparent
    EXPECT_EQ(out[1] & 0xFFFFFF, 0x0000FFu);

    // DXT5 with a0 > a1: eight levels; texel t uses index t % 8.
    const uint32_t expected7[8] = {255, 0, 218, 182, 145, 109, 72, 36};
    // With a0 <= a1 there are four steps between the ends, and indices 6 and 7 mean a fixed 0 and
    // 255. Index 2 is (4 * 0 + 1 * 255) / 5 = 51. In the table above, index 2 is 6 * 255 / 7 =
    // 218.57, cut down to 218.
    const uint32_t expected5[8] = {0, 255, 51, 102, 153, 204, 0, 255};
    // Mode 0 stores a0 = 255 and a1 = 0, mode 1 the reverse, so the same indices run through both
    // tables.
    for (int mode = 0; mode < 2; ++mode) {
        std::vector<uint8_t> b5 = {static_cast<uint8_t>(mode ? 0 : 255), static_cast<uint8_t>(mode ? 255 : 0)};
        // Sixteen 3-bit indices make 48 bits. They are packed from the low end and written as six
        // bytes, low byte first; texel 3 straddles no byte edge, but texel 2 (bits 6 to 8) does.
        uint64_t bits = 0;
        for (uint64_t t = 0; t < 16; ++t)
            bits |= (t % 8) << (3 * t);
        for (int i = 0; i < 6; ++i)
            b5.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        b5.insert(b5.end(), color.begin(), color.end());
        PixelConvert::DecodeBlock(D3DFMT_DXT5, b5.data(), out);
        const uint32_t* expected = mode ? expected5 : expected7;
        for (uint32_t t = 0; t < 16; ++t)
            EXPECT_EQ(out[t] >> 24, expected[t % 8]) << "mode " << mode << " texel " << t;
    }
}

TEST(PixelConvert, PartialBlocksAtTheEdges)
{
    // A 5 x 3 level: 2 x 1 blocks; texels outside the level are dropped.
    std::vector<uint8_t> level = ColorBlock(kRed565, kRed565, 0);
    // Equal end points select the three-colour mode, yet index 0 is still c0 and opaque, so each
    // block is one flat colour.
    const std::vector<uint8_t> second = ColorBlock(kBlue565, kBlue565, 0);
    level.insert(level.end(), second.begin(), second.end());
    Image32 out;
    // The fourth argument is the pitch of a row of blocks. There is one such row of two 8-byte
    // blocks, so the size of the whole vector, 16, is also its pitch.
    ASSERT_TRUE(PixelConvert::ToArgb(D3DFMT_DXT1, level.data(), level.size(), 5, 3, out));
    ASSERT_EQ(out.Width(), 5u);
    ASSERT_EQ(out.Height(), 3u);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ(out.At(x, y), x < 4 ? 0xFFFF0000u : 0xFF0000FFu);
}

TEST(PixelConvert, EveryWritableFormatReadsBackWhatItStored)
{
    // A fixed seed makes the pixels the same on each run, so a failing index can be reproduced.
    std::mt19937 random(5);
    Image32 source(7, 3);
    for (size_t i = 0; i < source.PixelCount(); ++i)
        source.Bits()[i] = static_cast<uint32_t>(random());
    struct Case
    {
        GfxFormat format;
        uint32_t bytes;
        int tolerance; // against the source, per channel that the format keeps
        bool alpha;
        bool grey;
    };
    // The tolerances are half a quantisation step. Five bits have steps of 255 / 31, about 8.2, so
    // the nearest level is at most 4 away; four bits have steps of 17, so at most 8.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 4, 0, true, false},  {D3DFMT_X8R8G8B8, 4, 0, false, false},
        {D3DFMT_R8G8B8, 3, 0, false, false},   {D3DFMT_A8B8G8R8, 4, 0, true, false},
        {D3DFMT_X8B8G8R8, 4, 0, false, false}, {D3DFMT_R5G6B5, 2, 4, false, false},
        {D3DFMT_X1R5G5B5, 2, 4, false, false}, {D3DFMT_A4R4G4B4, 2, 8, true, false},
        {D3DFMT_X4R4G4B4, 2, 8, false, false}, {D3DFMT_L8, 1, 0, false, true},
        {D3DFMT_A8L8, 2, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GfxFormatName(c.format));
        const size_t pitch = 7 * c.bytes + 3; // rows need not be packed
        // Both buffers start with the same fill. The three padding bytes per row take part in the
        // final comparison, so they have to come out alike in both.
        std::vector<uint8_t> level(pitch * 3, 0xCD);
        ASSERT_TRUE(PixelConvert::FromArgb(source, c.format, level.data(), pitch));
        Image32 back;
        ASSERT_TRUE(PixelConvert::ToArgb(c.format, level.data(), pitch, 7, 3, back));
        for (size_t i = 0; i < source.PixelCount(); ++i) {
            const uint32_t s = source.Bits()[i], b = back.Bits()[i];
            if (c.alpha)
                EXPECT_NEAR(int(Image32::AlphaOf(b)), int(Image32::AlphaOf(s)), c.tolerance) << i;
            else
                EXPECT_EQ(Image32::AlphaOf(b), 255u) << i;
            // For grey formats the channels are only compared with each other; how colour is
            // weighted into grey is left open here.
            if (c.grey) {
                EXPECT_EQ(Image32::RedOf(b), Image32::GreenOf(b));
                EXPECT_EQ(Image32::BlueOf(b), Image32::GreenOf(b));
                continue;
            }
            EXPECT_NEAR(int(Image32::RedOf(b)), int(Image32::RedOf(s)), c.tolerance) << i;
            EXPECT_NEAR(int(Image32::GreenOf(b)), int(Image32::GreenOf(s)), c.tolerance) << i;
            EXPECT_NEAR(int(Image32::BlueOf(b)), int(Image32::BlueOf(s)), c.tolerance) << i;
        }
        // What was read back is stored again unchanged: quantisation is stable.
        std::vector<uint8_t> again(pitch * 3, 0xCD);
        ASSERT_TRUE(PixelConvert::FromArgb(back, c.format, again.data(), pitch));
        EXPECT_EQ(again, level);
    }
    std::vector<uint8_t> level(64);
    // Block-compressed and depth formats are refused as targets, and below an unknown format is
    // refused as a source.
    EXPECT_FALSE(PixelConvert::FromArgb(source, D3DFMT_DXT1, level.data(), 16));
    EXPECT_FALSE(PixelConvert::FromArgb(source, D3DFMT_D24S8, level.data(), 16));
    Image32 out;
    EXPECT_FALSE(PixelConvert::ToArgb(D3DFMT_UNKNOWN, level.data(), 16, 2, 2, out));
}

TEST(PixelMasks, ChannelsScaleToFullRange)
{
    const PixelMasks rgb565(0xF800, 0x07E0, 0x001F, 0);
    EXPECT_EQ(rgb565.ToArgb(0xFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(rgb565.ToArgb(0x0000), 0xFF000000u);
    // Red is 16 * 255 / 31 = 131.6, rounded to 0x84; green is 32 * 255 / 63 = 129.5, rounded to
    // 0x82. A mask of 0 for alpha reads as opaque.
    EXPECT_EQ(rgb565.ToArgb(0x8410), 0xFF848284u); // 16/31, 32/63, 16/31 rounded
    const PixelMasks argb1555(0x7C00, 0x03E0, 0x001F, 0x8000);
    EXPECT_EQ(argb1555.ToArgb(0x7FFF), 0x00FFFFFFu);
    EXPECT_EQ(argb1555.ToArgb(0x8000), 0xFF000000u);
    // Wider than 8 bits: the top bits count.
    const PixelMasks wide(0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000);
    EXPECT_EQ(wide.ToArgb(0xFFFFFFFF), 0xFFFFFFFFu);
    // Red is 512 of 10 bits, whose top eight bits are 128 (0x80). Alpha is 1 of 2 bits, which
    // scales to 255 / 3 = 85 (0x55).
    EXPECT_EQ(wide.ToArgb(0x40000000 | (512u << 20)), 0x55800000u);
    // One luminance value fills red, green and blue: the low byte 0x40 appears three times, the
    // high byte becomes alpha.
    const PixelMasks luminance = PixelMasks::Luminance(0x00FF, 0xFF00);
    EXPECT_EQ(luminance.ToArgb(0x8040), 0x80404040u);
}

} // namespace
