#include "core/image/ImageUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/io/DataFileSystem.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/gfx/memory/MemoryBackend.h"
#include "support/ObjectTableFixture.h"
#include "support/OutsideJudge.h"
#include "tests/core/DataTestSupport.h"
#include "support/SaveFaults.h"

namespace {

constexpr uint32_t kA = 0xFF102030; // opaque colours for the box filter
constexpr uint32_t kB = 0xFF405060;
constexpr uint32_t K = kKeyColor;

uint32_t Alpha(uint32_t p)
{
    return p >> 24;
}

// ---- Smoothing and spreading ----

TEST(ImageUtilsTest, SmoothImage32ReadsThePictureAsItWasBeforeEachPass)
{
    // 4 x 3: the inner pixels are (1, 1) and (2, 1); only (1, 1) is opaque.
    std::vector<uint32_t> p(12, 0x00112233);
    p[1 * 4 + 1] = 0xFF445566;
    SmoothImage32(p.data(), 4, 3, 1, 0);
    EXPECT_EQ(p[1 * 4 + 1], (63u << 24) | 0x445566) << "4 x 255 / 16, colour kept";
    // (2, 1) sees its left neighbour before the pass: 2 x 255 / 16 = 31, not 2 x 63 / 16.
    EXPECT_EQ(p[1 * 4 + 2], (31u << 24) | 0x112233);
    for (int i : {0, 1, 2, 3, 4, 7, 8, 9, 10, 11})
        EXPECT_EQ(p[i], 0x00112233u) << "outer pixel " << i;

    // A second pass with threshold 64 leaves both (alphas 63 and 31 are below it).
    SmoothImage32(p.data(), 4, 3, 1, 64);
    EXPECT_EQ(Alpha(p[5]), 63u);
    EXPECT_EQ(Alpha(p[6]), 31u);
}

TEST(ImageUtilsTest, SmoothingChangesOnlyInnerPixels)
{
    // 3 x 3: only the centre changes; 2 x 2: nothing.
    std::vector<uint32_t> three(9, 0xFF000000);
    three[4] = 0x00000000;
    SmoothImage32(three.data(), 3, 3, 2, 0);
    // (2 x 4 x 255 + 4 x 255) / 16 = 191, then (4 x 191 + 3060) / 16 = 239.
    EXPECT_EQ(Alpha(three[4]), 239u);
    for (int i : {0, 1, 2, 3, 5, 6, 7, 8})
        EXPECT_EQ(three[i], 0xFF000000u);
    std::vector<uint32_t> two{0xFF000000, 0, 0, 0xFF000000};
    const std::vector<uint32_t> before = two;
    SmoothImage32(two.data(), 2, 2, 3, 0);
    EXPECT_EQ(two, before);
}

TEST(ImageUtilsTest, SmoothImage16WorksOnTheTopFourBits)
{
    std::vector<uint16_t> p(9, 0x0ABC);
    p[4] = 0xF123;
    SmoothImage16(p.data(), 3, 3, 1, 0);
    EXPECT_EQ(p[4], 0x3123) << "4 x 15 / 16 = 3, low 12 bits kept";
    EXPECT_EQ(p[0], 0x0ABC);
    // Alpha 3 is below the threshold 4: unchanged.
    SmoothImage16(p.data(), 3, 3, 1, 4);
    EXPECT_EQ(p[4], 0x3123);
}

// The nine-term kernel pixel by pixel over a copy of the picture before each pass, as the smoothing is written.
template <class Pixel>
void SmoothNineTerms(std::vector<Pixel>& pixels, int32_t w, int32_t h, int passes, int threshold, int shift)
{
    const uint32_t mask = shift == 24 ? 0xFFu : 0xFu;
    auto alpha = [&](const std::vector<Pixel>& p, int32_t x, int32_t y) {
        return (static_cast<uint32_t>(p[static_cast<size_t>(y * w + x)]) >> shift) & mask;
    };
    for (int pass = 0; pass < passes; ++pass) {
        const std::vector<Pixel> copy = pixels;
        for (int32_t y = 1; y < h - 1; ++y)
            for (int32_t x = 1; x < w - 1; ++x) {
                if (static_cast<int>(alpha(copy, x, y)) < threshold)
                    continue;
                const uint32_t sum = 4 * alpha(copy, x, y) +
                                     2 * (alpha(copy, x - 1, y) + alpha(copy, x + 1, y) + alpha(copy, x, y - 1) +
                                          alpha(copy, x, y + 1)) +
                                     alpha(copy, x - 1, y - 1) + alpha(copy, x + 1, y - 1) + alpha(copy, x - 1, y + 1) +
                                     alpha(copy, x + 1, y + 1);
                Pixel& out = pixels[static_cast<size_t>(y * w + x)];
                out = static_cast<Pixel>((out & ~(static_cast<Pixel>(mask) << shift)) | ((sum / 16) << shift));
            }
    }
}

TEST(ImageUtilsTest, SmoothingGivesTheNineTermKernelOnRandomPictures)
{
    // Sizes with the smallest inner parts and rows that end inside, at and past a run of the even texels passed
    // over; masks' edges of sharp steps and noise, and even masks (a disc, every colour the same or noisy under one
    // alpha, a few lone texels); thresholds below, inside and above the alphas.
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const int sizes[][2] = {{3, 3}, {4, 3}, {3, 7}, {17, 5}, {18, 4}, {19, 6}, {64, 64}, {33, 65}, {130, 41}};
    for (const auto& size : sizes) {
        for (int threshold : {0, 5, 200}) {
            for (int passes : {1, 4}) {
                for (const bool even : {false, true}) {
                    SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]) + ", threshold " +
                                 std::to_string(threshold) + ", passes " + std::to_string(passes) +
                                 (even ? ", even" : ", noisy"));
                    const size_t n = static_cast<size_t>(size[0] * size[1]);
                    std::vector<uint32_t> wide(n);
                    std::vector<uint16_t> narrow(n);
                    const float cx = static_cast<float>(size[0]) * 0.4f, cy = static_cast<float>(size[1]) * 0.55f;
                    const float r = static_cast<float>(std::min(size[0], size[1])) * 0.4f;
                    for (size_t i = 0; i < n; ++i) {
                        const size_t x = i % static_cast<size_t>(size[0]), y = i / static_cast<size_t>(size[0]);
                        if (even) {
                            const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
                            const bool inside = dx * dx + dy * dy < r * r;
                            const bool lone = next() % 97 == 0;
                            const uint32_t colour = size[0] % 2 == 0 ? 0x123456u : (next() & 0xFFFFFFu);
                            wide[i] = (lone ? next() << 24 : (inside ? 0xFF000000u : 0u)) | colour;
                            narrow[i] = static_cast<uint16_t>((lone ? next() << 12 : (inside ? 0xF000u : 0u)) |
                                                              (size[0] % 2 == 0 ? 0xABCu : (next() & 0xFFFu)));
                            continue;
                        }
                        const bool step = x < static_cast<size_t>(size[0]) / 2;
                        wide[i] = (next() % 3 == 0 ? next() : (step ? 0xFF000000u : 0u)) | (next() & 0xFFFFFFu);
                        narrow[i] = static_cast<uint16_t>(next());
                    }
                    std::vector<uint32_t> wideExpected = wide;
                    std::vector<uint16_t> narrowExpected = narrow;
                    SmoothNineTerms(wideExpected, size[0], size[1], passes, threshold, 24);
                    SmoothNineTerms(narrowExpected, size[0], size[1], passes, threshold / 16, 12);
                    SmoothImage32(wide.data(), size[0], size[1], passes, threshold);
                    SmoothImage16(narrow.data(), size[0], size[1], passes, threshold / 16);
                    EXPECT_EQ(wide, wideExpected);
                    EXPECT_EQ(narrow, narrowExpected);
                }
            }
        }
    }
}

