/*
 * Checks the picture readers and writers of ImageCodec, mostly against pixels obtained from PIL.
 * Reader tests decode fixture files or files put together byte by byte; writer tests encode
 * pictures, let a Python program read them and compare both sides. Further groups cover colour
 * keys, failed saves, and damaged or oversized input, where the result code and an untouched
 * output matter as much as the refusal. Tests that need PIL skip themselves without it, while the
 * hand-built files run anywhere. Random pictures and damage come from fixed seeds and so repeat
 * exactly.
 */
#include "platform/gfx/codecs/ImageCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "support/OutsideJudge.h"
#include "tests/platform/gfx/PictureFiles.h"
#include "tests/platform/gfx/PictureFixtures.h"
#include "platform/gfx/ByteOrder.h"
#include "support/SaveFaults.h"

namespace {

// Without PIL the fixture tests are skipped; with PIL, fixtures that cannot be made are a failure.
#define REQUIRE_FIXTURES()                                                                                             \
    do {                                                                                                               \
        if (!OutsideJudge::Has("PIL"))                                                                                 \
            GTEST_SKIP() << "/usr/bin/python3 with PIL is not available";                                              \
        ASSERT_TRUE(PictureFixtures::Ready()) << PictureFixtures::Problem();                                           \
    } while (0)

// Turns PIL's r, g, b, a bytes into an Image32, so they can be compared with decoded pictures word
// by word.
Image32 Expected(const PictureFixtures::Entry& e)
{
    return PictureFiles::FromRgba(PictureFixtures::ExpectedRgba(e.file), e.width, e.height);
}

// With opaque set, alpha is forced to 255 by the OR. Pass false when a test has to show what a
// format does with varying alpha.
Image32 Noise(uint32_t width, uint32_t height, uint32_t seed, bool opaque)
{
    std::mt19937 random(seed);
    Image32 image(width, height);
    for (size_t i = 0; i < image.PixelCount(); ++i)
        image.Bits()[i] = static_cast<uint32_t>(random()) | (opaque ? 0xFF000000u : 0);
    return image;
}

// Gradients for lossy formats, which noise would suit badly. Both sides must be at least 2,
// because the ramps divide by width - 1 and height - 1.
Image32 Smooth(uint32_t width, uint32_t height)
{
    Image32 image(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image.At(x, y) = Image32::Argb(255, x * 255 / (width - 1), y * 255 / (height - 1), (x + y) * 2 % 256);
    return image;
}

GfxResult DecodeBytes(const std::vector<uint8_t>& bytes, Image32& image, const ImageDecodeOptions& options = {})
{
    return ImageCodec::Decode(bytes.data(), bytes.size(), image, options);
}

// ---------------------------------------------------------------------------------------------
// Readers against PIL.

TEST(ImageCodecReaders, EveryFixtureDecodesToThePixelsPilReads)
{
    // The macro has to stand in the test body itself: its skip and its assertion leave a test by
    // returning from the function they are in.
    REQUIRE_FIXTURES();
    // Guards against a generator that ran but wrote few files, with which the loop below would
    // pass while testing little.
    ASSERT_GE(PictureFixtures::Entries().size(), 40u) << "fixtures missing; see " << PictureFixtures::Folder();
    for (const PictureFixtures::Entry& e : PictureFixtures::Entries()) {
        SCOPED_TRACE(e.file);
        const std::vector<uint8_t> bytes = PictureFixtures::Bytes(e.file);
        Image32 image;
        std::string error;
        ASSERT_EQ(ImageCodec::Decode(bytes.data(), bytes.size(), image, {}, nullptr, &error), D3D_OK) << error;
        const Image32 expected = Expected(e);
        // The tolerance belongs to the fixture, so an exact format can demand 0 while others allow
        // for a decoder's rounding.
        EXPECT_LE(PictureFiles::MaxDifference(image, expected), e.tolerance)
            << PictureFiles::FirstDifference(image, expected, e.tolerance);

        ImageInfo info;
        // GetInfo is asked separately and has to report the same size as the decoded picture.
        ASSERT_EQ(ImageCodec::GetInfo(bytes.data(), bytes.size(), info, &error), D3D_OK) << error;
        EXPECT_EQ(info.Width, e.width);
        EXPECT_EQ(info.Height, e.height);
    }
}

TEST(ImageCodecReaders, InfoTellsFormatKindAndLevels)
{
    REQUIRE_FIXTURES();
    struct Case
    {
        const char* file;
        GfxFormat format;
        ImageFileFormat kind;
        uint32_t levels;
    };
    // The format reported is the one closest to what is stored, not the ARGB that decoding yields:
    // a grey PNG is L8, a 24-bit bitmap R8G8B8, a compressed DDS its block format. Palette files
    // have no such match and report a 32-bit format.
    const Case cases[] = {
        {"rgb.png", D3DFMT_X8R8G8B8, ImageFileFormat::Png, 1},
        {"rgba.png", D3DFMT_A8R8G8B8, ImageFileFormat::Png, 1},
        {"gray.png", D3DFMT_L8, ImageFileFormat::Png, 1},
        {"gray_alpha.png", D3DFMT_A8L8, ImageFileFormat::Png, 1},
        {"palette.png", D3DFMT_A8R8G8B8, ImageFileFormat::Png, 1},
        {"baseline.jpg", D3DFMT_X8R8G8B8, ImageFileFormat::Jpg, 1},
        {"gray.jpg", D3DFMT_L8, ImageFileFormat::Jpg, 1},
        {"bmp8.bmp", D3DFMT_X8R8G8B8, ImageFileFormat::Bmp, 1},
        {"bmp24.bmp", D3DFMT_R8G8B8, ImageFileFormat::Bmp, 1},
        {"bmp32.bmp", D3DFMT_X8R8G8B8, ImageFileFormat::Bmp, 1},
        {"packed.dib", D3DFMT_X8R8G8B8, ImageFileFormat::Dib, 1},
        {"im565.bmp", D3DFMT_R5G6B5, ImageFileFormat::Bmp, 1},
        {"im_argb.bmp", D3DFMT_A8R8G8B8, ImageFileFormat::Bmp, 1},
        {"tga8.tga", D3DFMT_L8, ImageFileFormat::Tga, 1},
        {"tga16.tga", D3DFMT_X1R5G5B5, ImageFileFormat::Tga, 1},
        {"tga24_bl.tga", D3DFMT_R8G8B8, ImageFileFormat::Tga, 1},
        {"tga32_tl.tga", D3DFMT_A8R8G8B8, ImageFileFormat::Tga, 1},
        {"pil_rgba.dds", D3DFMT_A8R8G8B8, ImageFileFormat::Dds, 1},
        {"pil_rgb.dds", D3DFMT_R8G8B8, ImageFileFormat::Dds, 1},
        {"lum8.dds", D3DFMT_L8, ImageFileFormat::Dds, 1},
        {"lum8a8.dds", D3DFMT_A8L8, ImageFileFormat::Dds, 1},
        {"rand_dxt3.dds", D3DFMT_DXT3, ImageFileFormat::Dds, 1},
        {"im_dxt1.dds", D3DFMT_DXT1, ImageFileFormat::Dds, 7}, // 64 x 32 with a full chain
        {"im_dxt5.dds", D3DFMT_DXT5, ImageFileFormat::Dds, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!PictureFixtures::Find(c.file))
            continue; // written by a tool that is missing here
        const std::vector<uint8_t> bytes = PictureFixtures::Bytes(c.file);
        ImageInfo info;
        ASSERT_EQ(ImageCodec::GetInfo(bytes.data(), bytes.size(), info), D3D_OK);
        EXPECT_EQ(info.Format, c.format) << GfxFormatName(info.Format);
        EXPECT_EQ(info.FileFormat, c.kind);
        EXPECT_EQ(info.MipLevels, c.levels);
        EXPECT_EQ(info.ResourceType, ImageResourceType::Texture);
        EXPECT_EQ(info.Depth, 1u);
    }
}

TEST(ImageCodecReaders, DdsMipLevelsAreDecodedWithTheFile)
{
    REQUIRE_FIXTURES();
    if (!PictureFixtures::Find("im_dxt5.dds"))
        GTEST_SKIP() << "ImageMagick did not write im_dxt5.dds";
    const std::vector<uint8_t> bytes = PictureFixtures::Bytes("im_dxt5.dds");
    ImageSet set;
    ASSERT_EQ(ImageCodec::DecodeAll(bytes.data(), bytes.size(), set), D3D_OK);
    ASSERT_EQ(set.Levels, 7u);
    ASSERT_EQ(set.Faces, 1u);
    // Each side is halved, rounding down, but stays at least 1: 64 x 32 reaches 2 x 1 at level 5
    // and 1 x 1 at level 6, which makes seven levels.
    const uint32_t sizes[7][2] = {{64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}};
    for (uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(set.Surface(0, i).Width(), sizes[i][0]) << "level " << i;
        EXPECT_EQ(set.Surface(0, i).Height(), sizes[i][1]) << "level " << i;
    }
    // This comparison is exact; the tolerance of the fixture entry isn't used here.
    EXPECT_EQ(set.Surface(0, 0), Expected(*PictureFixtures::Find("im_dxt5.dds")));
}

// ---------------------------------------------------------------------------------------------
// Cube maps and stored levels, built byte by byte.

std::vector<uint8_t> DdsHeader(uint32_t width, uint32_t height, uint32_t levels, uint32_t caps2)
{
    // Builds the signature and the 124-byte header, 128 bytes together, for uncompressed 32-bit
    // pixels. The caller appends the pixel data. Tests also patch single bytes by offset, so the
    // order and size of the fields must stay as they are.
    std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
    ByteOrder::Put32(out, 124);
    ByteOrder::Put32(out, 0x1007 | 0x20000); // caps, height, width, pixel format, mip count
    ByteOrder::Put32(out, height);
    ByteOrder::Put32(out, width);
    ByteOrder::Put32(out, width * 4);
    ByteOrder::Put32(out, 0);
    ByteOrder::Put32(out, levels);
    // Eleven reserved words, which bring the pixel format block to offset 76.
    out.insert(out.end(), 44, 0);
    ByteOrder::Put32(out, 32);
    ByteOrder::Put32(out, 0x41); // RGB with alpha
    ByteOrder::Put32(out, 0);
    ByteOrder::Put32(out, 32);
    for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
        ByteOrder::Put32(out, mask);
    // Complex, texture and mipmap flags. They are set even for a single level; the level count
    // above says how many there are.
    ByteOrder::Put32(out, 0x401008);
    ByteOrder::Put32(out, caps2);
    out.insert(out.end(), 12, 0);
    return out;
}

// Gives each face and level used here its own colour: red rises by 40 per face, green by 17 per
// level and alpha falls by 10 per level. Face 2, level 1 is alpha 245, red 80, green 17, blue 99.
// A surface read from the wrong place therefore shows at once.
uint32_t FaceLevelColor(uint32_t face, uint32_t level)
{
    return Image32::Argb(255 - 10 * level, 40 * face, 17 * level, 99);
}

// faceBits holds the face flags of the DDS header, 0x400 for face 0 up to 0x8000 for face 5;
// 0xFC00 is all six. The flag 0x200 marks the file as a cube map.
std::vector<uint8_t> CubeFile(uint32_t faceBits)
{
    std::vector<uint8_t> out = DdsHeader(4, 4, 3, 0x200 | faceBits);
    for (uint32_t face = 0; face < 6; ++face) {
        // A face that isn't flagged has no data in the file either, so the header and the data
        // stay consistent.
        if (!(faceBits & (0x400u << face)))
            continue;
        // A face is stored with all its levels before the next face starts: 16 + 4 + 1 = 21
        // pixels, or 84 bytes, per face.
        for (uint32_t level = 0, side = 4; level < 3; ++level, side /= 2)
            for (uint32_t i = 0; i < side * side; ++i)
                ByteOrder::Put32(out, FaceLevelColor(face, level));
    }
    return out;
}

TEST(ImageCodecReaders, CubeMapGivesSixFacesWithTheirLevels)
{
    const std::vector<uint8_t> bytes = CubeFile(0xFC00);
    ImageInfo info;
    ASSERT_EQ(ImageCodec::GetInfo(bytes.data(), bytes.size(), info), D3D_OK);
    EXPECT_EQ(info.ResourceType, ImageResourceType::CubeTexture);
    EXPECT_EQ(info.MipLevels, 3u);

    ImageSet set;
    ASSERT_EQ(ImageCodec::DecodeAll(bytes.data(), bytes.size(), set), D3D_OK);
    ASSERT_EQ(set.Faces, 6u);
    ASSERT_EQ(set.Levels, 3u);
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < 3; ++level) {
            // A whole surface is compared with a flat picture of its own colour, so both a wrong
            // offset and a wrong size are caught.
            const Image32& s = set.Surface(face, level);
            EXPECT_EQ(s.Width(), 4u >> level);
            EXPECT_EQ(s, Image32(4u >> level, 4u >> level, FaceLevelColor(face, level)))
                << "face " << face << " level " << level;
        }

    Image32 first;
    // The plain Decode returns one picture: face 0 at level 0.
    ASSERT_EQ(DecodeBytes(bytes, first), D3D_OK);
    EXPECT_EQ(first, Image32(4, 4, FaceLevelColor(0, 0)));
}

TEST(ImageCodecReaders, CubeMapWithoutAllFacesIsRefused)
{
    // 0x2000 is 0x400 << 3, so face 3 is left out of both the flags and the data. The file is
    // complete for the five faces it claims, and is still refused.
    const std::vector<uint8_t> bytes = CubeFile(0xFC00 & ~0x2000u); // no -y face
    ImageSet set;
    EXPECT_EQ(ImageCodec::DecodeAll(bytes.data(), bytes.size(), set), D3DXERR_INVALIDDATA);
}

// ---------------------------------------------------------------------------------------------
// Run-length details that the outside judge does not read as the formats define them.

std::vector<uint8_t> RleBitmap(int32_t width, int32_t height, uint16_t bits, const std::vector<uint32_t>& palette,
                               const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out = {'B', 'M'};
    // File header (14), information header (40), then four bytes per palette entry; the run-length
    // data follows directly.
    const uint32_t offset = 54 + static_cast<uint32_t>(palette.size()) * 4;
    ByteOrder::Put32(out, offset + static_cast<uint32_t>(data.size()));
    ByteOrder::Put32(out, 0);
    ByteOrder::Put32(out, offset);
    ByteOrder::Put32(out, 40);
    ByteOrder::Put32(out, static_cast<uint32_t>(width));
    ByteOrder::Put32(out, static_cast<uint32_t>(height));
    ByteOrder::Put16(out, 1);
    ByteOrder::Put16(out, bits);
    // Compression 1 is RLE8 and 2 is RLE4, so bits has to be 8 or 4.
    ByteOrder::Put32(out, bits == 8 ? 1 : 2);
    ByteOrder::Put32(out, static_cast<uint32_t>(data.size()));
    ByteOrder::Put32(out, 0);
    ByteOrder::Put32(out, 0);
    ByteOrder::Put32(out, static_cast<uint32_t>(palette.size()));
    ByteOrder::Put32(out, 0);
    // Written low byte first, the word becomes blue, green, red and a zero, the order of a bitmap
    // palette. Alpha is masked off because that fourth byte is reserved.
    for (uint32_t c : palette)
        ByteOrder::Put32(out, c & 0xFFFFFF);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(ImageCodecReaders, BitmapRunLengthMovesEmptyRowsAndOddLiterals)
{
    const uint32_t a = 0xFF102030u, b = 0xFF405060u, c = 0xFF708090u;
    // Rows are stored bottom-up: move to (1, 1), two pixels, end of line, an empty row, a literal
    // run of three (padded), end of bitmap.
    const std::vector<uint8_t> rle8 = {0, 2, 1, 1, 2, 1, 0, 0, 0, 0, 0, 3, 2, 2, 2, 0, 0, 1};
    const std::vector<uint8_t> bytes = RleBitmap(4, 4, 8, {a, b, c}, rle8);
    Image32 image;
    ASSERT_EQ(DecodeBytes(bytes, image), D3D_OK);
    // Given top row first, so it reads upside down against the data. The move leads to column 1 of
    // the second row from the bottom, where two pixels of b go. The two line ends then pass over
    // the third row, and the literal run lands in the top one. Pixels that the data skips take
    // palette entry 0, here a.
    const uint32_t expected[4][4] = {{c, c, c, a}, {a, a, a, a}, {a, b, b, a}, {a, a, a, a}};
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(image.At(x, y), expected[y][x]) << x << ", " << y;

    // RLE4: a literal run of five nibbles takes three bytes and one byte of padding.
    std::vector<uint32_t> palette;
    // Six greys from 0x000000 to 0x555555, so each index gives a colour of its own.
    for (uint32_t i = 0; i < 6; ++i)
        palette.push_back(0xFF000000u | (i * 0x111111u));
    const std::vector<uint8_t> rle4 = {0, 5, 0x12, 0x34, 0x50, 0, 2, 0x55, 0, 1};
    ASSERT_EQ(DecodeBytes(RleBitmap(7, 1, 4, palette, rle4), image), D3D_OK);
    // The literal nibbles 1 to 5 come from 0x12, 0x34 and the high half of 0x50. The run 2, 0x55
    // then adds two pixels of index 5 to fill the row of seven.
    const uint32_t indices[7] = {1, 2, 3, 4, 5, 5, 5};
    for (uint32_t x = 0; x < 7; ++x)
        EXPECT_EQ(image.At(x, 0), palette[indices[x]]) << x;
}

TEST(ImageCodecReaders, TgaRunsMayCrossRowEnds)
{
    // 3 x 2, top-down, 24 bits: a run of four pixels covers row 0 and the start of row 1.
    std::vector<uint8_t> bytes = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0x20};
    // 0x83 is a run of (0x83 & 0x7F) + 1 = 4 pixels, 0x01 a raw packet of two. Pixels are stored
    // blue, green, red, so 10, 20, 30 becomes 0xFF1E140A.
    const uint8_t packets[] = {0x83, 10, 20, 30, 0x01, 40, 50, 60, 70, 80, 90};
    bytes.insert(bytes.end(), packets, packets + sizeof packets);
    Image32 image;
    ASSERT_EQ(DecodeBytes(bytes, image), D3D_OK);
    const uint32_t run = 0xFF1E140Au, d = 0xFF3C3228u, e = 0xFF5A5046u;
    // The run fills row 0 and the first pixel of row 1; the two raw pixels finish that row.
    EXPECT_EQ(image, [&] {
        Image32 expected(3, 2, run);
        expected.At(1, 1) = d;
        expected.At(2, 1) = e;
        return expected;
    }());
}

// ---------------------------------------------------------------------------------------------
// Colour key.

TEST(ImageCodecColorKey, PixelsEqualToTheKeyBecomeTransparentBlack)
{
    // Opaque noise, because the default encoders used below don't keep alpha, and the decoded
    // picture has to equal the source.
    Image32 source = Noise(9, 5, 3, true);
    const uint32_t magenta = 0xFFFF00FFu;
    source.At(0, 0) = source.At(8, 4) = source.At(3, 2) = magenta;
    source.At(4, 2) = 0xFFFE00FFu; // near but not equal
    // Both formats are lossless. With a lossy one the key colour wouldn't come back exactly and an
    // exact match would miss it.
    for (ImageFileFormat kind : {ImageFileFormat::Bmp, ImageFileFormat::Png}) {
        SCOPED_TRACE(static_cast<int>(kind));
        std::vector<uint8_t> bytes;
        ASSERT_EQ(ImageCodec::Encode(source, kind, bytes), D3D_OK);
        Image32 keyed;
        ImageDecodeOptions options;
        options.ColorKey = magenta;
        ASSERT_EQ(DecodeBytes(bytes, keyed, options), D3D_OK);
        Image32 expected = source;
        expected.At(0, 0) = expected.At(8, 4) = expected.At(3, 2) = 0;
        EXPECT_EQ(keyed, expected);
        EXPECT_TRUE(keyed.HasTransparency());

        // The same bytes without a key give the source back, so the transparency above comes from
        // the key and not from the file.
        Image32 plain;
        ASSERT_EQ(DecodeBytes(bytes, plain), D3D_OK);
        EXPECT_EQ(plain, source);
        EXPECT_FALSE(plain.HasTransparency());
    }
}

TEST(ImageCodecColorKey, KeyComparesAlphaToo)
{
    Image32 source(3, 1, 0xFFFF00FFu);
    source.At(1, 0) = 0x80FF00FFu; // magenta, half transparent: not the opaque key
    std::vector<uint8_t> bytes;
    ImageEncodeOptions png;
    // Without this option the PNG would be written without alpha. The middle pixel would then read
    // as opaque magenta and match the key.
    png.PngAlpha = true;
    ASSERT_EQ(ImageCodec::Encode(source, ImageFileFormat::Png, bytes, png), D3D_OK);
    Image32 keyed;
    ImageDecodeOptions options;
    options.ColorKey = 0xFFFF00FFu;
    ASSERT_EQ(DecodeBytes(bytes, keyed, options), D3D_OK);
    EXPECT_EQ(keyed.At(0, 0), 0u);
    EXPECT_EQ(keyed.At(1, 0), 0x80FF00FFu);
    EXPECT_EQ(keyed.At(2, 0), 0u);
}

TEST(ImageCodecColorKey, AppliesToEveryStoredSurface)
{
    const std::vector<uint8_t> bytes = CubeFile(0xFC00);
    ImageSet set;
    ImageDecodeOptions options;
    // The colour of one surface alone, face 2 at level 1. The key has to reach a surface beyond
    // the first and leave the level above it as it was.
    options.ColorKey = FaceLevelColor(2, 1);
    ASSERT_EQ(ImageCodec::DecodeAll(bytes.data(), bytes.size(), set, options), D3D_OK);
    EXPECT_EQ(set.Surface(2, 1), Image32(2, 2, 0));
    EXPECT_EQ(set.Surface(2, 0), Image32(4, 4, FaceLevelColor(2, 0)));
}

TEST(ImageCodecColorKey, SizedLoadKeysBeforeScaling)
{
    Image32 source(4, 2, 0xFFFF00FFu);
    source.At(0, 0) = source.At(0, 1) = 0xFF00FF00u; // a green left column, the rest magenta
    std::vector<uint8_t> bytes;
    ASSERT_EQ(ImageCodec::Encode(source, ImageFileFormat::Bmp, bytes), D3D_OK);
    ImageDecodeOptions options;
    options.ColorKey = 0xFFFF00FFu;
    Image32 half;
    ImageInfo info;
    // A height of 0 keeps the file's own, so 4 x 2 becomes 2 x 2 and each result pixel averages
    // two neighbours in a row.
    ASSERT_EQ(ImageCodec::DecodeScaled(bytes.data(), bytes.size(), 2, 0, ImageFilter::Box, half, options, &info),
              D3D_OK);
    EXPECT_EQ(info.Width, 4u); // the file's own size
    // Green averaged with transparent black, never with magenta.
    EXPECT_EQ(half, [] {
        // Left column: green 0xFF00FF00 and a keyed pixel 0 average to 127.5 in alpha and green,
        // rounded to 0x80. Scaling before keying would have mixed in red and blue, and the blend
        // would no longer have equalled the key.
        Image32 expected(2, 2, 0);
        expected.At(0, 0) = expected.At(0, 1) = 0x80008000u;
        return expected;
    }());
    Image32 same;
    // With 0 for both sides and no key, the picture comes back unscaled.
    ASSERT_EQ(ImageCodec::DecodeScaled(bytes.data(), bytes.size(), 0, 0, ImageFilter::Point, same), D3D_OK);
    EXPECT_EQ(same, source);
    ImageDecodeOptions small;
    // The limit holds for the requested size too: the file is only 4 x 2, but a width of 65
    // exceeds 64.
    small.Limits.MaxSide = 64;
    EXPECT_EQ(ImageCodec::DecodeScaled(bytes.data(), bytes.size(), 65, 1, ImageFilter::Point, same, small),
              E_OUTOFMEMORY);
}

TEST(Image32, FlipKeyAndOpacity)
{
    // One row, an even count, and an odd count whose middle row has to stay in place.
    for (uint32_t height : {1u, 2u, 5u}) {
        Image32 image(3, height);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < 3; ++x)
                image.At(x, y) = y * 16 + x;
        image.FlipVertical();
        for (uint32_t y = 0; y < height; ++y)
            EXPECT_EQ(image.At(2, y), (height - 1 - y) * 16 + 2);
    }
    Image32 image(2, 2, 0xFF123456u);
    EXPECT_FALSE(image.HasTransparency());
    // ReplaceColor returns how many pixels it changed and, without a second colour, writes
    // transparent black.
    EXPECT_EQ(image.ReplaceColor(0xFF123456u), 4u);
    EXPECT_TRUE(image.HasTransparency());
    // Only alpha changes: the pixels, now 0, become opaque black and don't get their old colour
    // back.
    image.MakeOpaque();
    EXPECT_EQ(image, Image32(2, 2, 0xFF000000u));
    // If one side is 0 the other is set to 0 as well, so an empty picture doesn't keep a height of
    // 7.
    EXPECT_TRUE(Image32(0, 7).IsEmpty());
    EXPECT_EQ(Image32(0, 7).Height(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Writers, judged by PIL.

TEST(ImageCodecWriters, BitmapHeaderCountsPaddedRows)
{
    // A width of 13 is chosen because 39 bytes isn't a multiple of 4, so a size computed without
    // padding would differ.
    const Image32 image = Noise(13, 7, 1, true);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(ImageCodec::Encode(image, ImageFileFormat::Bmp, bytes), D3D_OK);
    const uint32_t stride = 40; // 13 x 3 = 39 bytes, padded to 40
    ASSERT_EQ(bytes.size(), 54u + stride * 7);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(ByteOrder::U32(&bytes[2]), 54u + stride * 7); // file size
    EXPECT_EQ(ByteOrder::U32(&bytes[10]), 54u);             // pixel offset
    EXPECT_EQ(ByteOrder::U32(&bytes[14]), 40u);             // header size
    // A positive height means that rows are stored from the bottom up; a negative one would mean
    // top-down.
    EXPECT_EQ(ByteOrder::I32(&bytes[22]), 7);               // bottom-up
    EXPECT_EQ(ByteOrder::U16(&bytes[28]), 24u);
    EXPECT_EQ(ByteOrder::U32(&bytes[30]), 0u);         // uncompressed
    EXPECT_EQ(ByteOrder::U32(&bytes[34]), stride * 7); // image size: padded rows
    // The first stored row is the bottom row.
    const uint32_t bottomLeft = image.At(0, 6);
    // Pixels are stored blue, green, red, so red is two bytes after blue.
    EXPECT_EQ(bytes[54], Image32::BlueOf(bottomLeft));
    EXPECT_EQ(bytes[56], Image32::RedOf(bottomLeft));
}

TEST(ImageCodecWriters, PilReadsOurFilesAsWritten)
{
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "/usr/bin/python3 with PIL is not available";
    // Made after the skip check, so a run without PIL leaves no folder behind.
    const std::filesystem::path folder = PictureFiles::MakeScratchFolder("picture-writers");
    struct Case
    {
        std::string file;
        Image32 source;
        ImageFileFormat kind;
        ImageEncodeOptions options;
        bool opaqueForPil; // PIL reads the file without alpha
    };
    std::vector<Case> cases;
    // At three bytes per pixel, widths 1, 13, 4 and 2 need 1, 1, 0 and 2 bytes of row padding; 1 x
    // 1 is also the smallest picture.
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {13, 7}, {4, 3}, {2, 9}};
    uint32_t seed = 10;
    for (auto [w, h] : sizes) {
        const std::string tag = std::to_string(w) + "x" + std::to_string(h);
        ImageEncodeOptions bmp32, pngAlpha;
        bmp32.BmpBits = 32;
        pngAlpha.PngAlpha = true;
        // The noise has varying alpha on purpose. The first three kinds have to read back opaque,
        // while the PNG written with PngAlpha must keep each alpha value.
        cases.push_back({"b24_" + tag + ".bmp", Noise(w, h, ++seed, false), ImageFileFormat::Bmp, {}, true});
        cases.push_back({"b32_" + tag + ".bmp", Noise(w, h, ++seed, false), ImageFileFormat::Bmp, bmp32, true});
        cases.push_back({"rgb_" + tag + ".png", Noise(w, h, ++seed, false), ImageFileFormat::Png, {}, true});
        cases.push_back({"rgba_" + tag + ".png", Noise(w, h, ++seed, false), ImageFileFormat::Png, pngAlpha, false});
    }
    // The script grows by one line per file and runs once for all of them, so Python starts a
    // single time. It writes PIL's pixels next to each picture as a .rgba file.
    std::string program = "from PIL import Image\n";
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        ASSERT_EQ(ImageCodec::Encode(c.source, c.kind, bytes, c.options), D3D_OK) << c.file;
        PictureFiles::WriteBytes(folder / c.file, bytes);
        program += "open('" + c.file + ".rgba', 'wb').write(Image.open('" + c.file + "').convert('RGBA').tobytes())\n";
    }
    // The script opens its files by bare name, so it is run in the scratch folder.
    const JudgeRun run = OutsideJudge::Run(program, {}, folder);
    ASSERT_TRUE(run.Ok()) << run.errors;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Image32 expected = c.source;
        // The expectation is the source with alpha set to 255; the colours themselves still have
        // to match exactly.
        if (c.opaqueForPil)
            expected.MakeOpaque();
        const Image32 pil = PictureFiles::FromRgba(PictureFiles::ReadBytes(folder / (c.file + ".rgba")),
                                                   c.source.Width(), c.source.Height());
        EXPECT_EQ(pil, expected) << PictureFiles::FirstDifference(pil, expected, 0);

        // And we read our own files back: 32-bit bitmaps without bit fields are opaque by definition.
        Image32 ours;
        ASSERT_EQ(DecodeBytes(PictureFiles::ReadBytes(folder / c.file), ours), D3D_OK);
        EXPECT_EQ(ours, expected);
    }
    // An ASSERT that fails earlier returns before this line, so the files then remain in the
    // folder.
    std::filesystem::remove_all(folder);
}

