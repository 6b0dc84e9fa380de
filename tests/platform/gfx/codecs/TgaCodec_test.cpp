/*
 * Builds small TGA files in memory, attaches an extension area and footer to them, and checks how
 * the attributes type in that area changes the decoded alpha and the reported format. Kinds
 * supplies the files without the area, put together from Header, random pixels and RunLength;
 * WithExtension then adds the area. Most expectations are not fixed pictures: the file is decoded
 * once without the area, and that result is adjusted to what the attributes type should give. Only
 * the sample with clear attribute bits is checked against the words in the file itself.
 */
#include "platform/gfx/codecs/TgaCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/platform/gfx/PictureFiles.h"
#include "platform/gfx/ByteOrder.h"
#include "platform/gfx/codecs/ImageCodec.h"

namespace {

constexpr uint16_t kWidth = 9;
constexpr uint16_t kHeight = 5;
constexpr int kNoExtension = -1;

// Writes the 18 header bytes in file order. The colour map flag follows from mapLength, so a map
// is announced exactly when it has entries. In the descriptors used below, 0x20 puts the first row
// at the top and the low four bits give the number of attribute bits, so 0x21 means one and 0x28
// eight.
std::vector<uint8_t> Header(uint8_t type, uint8_t depth, uint8_t descriptor, uint8_t mapBits = 0,
                            uint16_t mapLength = 0)
{
    std::vector<uint8_t> out = {0, static_cast<uint8_t>(mapLength ? 1 : 0), type, 0, 0};
    ByteOrder::Put16(out, mapLength);
    out.push_back(mapBits);
    ByteOrder::Put32(out, 0); // origin
    ByteOrder::Put16(out, kWidth);
    ByteOrder::Put16(out, kHeight);
    out.push_back(depth);
    out.push_back(descriptor);
    return out;
}

// The TGA 2.0 extension area (495 bytes, the attributes type last) and the footer that points at it.
std::vector<uint8_t> WithExtension(std::vector<uint8_t> file, int attributesType)
{
    if (attributesType == kNoExtension)
        return file;
    // Must be taken before the area is appended: it is where the area will begin, and the footer
    // stores it.
    const uint32_t offset = static_cast<uint32_t>(file.size());
    // The area starts with its own size, low byte first: 495 is 0x01EF, so EF 01. The fields left
    // at zero are unset.
    std::vector<uint8_t> area(495, 0);
    area[0] = 495 & 0xFF;
    area[1] = 495 >> 8;
    area[494] = static_cast<uint8_t>(attributesType);
    file.insert(file.end(), area.begin(), area.end());
    ByteOrder::Put32(file, offset);
    ByteOrder::Put32(file, 0); // no developer area
    const char signature[] = "TRUEVISION-XFILE.";
    // 17 characters and the zero make 18 bytes; with the two 4-byte offsets the footer is 26 bytes
    // long, the number BrokenFootersAreIgnored counts back from the end.
    file.insert(file.end(), signature, signature + sizeof signature); // with its terminating zero
    return file;
}

// Run-length packets of the stored pixels: runs of the first pixel of every third group, raw
// packets otherwise; packets end at row ends.
std::vector<uint8_t> RunLength(const std::vector<uint8_t>& pixels, size_t pixelBytes)
{
    // A row of 9 pixels splits into three groups, so each row becomes one run (0x82 and one pixel)
    // and two raw packets (0x02 and three pixels). With 2-byte pixels that is 3 + 7 + 7 = 17
    // bytes. The run repeats its first pixel, so the decoded picture differs from the pixels
    // passed in; the tests therefore compare with a decode of the same file.
    std::vector<uint8_t> out;
    size_t group = 0;
    for (size_t row = 0; row < kHeight; ++row)
        for (size_t x = 0; x < kWidth; ++group) {
            const size_t count = std::min<size_t>(3, kWidth - x);
            const uint8_t* first = &pixels[(row * kWidth + x) * pixelBytes];
            if (group % 3 == 0) {
                out.push_back(static_cast<uint8_t>(0x80 | (count - 1)));
                out.insert(out.end(), first, first + pixelBytes);
            } else {
                out.push_back(static_cast<uint8_t>(count - 1));
                out.insert(out.end(), first, first + count * pixelBytes);
            }
            x += count;
        }
    return out;
}

struct Kind
{
    const char* what;
    std::vector<uint8_t> file; // without extension area
    // Decides whether type 4 divides the colours by alpha in the expected picture.
    bool eightBitAlpha;        // alpha in a byte of its own (else one attribute bit)
    GfxFormat withAlpha;
    GfxFormat withoutAlpha;
};

// The tests pick entries by position: [0] must stay the 16-bit file with clear attribute bits and
// [3] the plain 32-bit one.
std::vector<Kind> Kinds()
{
    // The fixed seed gives the same pictures in every run. The buffers draw from one generator in
    // turn, so adding or moving a call to bytes changes those after it.
    std::mt19937 random(1214);
    auto bytes = [&](size_t n) {
        std::vector<uint8_t> out(n);
        for (uint8_t& b : out)
            b = static_cast<uint8_t>(random());
        return out;
    };
    const size_t pixels = size_t(kWidth) * kHeight;
    // 16-bit words with one attribute bit: as Truevision's own sample, every attribute bit clear.
    std::vector<uint8_t> clear16 = bytes(pixels * 2);
    // Words are stored low byte first, so the odd bytes hold the attribute bit at their top.
    for (size_t i = 1; i < clear16.size(); i += 2)
        clear16[i] &= 0x7F;
    std::vector<uint8_t> mixed16 = bytes(pixels * 2);
    const std::vector<uint8_t> pixels32 = bytes(pixels * 4);
    const std::vector<uint8_t> grey16 = bytes(pixels * 2);
    const std::vector<uint8_t> map32 = bytes(16 * 4);
    std::vector<uint8_t> indices = bytes(pixels);
    // Keeps every index within the 16 entries of the colour map.
    for (uint8_t& index : indices)
        index &= 15;

    auto file = [](std::vector<uint8_t> header, const std::vector<uint8_t>& body) {
        header.insert(header.end(), body.begin(), body.end());
        return header;
    };
    // The map lies between the header and the indices, so it is appended here before file() adds
    // the pixels.
    std::vector<uint8_t> mapped = Header(1, 8, 0x28, 32, 16);
    mapped.insert(mapped.end(), map32.begin(), map32.end());
    return {
        {"16-bit, attribute bits clear", file(Header(2, 16, 0x21), clear16), false, D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5},
        {"16-bit, attribute bits mixed", file(Header(2, 16, 0x21), mixed16), false, D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5},
        {"16-bit run-length", file(Header(10, 16, 0x21), RunLength(mixed16, 2)), false, D3DFMT_A1R5G5B5,
         D3DFMT_X1R5G5B5},
        {"32-bit", file(Header(2, 32, 0x28), pixels32), true, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8},
        {"32-bit run-length", file(Header(10, 32, 0x28), RunLength(pixels32, 4)), true, D3DFMT_A8R8G8B8,
         D3DFMT_X8R8G8B8},
        {"grey with alpha", file(Header(3, 16, 0x28), grey16), true, D3DFMT_A8L8, D3DFMT_L8},
        {"colour-mapped, 32-bit entries", file(mapped, indices), true, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8},
    };
}

uint32_t Unpremultiplied(uint32_t argb)
{
    const uint32_t a = Image32::AlphaOf(argb);
    // Rounded division: alpha 128 and channel 64 give (64 * 255 + 64) / 128 = 128. Random pixels
    // often have a channel above their alpha, which would pass 255 and is clamped. Alpha 0 has
    // nothing to divide by and gives black.
    auto channel = [a](uint32_t c) { return a == 0 ? 0 : std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return Image32::Argb(a, channel(Image32::RedOf(argb)), channel(Image32::GreenOf(argb)),
                         channel(Image32::BlueOf(argb)));
}

// The extension area's attributes type decides what the attribute bits are: 0 to 2 no alpha (the
// picture is opaque), 3 alpha, 4 alpha the colours were multiplied by. Without an extension area
// the bits are alpha, as the fixtures judged by PIL show.
TEST(TgaCodecExtensionArea, AttributesTypeSaysWhetherTheBitsAreAlpha)
{
    for (const Kind& kind : Kinds()) {
        // Decoded without an extension area, so its alpha is the stored bits; the expectations for
        // all six attribute types start from it.
        Image32 stored;
        ASSERT_EQ(ImageCodec::Decode(kind.file.data(), kind.file.size(), stored), D3D_OK) << kind.what;
        for (int type : {kNoExtension, 0, 1, 2, 3, 4}) {
            SCOPED_TRACE(std::string(kind.what) + ", attributes type " + std::to_string(type));
            const std::vector<uint8_t> bytes = WithExtension(kind.file, type);
            Image32 expected = stored;
            if (type >= 0 && type <= 2) {
                // Only alpha is forced to 255. The colours stay as stored, even where the stored
                // alpha was 0.
                for (size_t i = 0; i < expected.PixelCount(); ++i)
                    expected.Bits()[i] |= 0xFF000000u;
            } else if (type == 4 && kind.eightBitAlpha) {
                // One-bit kinds skip this and are expected unchanged: the division would turn
                // their pixels with alpha 0 black.
                for (size_t i = 0; i < expected.PixelCount(); ++i)
                    expected.Bits()[i] = Unpremultiplied(expected.Bits()[i]);
            }
            Image32 image;
            std::string error;
            ASSERT_EQ(ImageCodec::Decode(bytes.data(), bytes.size(), image, {}, nullptr, &error), D3D_OK) << error;
            EXPECT_EQ(PictureFiles::MaxDifference(image, expected), 0)
                << PictureFiles::FirstDifference(image, expected, 0);
            ImageInfo info;
            ASSERT_EQ(ImageCodec::GetInfo(bytes.data(), bytes.size(), info), D3D_OK);
            EXPECT_EQ(info.Format, type >= 0 && type <= 2 ? kind.withoutAlpha : kind.withAlpha);
        }
    }
}

TEST(TgaCodecExtensionArea, TheSampleWithClearAttributeBitsIsOpaque)
{
    const Kind kind = Kinds()[0];
    const std::vector<uint8_t> bytes = WithExtension(kind.file, 0);
    Image32 image;
    ASSERT_EQ(ImageCodec::Decode(bytes.data(), bytes.size(), image), D3D_OK);
    // The pixels start right after the 18-byte header, as this file has neither an identification
    // field nor a colour map. Descriptor 0x21 stores the top row first, so words can simply run
    // along with y and x.
    const uint8_t* words = kind.file.data() + 18;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x, words += 2) {
            const uint32_t w = ByteOrder::U16(words);
            // Scales 0 to 31 onto 0 to 255 with rounding: 31 gives 7920 / 31 = 255, 16 gives 4095
            // / 31 = 132 and 1 gives 270 / 31 = 8.
            auto five = [](uint32_t v) { return (v * 255 + 15) / 31; };
            ASSERT_EQ(image.At(x, y), Image32::Argb(255, five((w >> 10) & 31), five((w >> 5) & 31), five(w & 31)))
                << x << ", " << y;
        }
    // Without the extension area the same pixels are all transparent.
    Image32 bare;
    ASSERT_EQ(ImageCodec::Decode(kind.file.data(), kind.file.size(), bare), D3D_OK);
    for (size_t i = 0; i < bare.PixelCount(); ++i)
        ASSERT_EQ(Image32::AlphaOf(bare.Bits()[i]), 0u);
}

// Footers that point nowhere sensible are no extension area: the bits stay alpha.
TEST(TgaCodecExtensionArea, BrokenFootersAreIgnored)
{
    const Kind kind = Kinds()[3]; // 32-bit
    Image32 stored;
    ASSERT_EQ(ImageCodec::Decode(kind.file.data(), kind.file.size(), stored), D3D_OK);
    // Type 0 would make the picture opaque. The stored alpha is random, so a decoder that followed
    // a broken footer would give a picture different from the stored one.
    const std::vector<uint8_t> good = WithExtension(kind.file, 0);
    // The file has 18 + 180 = 198 bytes, the area 495 and the footer 26, 719 in all, so the footer
    // starts at 693.
    const size_t footer = good.size() - 26;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = static_cast<uint8_t>(value);
        bytes[at + 1] = static_cast<uint8_t>(value >> 8);
        bytes[at + 2] = static_cast<uint8_t>(value >> 16);
        bytes[at + 3] = static_cast<uint8_t>(value >> 24);
        return bytes;
    };
    // In 32-bit arithmetic 0xFFFFFFF0 + 495 wraps round to 479, which looks like a place inside
    // the file.
    cases.push_back({"offset beyond the file", patched(footer, 0xFFFFFFF0u)});
    cases.push_back({"offset into the footer", patched(footer, static_cast<uint32_t>(footer + 4))});
    // 4 + 495 = 499 still lies within the 719 bytes, so comparing the area's end with the file
    // size does not catch this one.
    cases.push_back({"offset inside the header", patched(footer, 4)});
    cases.push_back({"no extension area", patched(footer, 0)});
    // This patches the start of the area rather than the footer: its size becomes 100, and the two
    // bytes after it were zero already.
    cases.push_back({"area too short", patched(kind.file.size(), 100)});
    std::vector<uint8_t> otherSignature = good;
    otherSignature[footer + 8] = 'X';
    cases.push_back({"another signature", otherSignature});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image32 image;
        ASSERT_EQ(ImageCodec::Decode(c.bytes.data(), c.bytes.size(), image), D3D_OK);
        EXPECT_EQ(image, stored);
    }
}

} // namespace