TEST(ImageUtilsTest, SpreadAlphaSetsTheNeighboursOfTransparentPixels)
{
    // 5 x 5 opaque with a transparent centre.
    std::vector<uint32_t> p(25, 0xFF808080);
    p[12] = 0x00010203;
    std::vector<uint32_t> once = p;
    SpreadAlpha(once.data(), 5, 5, 1, 0, 0x40);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const uint32_t v = once[y * 5 + x];
            if (x == 2 && y == 2)
                EXPECT_EQ(v, 0x00010203u) << "the pixel itself is unchanged";
            else if (x >= 1 && x <= 3 && y >= 1 && y <= 3)
                EXPECT_EQ(v, 0x40808080u) << x << "," << y;
            else
                EXPECT_EQ(v, 0xFF808080u) << x << "," << y;
        }
    }
    // With threshold 0x40 the second pass spreads from the new ring onto the border.
    SpreadAlpha(once.data(), 5, 5, 1, 0x40, 0x00);
    EXPECT_EQ(once[0], 0x00808080u);
    EXPECT_EQ(once[24], 0x00808080u);
    EXPECT_EQ(once[12], 0x00010203u) << "its neighbours' alpha was 0x40, so it got 0: colour kept";
}

// ---- Key-colour box filter ----

TEST(ImageUtilsTest, BoxFilterLeavesAllKeyPixelsKeyed)
{
    std::vector<uint32_t> p(16, K);
    KeyColorBoxFilter(p.data(), 4, 4, ScreenRect(0, 0, 4, 4), true, true, nullptr);
    for (uint32_t v : p)
        EXPECT_EQ(v, K);
}

