/*
 * Turns a DDS file held in memory into a description or into decoded 32-bit surfaces. Both
 * ReadInfo and Decode start with ParseLayout, which checks the header and boils it down to a
 * DdsLayout. From there a surface takes one of two routes: a FourCC format goes through
 * PixelConvert, while a format given by bit masks is unpacked pixel by pixel through PixelMasks.
 * Decode first proves that the limits hold and that the stored bytes are all there, then walks the
 * faces and their mip levels in file order.
 */
#include "platform/gfx/codecs/DdsCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/gfx/ByteOrder.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/gfx/codecs/ImageResize.h"
#include "platform/gfx/PixelConvert.h"
#include "platform/gfx/PixelMasks.h"

namespace {

constexpr size_t kHeaderEnd = 128; // "DDS " and the 124-byte header

// Header flags.
constexpr uint32_t kFlagMipCount = 0x20000;
constexpr uint32_t kFlagDepth = 0x800000;
// Pixel format flags.
constexpr uint32_t kPixelAlphaPixels = 0x1;
constexpr uint32_t kPixelAlpha = 0x2;
constexpr uint32_t kPixelFourCC = 0x4;
constexpr uint32_t kPixelRgb = 0x40;
constexpr uint32_t kPixelLuminance = 0x20000;
// Second capability word.
constexpr uint32_t kCapsCube = 0x200;
// Six bits, one for each cube face, so the number of set bits is the number of faces stored.
constexpr uint32_t kCapsCubeFaces = 0xFC00;
constexpr uint32_t kCapsVolume = 0x200000;

// Filled by ParseLayout and only read afterwards. Either `masked` is set and pixels go through
// `masks`, or `format` is one that PixelConvert can read.
struct DdsLayout
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;
    uint32_t levels = 1;
    uint32_t faces = 1;
    bool cube = false;
    bool volume = false;
    GfxFormat format = D3DFMT_UNKNOWN; // the stored format, or the nearest one for unusual masks
    bool blocks = false;               // DXT
    bool masked = false;               // decoded through `masks`
    PixelMasks masks;
    uint32_t bitCount = 0;
};

// Bytes one surface takes in the file. DXT counts whole 4 x 4 blocks, so 5 x 5 in DXT1 is 2 x 2
// blocks of 8 bytes, 32 in all. Other formats have rows without padding: 5 x 5 at 24 bits is 15
// bytes a row, 75 in all. DecodeLevel must read with the same spacing.
uint64_t LevelBytes(const DdsLayout& l, uint32_t width, uint32_t height)
{
    if (l.blocks) {
        const uint64_t blockBytes = l.format == D3DFMT_DXT1 ? 8 : 16;
        return uint64_t((width + 3) / 4) * ((height + 3) / 4) * blockBytes;
    }
    return (uint64_t(width) * l.bitCount + 7) / 8 * height;
}

// Names a format for the masks. The name is for reporting only, since masked pixels are decoded
// through the masks themselves, so the fallback for unusual masks does not alter any pixel.
GfxFormat MaskedFormat(uint32_t bits, uint32_t flags, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    if (flags & kPixelAlpha)
        return bits == 8 && a == 0xFF ? D3DFMT_A8 : D3DFMT_A8R8G8B8;
    if (flags & kPixelLuminance) {
        if (bits == 8 && r == 0xFF && a == 0)
            return D3DFMT_L8;
        if (bits == 16 && r == 0xFF && a == 0xFF00)
            return D3DFMT_A8L8;
        return a ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    }
    struct Known
    {
        uint32_t bits, r, g, b, a;
        GfxFormat format;
    };
    static const Known kKnown[] = {
        {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_A8R8G8B8},
        {32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8},
        {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, D3DFMT_A8B8G8R8},
        {32, 0xFF, 0xFF00, 0xFF0000, 0, D3DFMT_X8B8G8R8},
        {24, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_R8G8B8},
        {16, 0xF800, 0x07E0, 0x1F, 0, D3DFMT_R5G6B5},
        {16, 0x7C00, 0x03E0, 0x1F, 0x8000, D3DFMT_A1R5G5B5},
        {16, 0x7C00, 0x03E0, 0x1F, 0, D3DFMT_X1R5G5B5},
        {16, 0x0F00, 0x00F0, 0x0F, 0xF000, D3DFMT_A4R4G4B4},
        {16, 0x0F00, 0x00F0, 0x0F, 0, D3DFMT_X4R4G4B4},
    };
    // The bit count and all four masks must match: 16 bits with 0x7C00, 0x03E0, 0x1F is A1R5G5B5
    // with alpha mask 0x8000 but X1R5G5B5 with alpha mask 0.
    for (const Known& k : kKnown)
        if (k.bits == bits && k.r == r && k.g == g && k.b == b && k.a == a)
            return k.format;
    return a ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
}