TEST(ImageCodecWriters, JpegIsCloseToTheSourceAndPilAgreesWithUs)
{
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "/usr/bin/python3 with PIL is not available";
    const std::filesystem::path folder = PictureFiles::MakeScratchFolder("picture-jpeg");
    // A smooth picture keeps JPEG losses small, so a tight bound against the source makes sense.
    const Image32 source = Smooth(64, 40);
    ImageEncodeOptions options;
    options.JpegQuality = 95;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(ImageCodec::Encode(source, ImageFileFormat::Jpg, bytes, options), D3D_OK);
    PictureFiles::WriteBytes(folder / "ours.jpg", bytes);
    // The Python assertions make the script fail if PIL sees another file type or mode, which then
    // shows up in run.Ok().
    const JudgeRun run =
        OutsideJudge::Run("from PIL import Image\n"
                          "im = Image.open('ours.jpg'); assert im.format == 'JPEG' and im.mode == 'RGB'\n"
                          "open('ours.rgba', 'wb').write(im.convert('RGBA').tobytes())\n",
                          {}, folder);
    ASSERT_TRUE(run.Ok()) << run.errors;
    const Image32 pil = PictureFiles::FromRgba(PictureFiles::ReadBytes(folder / "ours.rgba"), 64, 40);
    Image32 ours;
    ASSERT_EQ(DecodeBytes(bytes, ours), D3D_OK);
    // Two decoders may round differently by one step. The bound against the source is wider, since
    // it also covers what encoding at quality 95 loses.
    EXPECT_LE(PictureFiles::MaxDifference(ours, pil), 1);
    EXPECT_LE(PictureFiles::MaxDifference(ours, source), 12);
    std::filesystem::remove_all(folder);
}