TEST(ImageUtilsTest, BoxFilterAveragesNonKeyNeighboursWithIntegerDivision)
{
    // 3 x 3, two colours in the middle row: the centre averages A, B and itself (key, ignored).
    const uint32_t a = 0xFF0A0B0C;
    const uint32_t b = 0xFF0B0C0E;
    std::vector<uint32_t> p{K, K, K, a, K, b, K, K, K};
    std::vector<uint32_t> scratch(9, 0xDEADBEEF);
    KeyColorBoxFilter(p.data(), 3, 3, ScreenRect(0, 0, 3, 3), false, false, scratch.data());
    EXPECT_EQ(p[4], 0xFF0A0B0Du) << "(10+11)/2, (11+12)/2, (12+14)/2, alpha 255";
    // A corner sees a and (through its own column standing in) itself only once more.
    EXPECT_EQ(p[0], a);
    EXPECT_EQ(p[2], b);
}

TEST(ImageUtilsTest, BoxFilterEdgesStandInOrWrap)
{
    struct Case
    {
        bool wrap;
        std::vector<uint32_t> expected;
    };
    // One row [A, K, K]: rows outside stand in as the own row.
    const Case cases[] = {
        {false, {kA, kA, K}}, // the last pixel sees only keys
        {true, {kA, kA, kA}}, // it sees A across the wrap; then left = right
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> p{kA, K, K};
        KeyColorBoxFilter(p.data(), 3, 1, ScreenRect(0, 0, 3, 1), c.wrap, false, nullptr);
        EXPECT_EQ(p, c.expected) << "wrap " << c.wrap;
    }
}

TEST(ImageUtilsTest, BoxFilterWrapsWithinTheRectangleAndTilesIt)
{
    // A 6 x 4 buffer; the rectangle is columns 1..4, rows 1..2. Outside it everything is B and
    // must neither be read nor changed.
    const int w = 6, h = 4;
    std::vector<uint32_t> p(w * h, kB);
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 4; ++x)
            p[y * w + x] = K;
    p[1 * w + 4] = kA; // right column, first row
    KeyColorBoxFilter(p.data(), w, h, ScreenRect(1, 1, 5, 3), true, true, nullptr);
    for (int x = 0; x < w; ++x) {
        EXPECT_EQ(p[x], kB);
        EXPECT_EQ(p[3 * w + x], kB);
    }
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(p[y * w], kB);
        EXPECT_EQ(p[y * w + 5], kB);
    }
    // Columns 1 (across the wrap), 3 and 4 are within one step of A; column 2 is not and stays
    // key. Both rows see row 1 (the rows wrap onto each other).
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 4; ++x)
            EXPECT_EQ(p[y * w + x], x == 2 ? K : kA) << x << "," << y;
}

TEST(ImageUtilsTest, BoxFilterLeftColumnAveragesWithTheRightColumn)
{
    // 4 x 3 rectangle, horizontal wrap only: the left column's pixel at row 1 sees the right
    // column (A) and its own column (B).
    std::vector<uint32_t> p{
        K,  K, K, K,  //
        kB, K, K, kA, //
        K,  K, K, K,  //
    };
    KeyColorBoxFilter(p.data(), 4, 3, ScreenRect(0, 0, 4, 3), true, false, nullptr);
    // Before the left = right copy the left pixel was mean(A, B); after it, every row's left
    // pixel equals its right pixel.
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(p[y * 4], p[y * 4 + 3]) << "row " << y;
    const uint32_t mean = 0xFF000000u | (((0x10 + 0x40) / 2) << 16) | (((0x20 + 0x50) / 2) << 8) | ((0x30 + 0x60) / 2);
    EXPECT_EQ(p[1 * 4 + 1], kB);
    EXPECT_EQ(p[1 * 4 + 2], kA);
    EXPECT_EQ(p[1 * 4 + 3], mean) << "the right pixel averages A and B (across the wrap)";
}

