#include "platform/gfx/codecs/ImageResize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "support/OutsideJudge.h"
#include "tests/platform/gfx/PictureFiles.h"

namespace {

Image32 Noise(uint32_t width, uint32_t height, uint32_t seed)
{
    std::mt19937 random(seed);
    Image32 image(width, height);
    for (size_t i = 0; i < image.PixelCount(); ++i)
        image.Bits()[i] = static_cast<uint32_t>(random()) | 0xFF000000u;
    return image;
}

// PIL judges the scaled pictures: NEAREST for point, BILINEAR (whose tent widens when shrinking)
// for linear, BOX for box at whole-number ratios, where its box is the exact area average.
// PIL filters RGBA pictures premultiplied, so the pictures are opaque.
TEST(ImageResize, AgreesWithPil)
{
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "/usr/bin/python3 with PIL is not available";
    struct Case
    {
        uint32_t sw, sh, dw, dh;
        ImageFilter filter;
        const char* pilFilter;
        int tolerance;
    };
    const Case cases[] = {
        {37, 23, 64, 32, ImageFilter::Point, "NEAREST", 0},   {37, 23, 16, 16, ImageFilter::Point, "NEAREST", 0},
        {37, 23, 12, 40, ImageFilter::Point, "NEAREST", 0},   {37, 23, 64, 32, ImageFilter::Linear, "BILINEAR", 1},
        {37, 23, 74, 46, ImageFilter::Linear, "BILINEAR", 1}, {37, 23, 16, 16, ImageFilter::Linear, "BILINEAR", 1},
        {37, 23, 5, 3, ImageFilter::Linear, "BILINEAR", 1},   {37, 23, 37, 9, ImageFilter::Linear, "BILINEAR", 1},
        {36, 24, 18, 12, ImageFilter::Box, "BOX", 1},         {36, 24, 12, 8, ImageFilter::Box, "BOX", 1},
        {36, 24, 9, 6, ImageFilter::Box, "BOX", 1},           {36, 24, 4, 3, ImageFilter::Box, "BOX", 1},
        {36, 24, 1, 1, ImageFilter::Box, "BOX", 1},
    };
    const std::filesystem::path folder = PictureFiles::MakeScratchFolder("picture-resize");
    std::string program = "from PIL import Image\n";
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "case" + std::to_string(n++);
        PictureFiles::WriteBytes(folder / (name + ".src"), PictureFiles::ToRgba(Noise(c.sw, c.sh, n)));
        program += "im = Image.frombytes('RGBA', (" + std::to_string(c.sw) + ", " + std::to_string(c.sh) + "), open('" +
                   name + ".src', 'rb').read()).convert('RGB')\n";
        program += "open('" + name + ".out', 'wb').write(im.resize((" + std::to_string(c.dw) + ", " +
                   std::to_string(c.dh) + "), Image.Resampling." + c.pilFilter + ").convert('RGBA').tobytes())\n";
    }
    const JudgeRun run = OutsideJudge::Run(program, {}, folder);
    ASSERT_TRUE(run.Ok()) << run.errors;
    n = 0;
    for (const Case& c : cases) {
        const std::string name = "case" + std::to_string(n++);
        SCOPED_TRACE(name + ": " + c.pilFilter + " " + std::to_string(c.sw) + "x" + std::to_string(c.sh) + " -> " +
                     std::to_string(c.dw) + "x" + std::to_string(c.dh));
        const Image32 ours = ImageResize::Resize(Noise(c.sw, c.sh, n), c.dw, c.dh, c.filter);
        const Image32 pil = PictureFiles::FromRgba(PictureFiles::ReadBytes(folder / (name + ".out")), c.dw, c.dh);
        EXPECT_LE(PictureFiles::MaxDifference(ours, pil), c.tolerance)
            << PictureFiles::FirstDifference(ours, pil, c.tolerance);
    }
    std::filesystem::remove_all(folder);
}

TEST(ImageResize, FlatPictureStaysFlatAtAnySize)
{
    const Image32 flat(23, 17, 0x80C03F11u);
    for (ImageFilter filter : {ImageFilter::Point, ImageFilter::Linear, ImageFilter::Triangle, ImageFilter::Box})
        for (auto [w, h] : {std::pair{1u, 1u}, {2u, 64u}, {24u, 16u}, {100u, 3u}, {7u, 9u}, {512u, 512u}}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(filter)) + ": " + std::to_string(w) + "x" + std::to_string(h));
            EXPECT_EQ(ImageResize::Resize(flat, w, h, filter), Image32(w, h, 0x80C03F11u));
        }
}