TEST(ImageCodecWriters, SaveFileWritesTheEncodedBytes)
{
    const std::filesystem::path folder = PictureFiles::MakeScratchFolder("picture-save");
    const Image32 image = Noise(5, 4, 77, true);
    const std::string path = (folder / "shot.bmp").string();
    ASSERT_EQ(ImageCodec::SaveFile(path, image, ImageFileFormat::Bmp), D3D_OK);
    std::vector<uint8_t> expected;
    // Encoding the same picture again must give the same bytes, so the encoder's output may not
    // vary between calls.
    ASSERT_EQ(ImageCodec::Encode(image, ImageFileFormat::Bmp, expected), D3D_OK);
    EXPECT_EQ(PictureFiles::ReadBytes(path), expected);

    // The parent folder isn't created on demand. Below, an empty picture and a format without a
    // writer are refused as invalid calls, even though the path itself is usable.
    EXPECT_TRUE(GfxFailed(ImageCodec::SaveFile((folder / "missing" / "x.bmp").string(), image, ImageFileFormat::Bmp)));
    EXPECT_EQ(ImageCodec::SaveFile(path, Image32(), ImageFileFormat::Bmp), D3DERR_INVALIDCALL);
    EXPECT_EQ(ImageCodec::SaveFile(path, image, ImageFileFormat::Tga), D3DERR_INVALIDCALL);
    std::filesystem::remove_all(folder);
}