TEST(ImageUtilsTest, FillDwords)
{
    std::vector<uint32_t> p(5, 1);
    FillDwords(p.data() + 1, 0xABCDEF01, 3);
    EXPECT_EQ(p, (std::vector<uint32_t>{1, 0xABCDEF01, 0xABCDEF01, 0xABCDEF01, 1}));
}

// ---- Surfaces and bitmap files ----

class ImageUtilsFileTest : public ObjectTableFixture
{
protected:
    // A system-memory A8R8G8B8 surface of the memory backend.
    GfxRef<GfxSurface> MakeSurface(uint32_t width, uint32_t height, const std::vector<uint32_t>& words)
    {
        api = GfxRef<MemoryApi>(GfxCreateMemoryApi());
        GfxPresentParameters pp;
        pp.BackBufferWidth = 16;
        pp.BackBufferHeight = 16;
        pp.hDeviceWindow = reinterpret_cast<GfxWindow>(0x1000);
        EXPECT_EQ(api->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                    device.Put()),
                  D3D_OK);
        GfxRef<GfxSurface> surface;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(width, height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, surface.Put()),
                  D3D_OK);
        GfxLockedRect locked;
        EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
        for (uint32_t y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &words[y * width], width * 4);
        surface->UnlockRect();
        return surface;
    }

    GfxRef<MemoryApi> api;
    GfxRef<GfxDevice> device;
};

TEST_F(ImageUtilsFileTest, CreateDibFlipsRowsAndBlackensTransparentPixels)
{
    // 3 x 2: the DIB's first stored row is the surface's last row; rows pad to 12 bytes.
    const std::vector<uint32_t> words{
        0xFF010203, 0x1F040506, 0x20070809, //
        0xFF0A0B0C, 0x000D0E0F, 0x80101112, //
    };
    GfxRef<GfxSurface> surface = MakeSurface(3, 2, words);
    for (const bool black : {false, true}) {
        std::unique_ptr<DibSection> dib = CreateDib(surface.Get(), 3, 2, black);
        ASSERT_TRUE(dib);
        EXPECT_EQ(dib->BitsPerPixel(), 24);
        ASSERT_EQ(dib->RowBytes(), 12u);
        const uint8_t blackened = black ? 0 : 1;
        const std::vector<uint8_t> expected{
            0x0C,
            0x0B,
            0x0A,
            uint8_t(0x0F * blackened),
            uint8_t(0x0E * blackened),
            uint8_t(0x0D * blackened),
            0x12,
            0x11,
            0x10,
            0,
            0,
            0, //
            0x03,
            0x02,
            0x01,
            uint8_t(0x06 * blackened),
            uint8_t(0x05 * blackened),
            uint8_t(0x04 * blackened),
            0x09,
            0x08,
            0x07,
            0,
            0,
            0, // alpha 32 is kept
        };
        EXPECT_EQ(dib->Bits(), expected) << "black " << black;
    }
}

TEST_F(ImageUtilsFileTest, CreateDibOfAnImpossibleSizeLogsAndGivesNull)
{
    LogCapture log;
    EXPECT_EQ(CreateDib(nullptr, 0, 5, false), nullptr);
    EXPECT_EQ(CreateDib(nullptr, 20000, 5, false), nullptr);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Error 57H creating DIB section (0 x 5)");
    EXPECT_EQ(lines[1], "Error 57H creating DIB section (20000 x 5)");
}

TEST_F(ImageUtilsFileTest, LoadImageBitmapReadsDataFilesAtTheirOwnOrAGivenSize)
{
    ScratchFolder folder;
    folder.MakeFolder("data/default");
    Image32 picture(4, 2);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            picture.At(x, y) = Image32::Argb(0x80, 10 * x, 100 + y, 7);
    std::vector<uint8_t> png;
    ImageEncodeOptions options;
    options.PngAlpha = true;
    ASSERT_EQ(ImageCodec::Encode(picture, ImageFileFormat::Png, png, options), D3D_OK);
    folder.WriteBytes("data/picture/Pic.png", png);
    folder.Write("data/picture/broken.png", std::string(reinterpret_cast<const char*>(png.data()), 40));
    DataFileSystem files;

    std::unique_ptr<DibSection> own = LoadImageBitmap("data\\picture\\pic.PNG", 0, 0);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->Width(), 4);
    EXPECT_EQ(own->Height(), 2);
    EXPECT_EQ(own->BitsPerPixel(), 32);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            const uint8_t* p = own->Row(y) + 4 * x;
            EXPECT_EQ(p[0], 7);
            EXPECT_EQ(p[1], 100 + y);
            EXPECT_EQ(p[2], 10 * x);
            EXPECT_EQ(p[3], 0) << "alpha cleared";
        }
    }
    // Bottom-up storage: stored row 0 is the picture's last row.
    EXPECT_EQ(own->StoredRow(0)[1], 101);

    // Point scaling to 8 x 1: every source column twice, the top row.
    std::unique_ptr<DibSection> scaled = LoadImageBitmap("data\\picture\\pic.png", 8, 1);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->Width(), 8);
    EXPECT_EQ(scaled->Height(), 1);
    for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(scaled->Row(0)[4 * x + 2], 10 * (x / 2)) << x;

    EXPECT_EQ(LoadImageBitmap("data\\picture\\missing.png", 0, 0), nullptr);
    EXPECT_EQ(LoadImageBitmap("data\\picture\\broken.png", 0, 0), nullptr);
    EXPECT_EQ(LoadImageBitmap("data\\picture\\pic.png", -1, 0), nullptr);
}