TEST(ImageResize, BoxHalvingIsTheRoundedMeanOfEachTwoByTwo)
{
    const Image32 source = Noise(16, 10, 4);
    const Image32 half = ImageResize::Resize(source, 8, 5, ImageFilter::Box);
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 0;
                for (uint32_t k = 0; k < 4; ++k)
                    sum += (source.At(2 * x + k % 2, 2 * y + k / 2) >> shift) & 0xFF;
                ASSERT_EQ((half.At(x, y) >> shift) & 0xFF, (sum + 2) / 4) << x << ", " << y;
            }
}

TEST(ImageResize, NoneCopiesTheOverlapAndLeavesTheRestTransparentBlack)
{
    const Image32 source = Noise(5, 4, 8);
    const Image32 out = ImageResize::Resize(source, 3, 6, ImageFilter::None);
    ASSERT_EQ(out.Width(), 3u);
    ASSERT_EQ(out.Height(), 6u);
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            EXPECT_EQ(out.At(x, y), y < 4 ? source.At(x, y) : 0u);
}

TEST(ImageResize, SameSizeIsACopyAndEmptyGivesEmpty)
{
    const Image32 source = Noise(6, 6, 2);
    for (ImageFilter filter : {ImageFilter::None, ImageFilter::Point, ImageFilter::Linear, ImageFilter::Box})
        EXPECT_EQ(ImageResize::Resize(source, 6, 6, filter), source);
    EXPECT_TRUE(ImageResize::Resize(Image32(), 4, 4, ImageFilter::Linear).IsEmpty());
    EXPECT_TRUE(ImageResize::Resize(source, 0, 4, ImageFilter::Linear).IsEmpty());
}

TEST(ImageResize, ShrinkingAHardPatternAveragesItInsteadOfSamplingIt)
{
    // One-pixel stripes: sampling would give pure black or white; every filter that averages
    // gives mid-grey at any reduction.
    Image32 stripes(256, 256);
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x)
            stripes.At(x, y) = x % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    for (ImageFilter filter : {ImageFilter::Linear, ImageFilter::Box})
        for (uint32_t side : {128u, 16u, 4u, 1u}) {
            const Image32 small = ImageResize::Resize(stripes, side, side, filter);
            // The tent is cut at the picture's edges, so the outer columns lean one way.
            for (uint32_t y = 0; y < side; ++y)
                for (uint32_t x = side > 2 ? 1 : 0; x < (side > 2 ? side - 1 : side); ++x)
                    ASSERT_NEAR(static_cast<int>(Image32::GreenOf(small.At(x, y))), 128, 1)
                        << static_cast<int>(filter) << " at " << side;
        }
}

TEST(ImageResize, MipChainHalvesEachSideDownToOne)
{
    struct Case
    {
        uint32_t w, h, levels;
    };
    for (const Case& c : {Case{1, 1, 1}, Case{256, 256, 9}, Case{300, 700, 10}, Case{1024, 1, 11}, Case{5, 3, 3}})
        EXPECT_EQ(ImageResize::MipLevelCount(c.w, c.h), c.levels) << c.w << "x" << c.h;
    EXPECT_EQ(ImageResize::MipLevelCount(0, 5), 0u);

    const Image32 level0 = Noise(20, 6, 1);
    const std::vector<Image32> chain = ImageResize::BuildMipChain(level0, ImageFilter::Box);
    ASSERT_EQ(chain.size(), 5u);
    const uint32_t sizes[5][2] = {{20, 6}, {10, 3}, {5, 1}, {2, 1}, {1, 1}};
    for (size_t i = 0; i < chain.size(); ++i) {
        EXPECT_EQ(chain[i].Width(), sizes[i][0]);
        EXPECT_EQ(chain[i].Height(), sizes[i][1]);
        // Each level is the box filter of the one above, odd sides (10 x 3 -> 5 x 1) included; it keeps the
        // fraction bits of the level above, so it may differ by 1 from filtering that level's rounded picture.
        if (i > 0) {
            const Image32 above = ImageResize::Resize(chain[i - 1], sizes[i][0], sizes[i][1], ImageFilter::Box);
            EXPECT_LE(PictureFiles::MaxDifference(chain[i], above), 1)
                << PictureFiles::FirstDifference(chain[i], above, 1);
        }
    }
    EXPECT_EQ(chain[0], level0);
    // Even sides halve exactly: level 1 is the box filter of level 0 to the bit.
    EXPECT_EQ(chain[1], ImageResize::Resize(level0, 10, 3, ImageFilter::Box));
    EXPECT_EQ(ImageResize::BuildMipChain(level0, ImageFilter::Linear, 2).size(), 2u);
    EXPECT_TRUE(ImageResize::BuildMipChain(Image32(), ImageFilter::Linear).empty());
}