TEST(ImageCodecWriters, AFailedSaveKeepsTheOldPicture)
{
    const std::filesystem::path folder = PictureFiles::MakeScratchFolder("picture-safe-save");
    const Image32 image = Noise(5, 4, 78, true);
    const std::filesystem::path path = folder / "shot.png";
    // The helper gets the save as a callback that returns true on success, so it can run it
    // several times against the same path.
    CheckFailedSavesKeepTheOldFile(path, [&] {
        std::string error;
        return ImageCodec::SaveFile(path.string(), image, ImageFileFormat::Png, {}, &error) == D3D_OK;
    });
    // After the helper returns, the file must hold the complete new picture, not a remnant of one
    // of the failed tries.
    std::vector<uint8_t> expected;
    ASSERT_EQ(ImageCodec::Encode(image, ImageFileFormat::Png, expected), D3D_OK);
    EXPECT_EQ(PictureFiles::ReadBytes(path.string()), expected);
    std::filesystem::remove_all(folder);
}

// ---------------------------------------------------------------------------------------------
// Broken files.

TEST(ImageCodecBroken, TruncatedFilesFailAndLeaveTheOutputAlone)
{
    REQUIRE_FIXTURES();
    // At least two files per format family, with interlaced, progressive and run-length variants,
    // since these take different paths through the readers.
    const char* files[] = {"rgba.png",         "interlaced.png",   "baseline.jpg", "progressive.jpg", "bmp24.bmp",
                           "bmp8.bmp",         "imrle8.bmp",       "im_argb.bmp",  "packed.dib",      "tga24_bl.tga",
                           "tga32_bl_rle.tga", "tga_cmap_rle.tga", "pil_rgba.dds", "im_dxt5.dds",     "rand_dxt1.dds"};
    for (const char* file : files) {
        if (!PictureFixtures::Find(file))
            continue;
        const std::vector<uint8_t> whole = PictureFixtures::Bytes(file);
        const size_t size = whole.size();
        // The fixed cuts end inside the signature or headers, the last two usually inside the
        // data. The final one drops an eighth: a 4000-byte file is cut to 3500.
        for (size_t cut : {size_t(0), size_t(1), size_t(7), size_t(20), size / 2, size - size / 8}) {
            SCOPED_TRACE(std::string(file) + " cut to " + std::to_string(cut));
            const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
            // The output starts with recognisable pixels. A reader that stored a partial picture
            // before failing would change them.
            Image32 image(2, 2, 0x12345678u);
            std::string error;
            EXPECT_EQ(ImageCodec::Decode(part.data(), part.size(), image, {}, nullptr, &error), D3DXERR_INVALIDDATA);
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(image, Image32(2, 2, 0x12345678u));
            // For DecodeAll any failure code will do, while Decode above has to give
            // D3DXERR_INVALIDDATA.
            ImageSet set;
            EXPECT_TRUE(GfxFailed(ImageCodec::DecodeAll(part.data(), part.size(), set)));
        }
    }
}