TEST_F(ImageUtilsFileTest, SaveBitmapFileWritesAPaddedBmpThatPilReads)
{
    ScratchFolder folder;
    // 5 x 3: each row is 15 bytes of pixels padded to 16.
    std::unique_ptr<DibSection> dib = DibSection::Create(5, 3, 24);
    ASSERT_TRUE(dib);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            uint8_t* p = dib->Row(y) + 3 * x;
            p[0] = static_cast<uint8_t>(x);      // blue
            p[1] = static_cast<uint8_t>(10 * y); // green
            p[2] = static_cast<uint8_t>(200);    // red
        }
    uint8_t invert[256];
    for (int i = 0; i < 256; ++i)
        invert[i] = static_cast<uint8_t>(255 - i);
    ASSERT_TRUE(SaveBitmapFile(folder.Path("plain.bmp").c_str(), dib.get(), nullptr));
    ASSERT_TRUE(SaveBitmapFile(folder.Path("mapped.bmp").c_str(), dib.get(), invert));

    const std::string bytes = folder.Read("plain.bmp");
    ASSERT_EQ(bytes.size(), 54u + 16 * 3);
    auto word = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    EXPECT_EQ(word(2), 54u + 48) << "file size";
    EXPECT_EQ(word(10), 54u) << "pixel offset";
    EXPECT_EQ(word(34), 48u) << "image size counts the row padding";

    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "/usr/bin/python3 with PIL is not available";
    const std::string program = "from PIL import Image\n"
                                "for f in ['" +
                                folder.Path("plain.bmp") + "', '" + folder.Path("mapped.bmp") +
                                "']:\n"
                                "    im = Image.open(f).convert('RGB')\n"
                                "    print(im.size, im.getpixel((4, 0)), im.getpixel((0, 2)))\n";
    EXPECT_EQ(OutsideJudge::Run(program).output, "(5, 3) (200, 0, 4) (200, 20, 0)\n"
                                                 "(5, 3) (55, 255, 251) (55, 235, 255)\n");
}

TEST_F(ImageUtilsFileTest, SaveBitmapFileRefusesOtherDepthsAndLeavesNoFile)
{
    ScratchFolder folder;
    LogCapture log;
    std::unique_ptr<DibSection> dib = DibSection::Create(2, 2, 32);
    ASSERT_TRUE(dib);
    const std::string path = folder.Path("deep.bmp");
    EXPECT_FALSE(SaveBitmapFile(path.c_str(), dib.get(), nullptr));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(SaveBitmapFile(folder.Path("no/such/folder/x.bmp").c_str(), nullptr, nullptr));
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Error writing " + path);
}

TEST_F(ImageUtilsFileTest, AFailedBitmapSaveKeepsTheOldFile)
{
    ScratchFolder folder;
    std::unique_ptr<DibSection> dib = DibSection::Create(3, 2, 24);
    ASSERT_TRUE(dib);
    const std::filesystem::path path = folder.root / "shot.bmp";
    CheckFailedSavesKeepTheOldFile(path, [&] { return SaveBitmapFile(path.c_str(), dib.get(), nullptr); });
    EXPECT_EQ(folder.Read("shot.bmp").size(), 54u + 2u * 12u);
}

// ---- Cursor wrapping ----

std::vector<ScreenPoint> g_moves;

class RecordingCursorMover : public CursorMover
{
public:
    void MoveCursor(const ScreenPoint& point) override { g_moves.push_back(point); }
};