GfxResult ParseLayout(const uint8_t* d, size_t n, DdsLayout& l, std::string* error)
{
    if (n < kHeaderEnd || std::memcmp(d, "DDS ", 4) != 0)
        return ImageCodec::Invalid(error, "not a DDS file");
    // Offsets below count from after the 4-byte magic. The last field read ends at 112, inside the
    // 124-byte header, so the one size check above covers them all.
    const uint8_t* h = d + 4;
    if (ByteOrder::U32(h) != 124)
        return ImageCodec::Invalid(error, "bad DDS header size");
    const uint32_t flags = ByteOrder::U32(h + 4);
    l.height = ByteOrder::U32(h + 8);
    l.width = ByteOrder::U32(h + 12);
    const uint32_t depth = ByteOrder::U32(h + 20);
    const uint32_t mipCount = ByteOrder::U32(h + 24);
    const uint32_t pixelFlags = ByteOrder::U32(h + 76);
    const uint32_t fourCC = ByteOrder::U32(h + 80);
    const uint32_t bitCount = ByteOrder::U32(h + 84);
    const uint32_t r = ByteOrder::U32(h + 88), g = ByteOrder::U32(h + 92), b = ByteOrder::U32(h + 96);
    const uint32_t a = ByteOrder::U32(h + 100);
    const uint32_t caps2 = ByteOrder::U32(h + 108);

    if (l.width == 0 || l.height == 0)
        return ImageCodec::Invalid(error, "bad DDS size");
    // A volume needs the capability bit, the depth flag and more than one slice; anything less is
    // treated as a flat texture of depth 1.
    l.volume = (caps2 & kCapsVolume) && (flags & kFlagDepth) && depth > 1;
    l.depth = l.volume ? depth : 1;
    l.cube = (caps2 & kCapsCube) != 0;
    if (l.cube && l.volume)
        return ImageCodec::Invalid(error, "DDS both cube map and volume");
    l.faces = l.cube ? static_cast<uint32_t>(std::popcount(caps2 & kCapsCubeFaces)) : 1;
    if (l.faces == 0)
        return ImageCodec::Invalid(error, "DDS cube map without faces");
    // MipLevelCount looks at the larger of two sides, so depth is folded into the width. The cap
    // keeps a header's count from driving the loops: a 256 x 64 file claiming 20 levels gets 9.
    const uint32_t full = ImageResize::MipLevelCount(std::max(l.width, l.depth), l.height);
    l.levels = (flags & kFlagMipCount) && mipCount > 0 ? std::min(mipCount, full) : 1;

    if (pixelFlags & kPixelFourCC) {
        // The compressed D3DFMT values are the four characters themselves, so the word can be used
        // as a format directly. CanRead then rejects whatever DecodeLevel could not convert.
        l.format = static_cast<GfxFormat>(fourCC);
        if (!PixelConvert::CanRead(l.format))
            return ImageCodec::Invalid(error, "unsupported DDS pixel format");
        l.blocks = GfxFormatIsBlockCompressed(l.format);
        l.bitCount = GfxFormatBitsPerPixel(l.format);
        return D3D_OK;
    }
    if (!(pixelFlags & (kPixelRgb | kPixelLuminance | kPixelAlpha)))
        return ImageCodec::Invalid(error, "unsupported DDS pixel format");
    // Only whole bytes from 1 to 4 pass, which LoadPixel and the row arithmetic in DecodeLevel
    // rely on.
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return ImageCodec::Invalid(error, "unsupported DDS bit count");
    // Clears mask bits beyond the pixel, for 16 bits all above 0xFFFF. The 32-bit case is apart
    // because shifting a 32-bit value by 32 is undefined.
    const uint32_t keep = bitCount == 32 ? 0xFFFFFFFFu : (1u << bitCount) - 1;
    // An alpha mask counts only when a flag announces it; otherwise it is taken as 0, whatever the
    // header holds.
    const uint32_t alpha = (pixelFlags & (kPixelAlphaPixels | kPixelAlpha)) ? a & keep : 0;
    if (pixelFlags & kPixelAlpha) {
        l.masks = PixelMasks(0, 0, 0, alpha);
    } else if (pixelFlags & kPixelLuminance) {
        l.masks = PixelMasks::Luminance(r & keep, alpha);
    } else {
        l.masks = PixelMasks(r & keep, g & keep, b & keep, alpha);
    }
    if (l.masks.IsEmpty())
        return ImageCodec::Invalid(error, "DDS pixel format without masks");
    l.masked = true;
    l.bitCount = bitCount;
    l.format = MaskedFormat(bitCount, pixelFlags, r & keep, g & keep, b & keep, alpha);
    return D3D_OK;
}

// Builds the pixel from little-endian bytes, at any alignment: 0x00, 0xF8 gives 0xF800, full red
// in R5G6B5.
uint32_t LoadPixel(const uint8_t* p, uint32_t bytes)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