TEST(ImageCodecBroken, RandomDamageNeverCrashes)
{
    REQUIRE_FIXTURES();
    std::mt19937 random(99);
    ImageDecodeOptions options;
    // About a million pixels. Damaged size fields can ask for huge pictures, and this keeps the
    // many rounds quick and small.
    options.Limits.MaxPixels = 1u << 20;
    for (const PictureFixtures::Entry& e : PictureFixtures::Entries()) {
        const std::vector<uint8_t> whole = PictureFixtures::Bytes(e.file);
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> bytes = whole;
            // One to four bytes are overwritten per round, always starting from a fresh copy, so
            // damage doesn't pile up over the 60 rounds.
            const int hits = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < hits; ++i) {
                // Most damage goes to the headers, where it matters most.
                const size_t at =
                    random() % 2 ? random() % std::min<size_t>(bytes.size(), 160) : random() % bytes.size();
                bytes[at] = static_cast<uint8_t>(random());
            }
            Image32 image;
            ImageInfo info;
            const GfxResult r = ImageCodec::Decode(bytes.data(), bytes.size(), image, options, &info);
            // Damage may hit something harmless, so success is accepted. The picture then has to
            // be non-empty and within the caller's limit; its pixels aren't compared.
            if (GfxSucceeded(r)) {
                EXPECT_FALSE(image.IsEmpty()) << e.file;
                EXPECT_LE(image.PixelCount(), options.Limits.MaxPixels) << e.file;
            } else {
                EXPECT_TRUE(r == D3DXERR_INVALIDDATA || r == E_OUTOFMEMORY) << e.file;
            }
            ImageSet set;
            // The results are ignored here: these two calls just have to return, whatever the
            // bytes say.
            ImageCodec::DecodeAll(bytes.data(), bytes.size(), set, options);
            ImageCodec::GetInfo(bytes.data(), bytes.size(), info);
        }
    }
}