TEST(ImageUtilsTest, WrapCursorJumpsToTheOppositeEdge)
{
    g_moves.clear();
    RecordingCursorMover mover;
    ScopedInstall<CursorMover> install(&mover);
    const ScreenRect rect(100, 50, 300, 150); // right and bottom outside
    struct Case
    {
        ScreenPoint point;
        bool wrapX, wrapY;
        ScreenPoint jump;
    };
    const Case cases[] = {
        {{200, 100}, true, true, {0, 0}},    // inside
        {{300, 100}, true, true, {-200, 0}}, // past the right onto the left column
        {{99, 100}, true, true, {200, 0}},   // past the left onto the right column (299)
        {{200, 150}, true, true, {0, -100}}, // past the bottom onto the top row
        {{200, 49}, true, true, {0, 100}},   // past the top onto the bottom row (149)
        {{300, 150}, true, true, {-200, -100}}, {{300, 100}, false, true, {0, 0}}, // horizontal wrapping off
        {{200, 150}, true, false, {0, 0}},                                         // vertical wrapping off
    };
    int expectedMoves = 0;
    for (const Case& c : cases) {
        const ScreenPoint jump = WrapCursor(rect, c.point, c.wrapX, c.wrapY);
        EXPECT_EQ(jump, c.jump) << c.point.x << "," << c.point.y;
        if (!(c.jump == ScreenPoint(0, 0))) {
            ++expectedMoves;
            ASSERT_EQ(g_moves.size(), static_cast<size_t>(expectedMoves));
            EXPECT_EQ(g_moves.back(), ScreenPoint(c.point.x + c.jump.x, c.point.y + c.jump.y));
        }
    }
    EXPECT_EQ(g_moves.size(), static_cast<size_t>(expectedMoves));
}

} // namespace

// The filter over random pictures of key and painted pixels, rectangles anywhere in the buffer (reaching past its
// edges, down to one pixel) and every wrap, pixel for pixel against the nine pixels summed one by one.
TEST(ImageUtilsTest, BoxFilterIsTheNinePixelAverageOnRandomPictures)
{
    std::mt19937 random(29);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int trial = 0; trial < 400; ++trial) {
        const int w = pick(1, 40), h = pick(1, 30);
        std::vector<uint32_t> p(static_cast<size_t>(w) * h);
        for (uint32_t& v : p)
            v = pick(0, 2) == 0 ? K : 0xFF000000u | static_cast<uint32_t>(random() & 0xFFFFFF);
        const int left = pick(-2, w - 1), top = pick(-2, h - 1);
        const ScreenRect rect(left, top, pick(left + 1, w + 2), pick(top + 1, h + 2));
        const bool wrapX = pick(0, 1) != 0, wrapY = pick(0, 1) != 0;
        // The nine pixels one by one, as the filter is defined.
        std::vector<uint32_t> expected = p;
        const int l = std::max(rect.left, 0), t = std::max(rect.top, 0);
        const int r = std::min(rect.right, w), b = std::min(rect.bottom, h);
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) {
                uint32_t red = 0, green = 0, blue = 0, used = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int sx = x + dx, sy = y + dy;
                        if (sx < l)
                            sx = wrapX ? r - 1 : x;
                        else if (sx >= r)
                            sx = wrapX ? l : x;
                        if (sy < t)
                            sy = wrapY ? b - 1 : y;
                        else if (sy >= b)
                            sy = wrapY ? t : y;
                        const uint32_t v = p[static_cast<size_t>(sy) * w + sx];
                        if (v == K)
                            continue;
                        red += (v >> 16) & 0xFF;
                        green += (v >> 8) & 0xFF;
                        blue += v & 0xFF;
                        ++used;
                    }
                expected[static_cast<size_t>(y) * w + x] =
                    used == 0 ? K : 0xFF000000u | ((red / used) << 16) | ((green / used) << 8) | (blue / used);
            }
        if (r > l && b > t) {
            if (wrapX)
                for (int y = t; y < b; ++y)
                    expected[static_cast<size_t>(y) * w + l] = expected[static_cast<size_t>(y) * w + r - 1];
            if (wrapY)
                for (int x = l; x < r; ++x)
                    expected[static_cast<size_t>(t) * w + x] = expected[static_cast<size_t>(b - 1) * w + x];
        }
        KeyColorBoxFilter(p.data(), w, h, rect, wrapX, wrapY,
                          trial % 2 ? nullptr : std::vector<uint32_t>(p.size()).data());
        ASSERT_EQ(p, expected) << "trial " << trial;
    }
}
