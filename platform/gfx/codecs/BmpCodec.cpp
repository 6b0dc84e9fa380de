/*
 * Reads and writes Windows and OS/2 bitmaps, either as files or as packed DIBs without the 14-byte
 * file header. ParseLayout does the header work for both ReadInfo and Decode: it checks sizes and
 * turns the variants into one BmpLayout with offsets, masks and palette position. Decode then
 * checks the length of uncompressed pixel data, builds the palette and passes both to DecodeRows
 * or, for run-length data, to DecodeRle, which checks its input as it goes. Encode is separate and
 * writes only uncompressed 24- and 32-bit files.
 */
#include "platform/gfx/codecs/BmpCodec.h"

#include <algorithm>

#include "platform/gfx/ByteOrder.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/gfx/PixelMasks.h"

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

// Compression values of the information header.
constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// ParseLayout reads fixed offsets on the strength of this test, so a size let in here must be 12
// or large enough for the 40-byte fields.
bool IsKnownHeaderSize(uint32_t size)
{
    // Core header, information header, its V2 / V3 extensions (masks inside), OS/2 2.x, V4, V5.
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

// What ParseLayout finds out. Offsets count from the start of the data, file header included when
// there is one; a failed parse can leave it partly filled, so callers drop it.
struct BmpLayout
{
    uint32_t width = 0;
    uint32_t height = 0;
    bool topDown = false;
    uint32_t bits = 0;
    uint32_t compression = kRgb;
    PixelMasks masks;
    size_t paletteOffset = 0;
    uint32_t paletteEntries = 0;
    uint32_t paletteEntrySize = 4;
    size_t pixelOffset = 0;
    GfxFormat format = D3DFMT_UNKNOWN;
};

// Names a surface format for ImageInfo only; decoding goes by the masks. Masks that match no
// listed layout fall back to a 5:5:5 format at 16 bits and an 8:8:8:8 one at 32.
GfxFormat FormatOf(const BmpLayout& l)
{
    if (l.bits <= 8)
        return D3DFMT_X8R8G8B8;
    if (l.bits == 24)
        return D3DFMT_R8G8B8;
    const PixelMasks& m = l.masks;
    if (l.bits == 16) {
        if (m.RedMask() == 0xF800 && m.GreenMask() == 0x07E0 && m.BlueMask() == 0x001F)
            return D3DFMT_R5G6B5;
        if (m.RedMask() == 0x0F00 && m.GreenMask() == 0x00F0 && m.BlueMask() == 0x000F)
            return m.AlphaMask() == 0xF000 ? D3DFMT_A4R4G4B4 : D3DFMT_X4R4G4B4;
        return m.AlphaMask() == 0x8000 ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
    }
    if (m.RedMask() == 0xFF && m.GreenMask() == 0xFF00 && m.BlueMask() == 0xFF0000)
        return m.HasAlpha() ? D3DFMT_A8B8G8R8 : D3DFMT_X8B8G8R8;
    return m.HasAlpha() ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
}

GfxResult ParseLayout(const uint8_t* d, size_t n, bool packed, BmpLayout& l, std::string* error)
{
    const size_t base = packed ? 0 : kFileHeaderSize;
    // Four bytes past the base are enough for the size field, and in a file also cover the
    // signature and the pixel offset at byte 10.
    if (n < base + 4)
        return ImageCodec::Invalid(error, "bitmap header truncated");
    if (!packed && (d[0] != 'B' || d[1] != 'M'))
        return ImageCodec::Invalid(error, "not a bitmap file");
    const uint32_t headerSize = ByteOrder::U32(d + base);
    if (!IsKnownHeaderSize(headerSize))
        return ImageCodec::Invalid(error, "unknown bitmap header size");
    if (n < base + headerSize)
        return ImageCodec::Invalid(error, "bitmap header truncated");
    const uint8_t* h = d + base;

    uint32_t colorsUsed = 0;
    if (headerSize == 12) {
        l.width = ByteOrder::U16(h + 4);
        l.height = ByteOrder::U16(h + 6);
        l.bits = ByteOrder::U16(h + 10);
        l.paletteEntrySize = 3;
    } else {
        const int32_t width = ByteOrder::I32(h + 4);
        const int32_t height = ByteOrder::I32(h + 8);
        // INT32_MIN has no positive counterpart, so negating it below would overflow.
        if (width <= 0 || height == 0 || height == INT32_MIN)
            return ImageCodec::Invalid(error, "bad bitmap size");
        l.width = static_cast<uint32_t>(width);
        l.topDown = height < 0;
        l.height = static_cast<uint32_t>(height < 0 ? -height : height);
        l.bits = ByteOrder::U16(h + 14);
        l.compression = ByteOrder::U32(h + 16);
        colorsUsed = ByteOrder::U32(h + 32);
        // OS/2 2.x numbers its own compressions 3 and 4 (Huffman, RLE24).
        if (headerSize == 64 && l.compression >= kBitFields)
            return ImageCodec::Invalid(error, "unsupported bitmap compression");
    }
    if (l.width == 0 || l.height == 0)
        return ImageCodec::Invalid(error, "bad bitmap size");

    // The compression first: a bitmap that wraps a JPEG or PNG stream stores no bit count of its own.
    const uint32_t c = l.compression;
    if (c != kRgb && c != kRle8 && c != kRle4 && c != kBitFields && c != kAlphaBitFields)
        return ImageCodec::Invalid(error, "unsupported bitmap compression");
    const uint32_t bits = l.bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return ImageCodec::Invalid(error, "unsupported bitmap bit count");
    switch (l.compression) {
    case kRgb:
        break;
    case kRle8:
        if (bits != 8)
            return ImageCodec::Invalid(error, "RLE8 bitmap without 8 bits per pixel");
        break;
    case kRle4:
        if (bits != 4)
            return ImageCodec::Invalid(error, "RLE4 bitmap without 4 bits per pixel");
        break;
    case kBitFields:
    case kAlphaBitFields:
        if (bits != 16 && bits != 32)
            return ImageCodec::Invalid(error, "bit fields need 16 or 32 bits per pixel");
        break;
    }

    size_t maskBytes = 0;
    if (l.compression == kBitFields || l.compression == kAlphaBitFields) {
        uint32_t m[4] = {0, 0, 0, 0};
        if (headerSize == kInfoHeaderSize) {
            // The masks follow the 40-byte header.
            const uint32_t count = l.compression == kAlphaBitFields ? 4 : 3;
            // These masks lie between header and palette, so their 12 or 16 bytes shift
            // paletteOffset. Longer headers hold the masks inside, and maskBytes stays 0.
            maskBytes = 4 * count;
            if (n < base + headerSize + maskBytes)
                return ImageCodec::Invalid(error, "bitmap masks truncated");
            for (uint32_t i = 0; i < count; ++i)
                m[i] = ByteOrder::U32(h + headerSize + 4 * i);
        } else {
            // Only headers of 52 bytes or more arrive here: a 12-byte one keeps kRgb, and a
            // 64-byte one with this compression was refused above.
            for (uint32_t i = 0; i < 3; ++i)
                m[i] = ByteOrder::U32(h + 40 + 4 * i);
            if (headerSize >= 56)
                m[3] = ByteOrder::U32(h + 52);
        }
        // Pixels are read as 16-bit values, so higher mask bits could never be set and would only
        // distort the scaling.
        if (bits == 16)
            for (uint32_t& mask : m)
                mask &= 0xFFFF;
        // With no colour mask at all, an alpha mask is dropped too and the defaults below apply.
        if ((m[0] | m[1] | m[2]) != 0)
            l.masks = PixelMasks(m[0], m[1], m[2], m[3]);
    }
    // Defaults are 5:5:5 and 8:8:8 without alpha, so a plain 32-bit bitmap reads as opaque
    // whatever its fourth byte holds.
    if (l.masks.IsEmpty()) {
        if (bits == 16)
            l.masks = PixelMasks(0x7C00, 0x03E0, 0x001F, 0);
        else if (bits == 32)
            l.masks = PixelMasks(0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    }

    l.paletteOffset = base + headerSize + maskBytes;
    const size_t fileOffset = packed ? 0 : ByteOrder::U32(d + 10);
    if (bits <= 8) {
        const uint32_t full = 1u << bits;
        const uint32_t declared = colorsUsed == 0 || colorsUsed > full ? full : colorsUsed;
        l.paletteEntries = declared;
        // With the palette at 54 and pixels at 118 there is room for (118 - 54) / 4 = 16 entries,
        // even if the header says 256.
        if (!packed && fileOffset >= l.paletteOffset) {
            // Some writers store fewer entries than the header counts; the pixel offset tells.
            const size_t room = (fileOffset - l.paletteOffset) / l.paletteEntrySize;
            l.paletteEntries = static_cast<uint32_t>(std::min<size_t>(declared, room));
        }
    }
    const size_t paletteEnd = l.paletteOffset + static_cast<size_t>(l.paletteEntries) * l.paletteEntrySize;
    if (paletteEnd > n)
        return ImageCodec::Invalid(error, "bitmap palette truncated");
    // The stored offset counts only if it does not fall before the palette's end; otherwise the
    // pixels are taken to follow the tables directly.
    if (!packed && fileOffset >= paletteEnd)
        l.pixelOffset = fileOffset;
    else if (bits > 8 && colorsUsed != 0)
        // A packed DIB (or a file with a broken offset) may carry a colour table it does not use.
        l.pixelOffset = paletteEnd + std::min<size_t>(colorsUsed, 256) * 4;
    else
        l.pixelOffset = paletteEnd;
    // Asks for just one byte of pixels; the full length is left to decoding, so ReadInfo can
    // succeed on a cut-off picture.
    if (l.pixelOffset >= n)
        return ImageCodec::Invalid(error, "bitmap without pixel data");
    l.format = FormatOf(l);
    return D3D_OK;
}

std::vector<uint32_t> ReadPalette(const uint8_t* d, const BmpLayout& l)
{
    // All 256 slots exist whatever the bit depth, so any index from a pixel byte is valid; those
    // the bitmap does not define stay opaque black.
    std::vector<uint32_t> palette(256, kOpaqueBlack);
    const uint8_t* p = d + l.paletteOffset;
    for (uint32_t i = 0; i < l.paletteEntries && i < 256; ++i, p += l.paletteEntrySize)
        palette[i] = Image32::Argb(255, p[2], p[1], p[0]);
    return palette;
}

void DecodeRows(const uint8_t* d, const BmpLayout& l, const std::vector<uint32_t>& palette, Image32& img)
{
    // Rows are padded to 4 bytes: 5 pixels at 4 bits are 20 bits, (20 + 31) / 32 = 1 word, 4
    // bytes.
    const size_t stride = ((static_cast<size_t>(l.width) * l.bits + 31) / 32) * 4;
    const bool plainXrgb = l.bits == 32 && l.masks.RedMask() == 0xFF0000 && l.masks.GreenMask() == 0xFF00 &&
                           l.masks.BlueMask() == 0xFF && !l.masks.HasAlpha();
    for (uint32_t r = 0; r < l.height; ++r) {
        const uint8_t* s = d + l.pixelOffset + r * stride;
        // Bottom-up storage puts the last picture row first.
        uint32_t* out = img.Row(l.topDown ? r : l.height - 1 - r);
        switch (l.bits) {
        case 1:
        case 4:
        case 8: {
            const uint32_t perByte = 8 / l.bits;
            const uint32_t valueMask = (1u << l.bits) - 1;
            for (uint32_t x = 0; x < l.width; ++x) {
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0.
                const uint32_t shift = (perByte - 1 - x % perByte) * l.bits;
                out[x] = palette[(s[x / perByte] >> shift) & valueMask];
            }
            break;
        }
        case 16:
            for (uint32_t x = 0; x < l.width; ++x)
                out[x] = l.masks.ToArgb(ByteOrder::U16(s + 2 * x));
            break;
        case 24:
            for (uint32_t x = 0; x < l.width; ++x, s += 3)
                out[x] = Image32::Argb(255, s[2], s[1], s[0]);
            break;
        default:
            if (plainXrgb) {
                for (uint32_t x = 0; x < l.width; ++x)
                    out[x] = ByteOrder::U32(s + 4 * x) | kOpaqueBlack;
            } else {
                for (uint32_t x = 0; x < l.width; ++x)
                    out[x] = l.masks.ToArgb(ByteOrder::U32(s + 4 * x));
            }
            break;
        }
    }
}

// Run-length encoded 8- and 4-bit pictures. Pixels the runs skip keep palette entry 0.
GfxResult DecodeRle(const uint8_t* d, size_t n, const BmpLayout& l, const std::vector<uint32_t>& palette, Image32& img,
                    std::string* error)
{
    const bool four = l.compression == kRle4;
    // 64-bit so that adding offsets does not wrap round into the picture.
    uint64_t x = 0, y = 0;
    // Ignores positions outside the picture, which an offset can reach, but still advances.
    auto put = [&](uint32_t index) {
        if (x < l.width && y < l.height)
            img.At(static_cast<uint32_t>(x), static_cast<uint32_t>(l.topDown ? y : l.height - 1 - y)) = palette[index];
        ++x;
    };
    size_t p = l.pixelOffset;
    // Filling the last row is not enough to end the loop; it takes an end-of-line, an offset or an
    // end-of-bitmap code.
    while (y < l.height) {
        if (p + 2 > n)
            return ImageCodec::Invalid(error, "RLE bitmap truncated");
        const uint32_t count = d[p];
        const uint32_t value = d[p + 1];
        p += 2;
        if (count > 0) {
            // Runs do not wrap; the part past the right edge is dropped. At 4 bits the two halves
            // alternate: count 5 with 0x12 gives 1, 2, 1, 2, 1.
            for (uint32_t i = 0; i < count && x < l.width; ++i)
                put(four ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // move right and up
            if (p + 2 > n)
                return ImageCodec::Invalid(error, "RLE bitmap truncated");
            x += d[p];
            y += d[p + 1];
            p += 2;
        } else { // `value` literal pixels, padded to an even byte count
            // Five 4-bit pixels take 3 bytes plus 1 of padding. The early break at the right edge
            // does not disturb the position, since p advances by bytes, not by pixels put.
            const size_t bytes = four ? (value + 1) / 2 : value;
            if (p + bytes > n)
                return ImageCodec::Invalid(error, "RLE bitmap truncated");
            for (uint32_t i = 0; i < value; ++i) {
                if (x >= l.width)
                    break;
                put(four ? (i % 2 == 0 ? d[p + i / 2] >> 4 : d[p + i / 2] & 0x0F) : d[p + i]);
            }
            p += bytes + (bytes & 1);
        }
    }
    return D3D_OK;
}

} // namespace

bool BmpCodec::IsBmp(const uint8_t* data, size_t size)
{
    return size >= kFileHeaderSize + 4 && data[0] == 'B' && data[1] == 'M' &&
           IsKnownHeaderSize(ByteOrder::U32(data + kFileHeaderSize));
}

// A packed DIB has no signature, so a known header size, a complete header and a plane count of 1
// stand in for one.
bool BmpCodec::IsDib(const uint8_t* data, size_t size)
{
    if (size < 4)
        return false;
    const uint32_t headerSize = ByteOrder::U32(data);
    if (!IsKnownHeaderSize(headerSize) || size < headerSize)
        return false;
    const uint32_t planes = headerSize == 12 ? ByteOrder::U16(data + 8) : ByteOrder::U16(data + 12);
    return planes == 1;
}

GfxResult BmpCodec::ReadInfo(const uint8_t* data, size_t size, bool packed, ImageInfo& info, std::string* error)
{
    BmpLayout l;
    const GfxResult r = ParseLayout(data, size, packed, l, error);
    if (GfxFailed(r))
        return r;
    info = ImageInfo();
    info.Width = l.width;
    info.Height = l.height;
    info.Format = l.format;
    info.FileFormat = packed ? ImageFileFormat::Dib : ImageFileFormat::Bmp;
    return D3D_OK;
}

GfxResult BmpCodec::Decode(const uint8_t* data, size_t size, bool packed, const ImageLimits& limits, Image32& image,
                           std::string* error)
{
    BmpLayout l;
    GfxResult r = ParseLayout(data, size, packed, l, error);
    if (GfxFailed(r))
        return r;
    const uint64_t pixels = static_cast<uint64_t>(l.width) * l.height;
    // The size is judged before any pixel memory is allocated from header values.
    r = ImageCodec::CheckSize(l.width, l.height, pixels, limits, error);
    if (GfxFailed(r))
        return r;
    const bool rle = l.compression == kRle8 || l.compression == kRle4;
    // Uncompressed pixels can be measured up front, which lets DecodeRows run without length
    // checks. Padding may be missing after the last row: 3 pixels at 24 bits need 9 bytes there
    // instead of 12.
    if (!rle) {
        const uint64_t stride = ((static_cast<uint64_t>(l.width) * l.bits + 31) / 32) * 4;
        const uint64_t lastRow = (static_cast<uint64_t>(l.width) * l.bits + 7) / 8;
        if (l.pixelOffset + stride * (l.height - 1) + lastRow > size)
            return ImageCodec::Invalid(error, "bitmap pixel data truncated");
    }
    const std::vector<uint32_t> palette = ReadPalette(data, l);
    // The fill shows through only where run-length data skips pixels; DecodeRows overwrites every
    // one.
    Image32 img(l.width, l.height, palette[0]);
    if (rle) {
        r = DecodeRle(data, size, l, palette, img, error);
        if (GfxFailed(r))
            return r;
    } else {
        DecodeRows(data, l, palette, img);
    }
    // Assigned last, so a failed decode leaves the caller's picture as it was.
    image = std::move(img);
    return D3D_OK;
}

GfxResult BmpCodec::Encode(const Image32& image, uint32_t bits, std::vector<uint8_t>& out, std::string* error)
{
    if (image.IsEmpty() || (bits != 24 && bits != 32)) {
        if (error)
            *error = "nothing to write or unsupported bit count";
        return D3DERR_INVALIDCALL;
    }
    // 5 pixels at 24 bits are 15 bytes, and (15 + 3) & ~3 gives 16. The 64-bit sums let the size
    // test below see the true value before it is narrowed.
    const uint64_t stride = (static_cast<uint64_t>(image.Width()) * (bits / 8) + 3) & ~uint64_t(3);
    const uint64_t pixelBytes = stride * image.Height();
    const uint64_t fileSize = kFileHeaderSize + kInfoHeaderSize + pixelBytes;
    if (fileSize > 0x7FFFFFFF || image.Width() > 0x7FFFFFFF || image.Height() > 0x7FFFFFFF) {
        if (error)
            *error = "picture too large for a bitmap file";
        return D3DERR_INVALIDCALL;
    }
    out.clear();
    out.reserve(static_cast<size_t>(fileSize));
    // File header.
    out.push_back('B');
    out.push_back('M');
    ByteOrder::Put32(out, static_cast<uint32_t>(fileSize));
    ByteOrder::Put32(out, 0); // two reserved 16-bit words
    ByteOrder::Put32(out, kFileHeaderSize + kInfoHeaderSize);
    // Information header. The image size is the padded size of the rows, as stored.
    ByteOrder::Put32(out, kInfoHeaderSize);
    ByteOrder::Put32(out, image.Width());
    // A positive height announces bottom-up rows, which is the order the loop below writes.
    ByteOrder::Put32(out, image.Height());
    ByteOrder::Put16(out, 1);
    ByteOrder::Put16(out, bits);
    // kRgb comes without masks, so the alpha byte of a 32-bit file is stored but Decode reads it
    // back as opaque.
    ByteOrder::Put32(out, kRgb);
    ByteOrder::Put32(out, static_cast<uint32_t>(pixelBytes));
    for (int i = 0; i < 4; ++i) // resolution and colour counts
        ByteOrder::Put32(out, 0);
    // Bottom-up rows padded to 4 bytes.
    const size_t pad = static_cast<size_t>(stride - static_cast<uint64_t>(image.Width()) * (bits / 8));
    for (uint32_t y = image.Height(); y-- > 0;) {
        const uint32_t* row = image.Row(y);
        for (uint32_t x = 0; x < image.Width(); ++x) {
            const uint32_t c = row[x];
            out.push_back(static_cast<uint8_t>(c));
            out.push_back(static_cast<uint8_t>(c >> 8));
            out.push_back(static_cast<uint8_t>(c >> 16));
            if (bits == 32)
                out.push_back(static_cast<uint8_t>(c >> 24));
        }
        out.insert(out.end(), pad, 0);
    }
    return D3D_OK;
}