// A 54-byte header with sizes that may be absurd; the file size and image size fields stay 0. The
// palette follows when colors is given, and each case appends its own pixel data.
std::vector<uint8_t> BitmapHeader(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                                  uint32_t colors = 0)
{
    std::vector<uint8_t> out = {'B', 'M'};
    ByteOrder::Put32(out, 0);
    ByteOrder::Put32(out, 0);
    ByteOrder::Put32(out, 54 + colors * 4);
    ByteOrder::Put32(out, 40);
    ByteOrder::Put32(out, static_cast<uint32_t>(width));
    ByteOrder::Put32(out, static_cast<uint32_t>(height));
    ByteOrder::Put16(out, 1);
    ByteOrder::Put16(out, bits);
    ByteOrder::Put32(out, compression);
    ByteOrder::Put32(out, 0);
    ByteOrder::Put32(out, 0);
    ByteOrder::Put32(out, 0);
    ByteOrder::Put32(out, colors);
    ByteOrder::Put32(out, 0);
    // Palette bytes are all 0x40. Their number matches the count in the header, and a test that
    // wants a short palette cuts it afterwards.
    out.insert(out.end(), colors * 4, 0x40);
    return out;
}

// Eighteen bytes: no identification text and no colour map. The last byte, 0x20, says that rows
// run from the top down.
std::vector<uint8_t> TgaHeader(uint16_t width, uint16_t height, uint8_t type, uint8_t depth)
{
    std::vector<uint8_t> out = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ByteOrder::Put16(out, width);
    ByteOrder::Put16(out, height);
    out.push_back(depth);
    out.push_back(0x20);
    return out;
}

