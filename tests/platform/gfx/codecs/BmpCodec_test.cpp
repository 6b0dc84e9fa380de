/*
 * Checks that bitmaps of unsupported kinds are refused with a reason that names the cause. Each
 * case is a small file built from a header and a payload, then passed to both ImageCodec::Decode
 * and ImageCodec::GetInfo, which have to agree on result and text. A plain 32-bit bitmap made by
 * the same helper reads at the end, which shows that the helper's layout itself is not what gets
 * the others refused.
 */
#include "platform/gfx/codecs/BmpCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/ByteOrder.h"
#include "platform/gfx/codecs/ImageCodec.h"

namespace {

// A bitmap file with an information header of headerSize bytes (40, or 124 for the V5 header)
// followed by the payload.
std::vector<uint8_t> Bitmap(uint32_t headerSize, uint16_t bits, uint32_t compression,
                            const std::vector<uint8_t>& payload)
{
    // The file header takes 14 bytes, so the pixel offset and the file size both start from 14 +
    // headerSize.
    std::vector<uint8_t> out = {'B', 'M'};
    ByteOrder::Put32(out, 14 + headerSize + static_cast<uint32_t>(payload.size()));
    ByteOrder::Put32(out, 0);
    ByteOrder::Put32(out, 14 + headerSize);
    ByteOrder::Put32(out, headerSize);
    ByteOrder::Put32(out, 8); // width
    ByteOrder::Put32(out, 4); // height
    ByteOrder::Put16(out, 1); // planes
    ByteOrder::Put16(out, bits);
    ByteOrder::Put32(out, compression);
    ByteOrder::Put32(out, static_cast<uint32_t>(payload.size()));
    // Up to here 38 bytes are written. The rest of the header is filled with zeros: 16 bytes for
    // the 40-byte header, 100 for the V5 one.
    out.resize(14 + headerSize, 0);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

TEST(BmpCodecRefusals, ReasonsNameWhatIsUnsupported)
{
    Image32 picture(8, 4, 0xFF3366CCu);
    std::vector<uint8_t> jpeg, png;
    ASSERT_EQ(ImageCodec::Encode(picture, ImageFileFormat::Jpg, jpeg), D3D_OK);
    ASSERT_EQ(ImageCodec::Encode(picture, ImageFileFormat::Png, png), D3D_OK);
    // Enough bytes for 8 x 4 pixels of 32 bits, so none of the cases that use it can fail for lack
    // of data.
    const std::vector<uint8_t> rows(8 * 4 * 4, 0x55);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // A bitmap that wraps a JPEG or PNG stream stores a bit count of 0.
    const Case cases[] = {
        {"embedded JPEG", Bitmap(40, 0, 4, jpeg), "unsupported bitmap compression"},
        {"embedded PNG", Bitmap(40, 0, 5, png), "unsupported bitmap compression"},
        {"embedded PNG, V5 header", Bitmap(124, 0, 5, png), "unsupported bitmap compression"},
        {"embedded JPEG with a bit count", Bitmap(40, 24, 4, jpeg), "unsupported bitmap compression"},
        {"unknown compression", Bitmap(40, 32, 9, rows), "unsupported bitmap compression"},
        {"7 bits per pixel", Bitmap(40, 7, 0, rows), "unsupported bitmap bit count"},
        {"bit fields with 24 bits", Bitmap(40, 24, 3, rows), "bit fields need 16 or 32 bits per pixel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image32 image;
        std::string error;
        EXPECT_EQ(ImageCodec::Decode(c.bytes.data(), c.bytes.size(), image, {}, nullptr, &error), D3DXERR_INVALIDDATA);
        EXPECT_EQ(error, c.reason);
        ImageInfo info;
        // Cleared so that the text left by Decode can't pass for the one GetInfo should give.
        error.clear();
        EXPECT_EQ(ImageCodec::GetInfo(c.bytes.data(), c.bytes.size(), info, &error), D3DXERR_INVALIDDATA);
        EXPECT_EQ(error, c.reason);
    }
    // The same header with plain rows reads.
    const std::vector<uint8_t> plain = Bitmap(40, 32, 0, rows);
    Image32 image;
    EXPECT_EQ(ImageCodec::Decode(plain.data(), plain.size(), image), D3D_OK);
}

} // namespace