// Relies on the caller having checked that LevelBytes bytes are readable at `bits`.
void DecodeLevel(const DdsLayout& l, const uint8_t* bits, uint32_t width, uint32_t height, Image32& out)
{
    if (!l.masked) {
        // For DXT the pitch is the length of a row of blocks, not of pixels: a width of 5 in DXT1
        // gives 16 bytes.
        const size_t pitch =
            l.blocks ? size_t((width + 3) / 4) * (l.format == D3DFMT_DXT1 ? 8 : 16) : size_t(width) * (l.bitCount / 8);
        PixelConvert::ToArgb(l.format, bits, pitch, width, height, out);
        return;
    }
    const uint32_t bytes = l.bitCount / 8;
    out = Image32(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = bits + size_t(y) * width * bytes;
        uint32_t* row = out.Row(y);
        for (uint32_t x = 0; x < width; ++x, p += bytes)
            row[x] = l.masks.ToArgb(LoadPixel(p, bytes));
    }
}

} // namespace

bool DdsCodec::IsDds(const uint8_t* data, size_t size)
{
    return size >= 4 && std::memcmp(data, "DDS ", 4) == 0;
}

GfxResult DdsCodec::ReadInfo(const uint8_t* data, size_t size, ImageInfo& info, std::string* error)
{
    DdsLayout l;
    const GfxResult r = ParseLayout(data, size, l, error);
    if (GfxFailed(r))
        return r;
    // Reached only with a valid header, so a failure leaves the caller's info as it was.
    info = ImageInfo();
    info.Width = l.width;
    info.Height = l.height;
    info.Depth = l.depth;
    info.MipLevels = l.levels;
    info.Format = l.format;
    info.ResourceType = l.cube     ? ImageResourceType::CubeTexture
                        : l.volume ? ImageResourceType::VolumeTexture
                                   : ImageResourceType::Texture;
    info.FileFormat = ImageFileFormat::Dds;
    return D3D_OK;
}

GfxResult DdsCodec::Decode(const uint8_t* data, size_t size, const ImageLimits& limits, bool firstOnly, ImageSet& set,
                           std::string* error)
{
    DdsLayout l;
    GfxResult r = ParseLayout(data, size, l, error);
    if (GfxFailed(r))
        return r;
    if (l.volume)
        return ImageCodec::Invalid(error, "DDS volume textures are not supported");
    if (l.cube && l.faces != 6)
        return ImageCodec::Invalid(error, "DDS cube map without all six faces");

    // Bounds both sides before the loop below multiplies them for each level.
    r = ImageCodec::CheckSize(l.width, l.height, uint64_t(l.width) * l.height, limits, error);
    if (GfxFailed(r))
        return r;
    // Every stored surface must be there before anything is decoded.
    uint64_t faceBytes = 0, facePixels = 0;
    for (uint32_t i = 0; i < l.levels; ++i) {
        const uint32_t w = ImageResize::MipSide(l.width, i), h = ImageResize::MipSide(l.height, i);
        faceBytes += LevelBytes(l, w, h);
        facePixels += uint64_t(w) * h;
    }
    // The subtraction cannot wrap, as ParseLayout refused anything under 128 bytes. All faces and
    // levels are required even with firstOnly. A 4 x 4 DXT1 cube map with 3 levels needs 8 + 8 + 8
    // bytes a face, 144 in all.
    if (faceBytes * l.faces > size - kHeaderEnd)
        return ImageCodec::Invalid(error, "DDS data truncated");
    const uint32_t faces = firstOnly ? 1 : l.faces;
    const uint32_t levels = firstOnly ? 1 : l.levels;
    // Counts only what will be decoded, so the first picture of a large cube map can pass where
    // the whole set would not.
    const uint64_t pixels = firstOnly ? uint64_t(l.width) * l.height : facePixels * faces;
    r = ImageCodec::CheckSize(l.width, l.height, pixels, limits, error);
    if (GfxFailed(r))
        return r;

    // Built aside and moved out at the end, so `set` keeps its old content on failure.
    ImageSet result;
    // The same bytes parsed above, so the result needs no check. Info describes the file, and its
    // MipLevels can exceed the Levels set below when firstOnly is on.
    ReadInfo(data, size, result.Info, nullptr);
    result.Faces = faces;
    result.Levels = levels;
    result.Surfaces.resize(size_t(faces) * levels);
    for (uint32_t f = 0; f < faces; ++f) {
        // Each face is stored with its full mip chain before the next face begins, so faces lie
        // faceBytes apart.
        const uint8_t* p = data + kHeaderEnd + f * faceBytes;
        for (uint32_t i = 0; i < levels; ++i) {
            const uint32_t w = ImageResize::MipSide(l.width, i), h = ImageResize::MipSide(l.height, i);
            // The index matches ImageSet::Surface: face by face, levels in order.
            DecodeLevel(l, p, w, h, result.Surfaces[size_t(f) * levels + i]);
            p += LevelBytes(l, w, h);
        }
    }
    set = std::move(result);
    return D3D_OK;
}