// The CRC-32 that PNG uses, one bit at a time. The term 0u - (crc & 1) is all ones when the low
// bit is set and 0 otherwise, so the polynomial is applied without a branch.
uint32_t Crc32(const uint8_t* p, size_t n)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// PNG stores its numbers high byte first, so the little-endian ByteOrder::Put32 can't be used for
// them.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// A PNG signature, a valid header chunk for an RGBA picture of that size and a tiny data chunk.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The chunk vector starts with the type because the checksum covers type and data but not the
    // length field. Both checksums are valid, so a refusal must come from the size and not from a
    // mismatch.
    std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
    PutBigEndian(chunk, width);
    PutBigEndian(chunk, height);
    // Eight bits per channel, colour type 6 (RGBA), then the standard compression and filter
    // methods and no interlacing. With the two sizes that is the 13 bytes announced below.
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
    PutBigEndian(out, 13);
    out.insert(out.end(), chunk.begin(), chunk.end());
    PutBigEndian(out, Crc32(chunk.data(), chunk.size()));
    // Two data bytes, which are just a zlib stream header and hold no pixels.
    chunk = {'I', 'D', 'A', 'T', 0x78, 0x9C};
    PutBigEndian(out, 2);
    out.insert(out.end(), chunk.begin(), chunk.end());
    PutBigEndian(out, Crc32(chunk.data(), chunk.size()));
    return out;
}

// Patches the size in the first frame header (SOF0..SOF2) of a JPEG.
std::vector<uint8_t> JpegWithSize(std::vector<uint8_t> bytes, uint16_t width, uint16_t height)
{
    // Starts after the two-byte start marker. From the marker at i come two length bytes and the
    // precision, so height is at i + 5 and width at i + 7, high byte first. The vector is taken by
    // value, so the caller's fixture stays as it was.
    for (size_t i = 2; i + 9 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC1 || bytes[i + 1] == 0xC2)) {
            bytes[i + 5] = static_cast<uint8_t>(height >> 8);
            bytes[i + 6] = static_cast<uint8_t>(height);
            bytes[i + 7] = static_cast<uint8_t>(width >> 8);
            bytes[i + 8] = static_cast<uint8_t>(width);
            break;
        }
    return bytes;
}