// A box chain of a power-of-two picture against the area average of level 0 counted here: the fraction bits
// kept between levels make it exact while they hold the whole average (down to level 4) and within 1 below,
// however many levels the rounding would otherwise have drifted over (2048 x 8 has 12).
TEST(ImageResize, BoxChainIsTheAreaAverageOfLevelZero)
{
    for (auto [w, h] : {std::pair{64u, 32u}, {2048u, 8u}, {16u, 1u}}) {
        const Image32 level0 = Noise(w, h, w + h);
        const std::vector<Image32> chain = ImageResize::BuildMipChain(level0, ImageFilter::Box);
        ASSERT_EQ(chain.size(), ImageResize::MipLevelCount(w, h));
        for (uint32_t level = 1; level < chain.size(); ++level) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " level " + std::to_string(level));
            const uint32_t bw = w / chain[level].Width();
            const uint32_t bh = h / chain[level].Height();
            int worst = 0;
            for (uint32_t y = 0; y < chain[level].Height(); ++y)
                for (uint32_t x = 0; x < chain[level].Width(); ++x)
                    for (int shift = 0; shift < 32; shift += 8) {
                        uint64_t sum = 0;
                        for (uint32_t j = 0; j < bh; ++j)
                            for (uint32_t i = 0; i < bw; ++i)
                                sum += (level0.At(x * bw + i, y * bh + j) >> shift) & 0xFF;
                        const uint64_t n = uint64_t(bw) * bh;
                        const int expected = static_cast<int>((sum + n / 2) / n);
                        const int ours = static_cast<int>((chain[level].At(x, y) >> shift) & 0xFF);
                        worst = std::max(worst, std::abs(ours - expected));
                    }
            EXPECT_LE(worst, level <= 4 ? 0 : 1);
        }
    }
}

// The chains' pictures are pinned to the bit: a fingerprint of every level of chains of odd and even sides, one
// side reaching 1 before the other, and alpha varying, taken from the plain level-by-level build (each level
// filtered whole into new pictures). A faster build must give the same bytes.
TEST(ImageResize, MipChainsKeepTheirBytes)
{
    struct Case
    {
        uint32_t w, h;
        ImageFilter filter;
        uint64_t fingerprint;
    };
    const Case cases[] = {
        {64, 64, ImageFilter::Linear, 0x3b7e54614828cf0cull},    {40, 24, ImageFilter::Linear, 0xb8b7e2ff6374e399ull},
        {37, 23, ImageFilter::Linear, 0x0e03b2e29be034e7ull},    {256, 8, ImageFilter::Linear, 0x3699c5a22e34089bull},
        {3, 100, ImageFilter::Linear, 0x800ea1b4d43b7238ull},    {1, 17, ImageFilter::Triangle, 0x322b2842b9be63e8ull},
        {129, 65, ImageFilter::Triangle, 0x2abbcf7840531e7eull}, {48, 24, ImageFilter::Box, 0x17cdf444af65088dull},
        {37, 23, ImageFilter::Box, 0x6fcdc817d95425dcull},       {10, 6, ImageFilter::Box, 0x870bb48a2897adffull},
        {512, 256, ImageFilter::Box, 0xaee160a9a271d770ull},     {300, 2, ImageFilter::Box, 0x3cfcfd16b5db866cull},
    };
    for (const Case& c : cases) {
        std::mt19937 random(c.w * 1000 + c.h);
        Image32 level0(c.w, c.h);
        for (size_t i = 0; i < level0.PixelCount(); ++i)
            level0.Bits()[i] = static_cast<uint32_t>(random());
        const std::vector<Image32> chain = ImageResize::BuildMipChain(level0, c.filter);
        ASSERT_EQ(chain.size(), ImageResize::MipLevelCount(c.w, c.h));
        // FNV-1a over the levels' sizes and words.
        uint64_t hash = 14695981039346656037ull;
        auto mix = [&hash](uint32_t word) {
            for (int shift = 0; shift < 32; shift += 8) {
                hash ^= (word >> shift) & 0xFF;
                hash *= 1099511628211ull;
            }
        };
        for (const Image32& level : chain) {
            mix(level.Width());
            mix(level.Height());
            for (size_t i = 0; i < level.PixelCount(); ++i)
                mix(level.Bits()[i]);
        }
        EXPECT_EQ(hash, c.fingerprint) << c.w << "x" << c.h << " filter " << static_cast<int>(c.filter);
    }
}