TEST(ImageCodecBroken, HostileHeadersAreRefusedBeforeTakingMemory)
{
    // The expected code tells two refusals apart: E_OUTOFMEMORY for a picture beyond the limits,
    // D3DXERR_INVALIDDATA for a file that contradicts itself or is too short.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        GfxResult expected;
    };
    std::vector<Case> cases;
    auto bmp = BitmapHeader(100000, 100000, 24, 0);
    bmp.resize(bmp.size() + 64);
    cases.push_back({"bitmap beyond the side limit", bmp, E_OUTOFMEMORY});
    // 4000 x 4000 x 4 is 64 million bytes, of which the file has 64. The size is within the
    // limits, so the missing data has to be what refuses it.
    bmp = BitmapHeader(4000, 4000, 32, 0);
    bmp.resize(bmp.size() + 64);
    cases.push_back({"bitmap larger than its data", bmp, D3DXERR_INVALIDDATA});
    // A negative height means top-down rows, but INT32_MIN has no positive counterpart in 32 bits,
    // so simply negating it would overflow.
    bmp = BitmapHeader(1, INT32_MIN, 24, 0);
    bmp.resize(bmp.size() + 64);
    cases.push_back({"bitmap with the most negative height", bmp, D3DXERR_INVALIDDATA});
    bmp = BitmapHeader(4, 4, 7, 0);
    bmp.resize(bmp.size() + 64);
    cases.push_back({"bitmap with 7 bits per pixel", bmp, D3DXERR_INVALIDDATA});
    bmp = BitmapHeader(4, 4, 24, 1);
    bmp.resize(bmp.size() + 64);
    cases.push_back({"RLE8 bitmap with 24 bits", bmp, D3DXERR_INVALIDDATA});
    bmp = BitmapHeader(4, 4, 24, 4);
    bmp.resize(bmp.size() + 64);
    cases.push_back({"bitmap holding a JPEG", bmp, D3DXERR_INVALIDDATA});
    // 256 entries need 1024 bytes, of which 924 are left.
    bmp = BitmapHeader(4, 4, 8, 0, 256);
    bmp.resize(bmp.size() - 100);
    cases.push_back({"bitmap palette cut short", bmp, D3DXERR_INVALIDDATA});
    // Run-length data may leave out pixels, so a short file proves nothing here. The 256 million
    // pixels have to be caught by the pixel limit instead.
    bmp = BitmapHeader(16000, 16000, 8, 1, 2);
    bmp.insert(bmp.end(), {0, 1}); // run-length data: end of bitmap at once
    cases.push_back({"RLE bitmap beyond the pixel budget", bmp, E_OUTOFMEMORY});

    // Each 0xFF is a run header for 128 pixels followed by four bytes of colour. A hundred bytes
    // thus give 20 * 128 = 2560 pixels of the million claimed.
    auto tga = TgaHeader(1000, 1000, 10, 32);
    tga.resize(tga.size() + 100, 0xFF);
    cases.push_back({"run-length TGA larger than its data", tga, D3DXERR_INVALIDDATA});
    // 60000 x 60000 x 3 is 10.8 billion bytes, more than 32 bits can hold, so the comparison with
    // the file size needs wider arithmetic. The expected code shows that missing data is reported
    // here in preference to the size limit.
    tga = TgaHeader(60000, 60000, 2, 24);
    tga.resize(tga.size() + 100);
    cases.push_back({"TGA larger than its data", tga, D3DXERR_INVALIDDATA});
    tga = TgaHeader(4, 4, 1, 8); // colour-mapped without a colour map
    tga.resize(tga.size() + 16);
    cases.push_back({"colour-mapped TGA without a map", tga, D3DXERR_INVALIDDATA});

    cases.push_back({"PNG too large", PngHeaderOnly(20000, 20000), E_OUTOFMEMORY});
    // 8000 x 8000 is accepted as a size, but two bytes of compressed data can't expand to 256
    // million bytes.
    cases.push_back({"PNG larger than its data could hold", PngHeaderOnly(8000, 8000), D3DXERR_INVALIDDATA});

    // The largest sides a header can state. Their product, and even width * 4, doesn't fit in 32
    // bits.
    std::vector<uint8_t> dds = DdsHeader(0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0);
    dds.resize(dds.size() + 64);
    cases.push_back({"DDS of the largest size", dds, E_OUTOFMEMORY});
    dds = DdsHeader(4, 4, 0xFFFFFFFFu, 0);
    // 4 x 4 x 4 = 64 bytes, exactly level 0, so the first missing byte belongs to level 1.
    dds.resize(dds.size() + 64); // level 0 only
    cases.push_back({"DDS claiming more levels than it holds", dds, D3DXERR_INVALIDDATA});
    dds = DdsHeader(4, 4, 1, 0x200000);
    // The flags start at offset 8, so bit 0x80 of byte 10 is 0x800000. The depth field is at
    // offset 24, and the 4096 extra bytes are more than four slices need, so the refusal is about
    // the kind of texture.
    dds[10] |= 0x80; // depth flag
    dds[4 + 20] = 4; // four slices
    dds.resize(dds.size() + 4096);
    cases.push_back({"DDS volume texture", dds, D3DXERR_INVALIDDATA});
    dds = DdsHeader(4, 4, 1, 0);
    // Offset 80 holds the pixel format flags. Writing 4 replaces the RGB and alpha flags by the
    // one that says a code follows at offset 84.
    dds[4 + 76] = 4; // four-character code...
    std::memcpy(&dds[4 + 80], "ATI2", 4);
    dds.resize(dds.size() + 64);
    cases.push_back({"DDS of an unknown code", dds, D3DXERR_INVALIDDATA});

    cases.push_back({"empty", {}, D3DXERR_INVALIDDATA});
    cases.push_back({"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, D3DXERR_INVALIDDATA});

    // Uses a plain condition instead of REQUIRE_FIXTURES, so the cases above still run where PIL
    // is missing.
    if (PictureFixtures::Ready() && PictureFixtures::Find("baseline.jpg")) {
        cases.push_back(
            {"JPEG too large", JpegWithSize(PictureFixtures::Bytes("baseline.jpg"), 60000, 60000), E_OUTOFMEMORY});
        cases.push_back({"JPEG larger than its data could hold",
                         JpegWithSize(PictureFixtures::Bytes("baseline.jpg"), 8000, 8000), D3DXERR_INVALIDDATA});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image32 image;
        std::string error;
        EXPECT_EQ(ImageCodec::Decode(c.bytes.data(), c.bytes.size(), image, {}, nullptr, &error), c.expected) << error;
        // The output was empty before the call and must still be so, also for cases whose header
        // was read successfully.
        EXPECT_TRUE(image.IsEmpty());
    }
    Image32 image;
    EXPECT_EQ(ImageCodec::Decode(nullptr, 0, image), D3DXERR_INVALIDDATA);
}

TEST(ImageCodecBroken, LimitsAreTheCallers)
{
    const Image32 image = Noise(300, 200, 5, true);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(ImageCodec::Encode(image, ImageFileFormat::Png, bytes), D3D_OK);
    ImageDecodeOptions small;
    small.Limits.MaxSide = 256;
    Image32 out;
    EXPECT_EQ(DecodeBytes(bytes, out, small), E_OUTOFMEMORY);
    // Exactly the picture's width, so the side now passes and the pixel limit, one short of 60000,
    // has to refuse it. Both limits are inclusive: the last try with 60000 succeeds.
    small.Limits.MaxSide = 300;
    small.Limits.MaxPixels = 300 * 200 - 1;
    EXPECT_EQ(DecodeBytes(bytes, out, small), E_OUTOFMEMORY);
    small.Limits.MaxPixels = 300 * 200;
    EXPECT_EQ(DecodeBytes(bytes, out, small), D3D_OK);
    EXPECT_EQ(out, image);
}

} // namespace

namespace {

// The fuzzers start from these seeds; each must be a picture we read, or the fuzzers would
// start from nothing. The few hostile files among them are there to be refused, for their reason.
TEST(ImageCodecReaders, EveryFuzzSeedDecodes)
{
    // Keyed by file name without its folder, with the exact error text each one has to give. A
    // listed file that is refused for another reason fails the test.
    const std::map<std::string, std::string> refused = {
        {"text_chunk_1gib.png", "PNG chunk longer than the file"},
        {"ztxt_chunk_1gib.png", "PNG chunk longer than the file"},
        {"itxt_chunk_1gib.png", "PNG chunk longer than the file"},
    };
    const std::filesystem::path corpus = std::filesystem::path(BRELLOW_SOURCE_DIR) / "fuzz" / "corpus";
    int seeds = 0;
    size_t refusedSeeds = 0;
    for (const char* kind : {"image_png", "image_jpeg", "image_bmp", "image_tga", "image_dds"}) {
        // Checked first because iterating over a folder that doesn't exist would throw instead of
        // giving a readable failure.
        ASSERT_TRUE(std::filesystem::is_directory(corpus / kind)) << kind;
        for (const auto& entry : std::filesystem::directory_iterator(corpus / kind)) {
            SCOPED_TRACE(entry.path().string());
            const std::vector<uint8_t> bytes = PictureFiles::ReadBytes(entry.path());
            ImageSet set;
            std::string error;
            const auto hostile = refused.find(entry.path().filename().string());
            if (hostile != refused.end()) {
                // No limits are set here, so these files are refused under the default options, as
                // the other seeds are read under them.
                EXPECT_EQ(ImageCodec::DecodeAll(bytes.data(), bytes.size(), set, {}, &error), D3DXERR_INVALIDDATA);
                EXPECT_EQ(error, hostile->second);
                ++refusedSeeds;
                continue;
            }
            EXPECT_EQ(ImageCodec::DecodeAll(bytes.data(), bytes.size(), set, {}, &error), D3D_OK) << error;
            ++seeds;
        }
    }
    // A lower bound, so that seeds can be added freely while an emptied corpus is noticed.
    EXPECT_GE(seeds, 40);
    // The count has to match exactly, so a listed file that was renamed or removed from the corpus
    // shows up here.
    EXPECT_EQ(refusedSeeds, refused.size());
}

} // namespace