// PIL judges whole chains: its BOX and BILINEAR filters applied level by level, each level from the one above,
// in floating point (one channel at a time, rounded once at the end), which is what the chain's fraction bits
// stand for. Power-of-two sides and odd ones: for BOX only whole-number steps (48 x 24 ends 6 x 3, 3 x 1, 1 x 1),
// where PIL's box is the area average; BILINEAR also 5 x 3 from 10 x 6.
TEST(ImageResize, MipChainsAgreeWithPil)
{
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "/usr/bin/python3 with PIL is not available";
    struct Case
    {
        uint32_t w, h;
        ImageFilter filter;
        const char* pilFilter;
        int tolerance;
    };
    const Case cases[] = {
        {64, 32, ImageFilter::Box, "BOX", 1},
        {48, 24, ImageFilter::Box, "BOX", 1},
        {64, 32, ImageFilter::Linear, "BILINEAR", 1},
        {40, 24, ImageFilter::Linear, "BILINEAR", 1},
    };
    const std::filesystem::path folder = PictureFiles::MakeScratchFolder("picture-mip-chain");
    std::string program = "import math\nfrom PIL import Image\n"
                          "def rounded(channels):\n"
                          "    values = [list(c.getdata()) for c in channels]\n"
                          "    out = bytearray()\n"
                          "    for r, g, b in zip(*values):\n"
                          "        out += bytes(min(255, max(0, math.floor(v + 0.5))) for v in (r, g, b, 255))\n"
                          "    return bytes(out)\n";
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "chain" + std::to_string(n++);
        PictureFiles::WriteBytes(folder / (name + ".src"), PictureFiles::ToRgba(Noise(c.w, c.h, 100 + n)));
        program += "im = Image.frombytes('RGBA', (" + std::to_string(c.w) + ", " + std::to_string(c.h) + "), open('" +
                   name + ".src', 'rb').read()).convert('RGB')\n";
        program += "above = [channel.convert('F') for channel in im.split()]\n";
        const uint32_t levels = ImageResize::MipLevelCount(c.w, c.h);
        for (uint32_t level = 1; level < levels; ++level) {
            const std::string size = "(" + std::to_string(ImageResize::MipSide(c.w, level)) + ", " +
                                     std::to_string(ImageResize::MipSide(c.h, level)) + ")";
            program +=
                "above = [channel.resize(" + size + ", Image.Resampling." + c.pilFilter + ") for channel in above]\n";
            program += "open('" + name + "." + std::to_string(level) + "', 'wb').write(rounded(above))\n";
        }
    }
    const JudgeRun run = OutsideJudge::Run(program, {}, folder);
    ASSERT_TRUE(run.Ok()) << run.errors << "see " << folder;
    n = 0;
    for (const Case& c : cases) {
        const std::string name = "chain" + std::to_string(n++);
        const std::vector<Image32> chain = ImageResize::BuildMipChain(Noise(c.w, c.h, 100 + n), c.filter);
        ASSERT_EQ(chain.size(), ImageResize::MipLevelCount(c.w, c.h));
        for (uint32_t level = 1; level < chain.size(); ++level) {
            SCOPED_TRACE(name + ": " + c.pilFilter + " " + std::to_string(c.w) + "x" + std::to_string(c.h) + " level " +
                         std::to_string(level));
            const Image32 pil =
                PictureFiles::FromRgba(PictureFiles::ReadBytes(folder / (name + "." + std::to_string(level))),
                                       chain[level].Width(), chain[level].Height());
            EXPECT_LE(PictureFiles::MaxDifference(chain[level], pil), c.tolerance)
                << PictureFiles::FirstDifference(chain[level], pil, c.tolerance);
        }
    }
    std::filesystem::remove_all(folder);
}

} // namespace
