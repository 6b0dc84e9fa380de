#include "platform/gfx/codecs/TgaCodec.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gfx/ByteOrder.h"
#include "platform/gfx/codecs/ImageCodec.h"

namespace {

constexpr size_t kHeaderSize = 18;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// The TGA 2.0 footer closes the file: extension area offset, developer area offset, then this
// signature with its full stop and terminating zero.
constexpr size_t kFooterSize = 26;
constexpr char kFooterSignature[] = "TRUEVISION-XFILE.";
// The extension area starts with its own size; its last byte is the attributes type.
constexpr uint32_t kExtensionSize = 495;
constexpr uint32_t kAttributesTypeOffset = 494;

// What the attribute (alpha) bits of the pixels hold, as the extension area's attributes type
// says: 0 none, 1 and 2 data to ignore, 3 alpha, 4 premultiplied alpha. Without an extension
// area the bits are alpha.
enum class AttributeUse
{
    Alpha,
    Ignored,
    PremultipliedAlpha,
};

struct TgaLayout
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t type = 0;      // 1 colour-mapped, 2 true colour, 3 grey; +8 run-length encoded
    uint32_t depth = 0;     // bits per stored pixel
    uint32_t alphaBits = 0; // attribute bits of the descriptor
    AttributeUse attributes = AttributeUse::Alpha;
    bool topDown = false;
    bool rightToLeft = false;
    uint32_t mapFirst = 0;
    uint32_t mapLength = 0;
    uint32_t mapEntryBits = 0;
    size_t mapOffset = 0;
    size_t pixelOffset = 0;
    GfxFormat format = D3DFMT_UNKNOWN;

    bool Compressed() const { return type >= 9; }
    bool HasAlpha() const { return attributes != AttributeUse::Ignored; }
    uint32_t Kind() const { return type & 7; }
    uint32_t PixelBytes() const { return (depth + 7) / 8; }
};

uint32_t Scale5(uint32_t v)
{
    return (v * 255 + 15) / 31;
}

// A 15- or 16-bit pixel: x rrrrr ggggg bbbbb, the top bit alpha when the header says so.
uint32_t From16(uint32_t w, bool alpha)
{
    const uint32_t a = alpha ? ((w & 0x8000) ? 255 : 0) : 255;
    return Image32::Argb(a, Scale5((w >> 10) & 31), Scale5((w >> 5) & 31), Scale5(w & 31));
}

// A colour channel stored multiplied by its alpha, back to its own value.
uint32_t Unpremultiply(uint32_t c, uint32_t a)
{
    return a == 0 ? 0 : std::min<uint32_t>(255, (c * 255 + a / 2) / a);
}

// A pixel with 8 bits of attribute data, as the extension area says to read them.
uint32_t WithAttributes(const TgaLayout& l, uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    switch (l.attributes) {
    case AttributeUse::Ignored:
        return Image32::Argb(255, r, g, b);
    case AttributeUse::PremultipliedAlpha:
        return Image32::Argb(a, Unpremultiply(r, a), Unpremultiply(g, a), Unpremultiply(b, a));
    case AttributeUse::Alpha:
        break;
    }
    return Image32::Argb(a, r, g, b);
}

// The attributes type of a TGA 2.0 extension area, when the file ends with the footer and the
// area it names lies inside the file before the footer.
AttributeUse ReadAttributeUse(const uint8_t* d, size_t n)
{
    if (n < kHeaderSize + kFooterSize)
        return AttributeUse::Alpha;
    const uint8_t* footer = d + n - kFooterSize;
    if (std::memcmp(footer + 8, kFooterSignature, sizeof kFooterSignature) != 0)
        return AttributeUse::Alpha;
    const size_t offset = ByteOrder::U32(footer);
    if (offset < kHeaderSize || offset > n - kFooterSize || n - kFooterSize - offset < kExtensionSize ||
        ByteOrder::U16(d + offset) < kExtensionSize)
        return AttributeUse::Alpha;
    switch (d[offset + kAttributesTypeOffset]) {
    case 0:
    case 1:
    case 2:
        return AttributeUse::Ignored;
    case 4:
        return AttributeUse::PremultipliedAlpha;
    default:
        return AttributeUse::Alpha;
    }
}

GfxResult ParseLayout(const uint8_t* d, size_t n, TgaLayout& l, std::string* error)
{
    if (n < kHeaderSize)
        return ImageCodec::Invalid(error, "TGA header truncated");
    const uint32_t idLength = d[0];
    const uint32_t mapType = d[1];
    l.type = d[2];
    l.mapFirst = ByteOrder::U16(d + 3);
    l.mapLength = ByteOrder::U16(d + 5);
    l.mapEntryBits = d[7];
    l.width = ByteOrder::U16(d + 12);
    l.height = ByteOrder::U16(d + 14);
    l.depth = d[16];
    const uint32_t descriptor = d[17];
    l.alphaBits = descriptor & 0x0F;
    l.rightToLeft = (descriptor & 0x10) != 0;
    l.topDown = (descriptor & 0x20) != 0;
    l.attributes = ReadAttributeUse(d, n);

    if (mapType > 1)
        return ImageCodec::Invalid(error, "bad TGA colour map type");
    switch (l.type) {
    case 1:
    case 9:
        if (mapType != 1 || (l.depth != 8 && l.depth != 16))
            return ImageCodec::Invalid(error, "bad colour-mapped TGA");
        break;
    case 2:
    case 10:
        if (l.depth != 15 && l.depth != 16 && l.depth != 24 && l.depth != 32)
            return ImageCodec::Invalid(error, "bad TGA pixel depth");
        break;
    case 3:
    case 11:
        if (l.depth != 8 && l.depth != 16)
            return ImageCodec::Invalid(error, "bad grey TGA pixel depth");
        break;
    default:
        return ImageCodec::Invalid(error, "unsupported TGA image type");
    }
    if (mapType == 1) {
        const uint32_t e = l.mapEntryBits;
        if (e != 15 && e != 16 && e != 24 && e != 32)
            return ImageCodec::Invalid(error, "bad TGA colour map entry size");
        if (l.Kind() == 1 && l.mapLength == 0)
            return ImageCodec::Invalid(error, "empty TGA colour map");
    }
    if (l.width == 0 || l.height == 0)
        return ImageCodec::Invalid(error, "bad TGA size");

    if (mapType == 0)
        l.mapLength = 0; // the colour map fields mean nothing without a map
    l.mapOffset = kHeaderSize + idLength;
    const size_t mapBytes = mapType == 1 ? static_cast<size_t>(l.mapLength) * ((l.mapEntryBits + 7) / 8) : 0;
    l.pixelOffset = l.mapOffset + mapBytes;
    if (l.pixelOffset > n)
        return ImageCodec::Invalid(error, "TGA colour map truncated");

    const bool alpha = l.HasAlpha();
    switch (l.Kind()) {
    case 1:
        l.format = alpha && (l.mapEntryBits == 32 || (l.mapEntryBits == 16 && l.alphaBits == 1)) ? D3DFMT_A8R8G8B8
                                                                                                 : D3DFMT_X8R8G8B8;
        break;
    case 3:
        l.format = alpha && l.depth == 16 ? D3DFMT_A8L8 : D3DFMT_L8;
        break;
    default:
        if (l.depth == 32)
            l.format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        else if (l.depth == 24)
            l.format = D3DFMT_R8G8B8;
        else
            l.format = alpha && l.depth == 16 && l.alphaBits == 1 ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
        break;
    }
    return D3D_OK;
}

std::vector<uint32_t> ReadColorMap(const uint8_t* d, const TgaLayout& l)
{
    std::vector<uint32_t> map(l.mapLength);
    const uint8_t* p = d + l.mapOffset;
    for (uint32_t i = 0; i < l.mapLength; ++i) {
        switch (l.mapEntryBits) {
        case 15:
        case 16:
            map[i] = From16(ByteOrder::U16(p), l.HasAlpha() && l.mapEntryBits == 16 && l.alphaBits == 1);
            p += 2;
            break;
        case 24:
            map[i] = Image32::Argb(255, p[2], p[1], p[0]);
            p += 3;
            break;
        default:
            map[i] = WithAttributes(l, p[3], p[2], p[1], p[0]);
            p += 4;
            break;
        }
    }
    return map;
}

// One stored pixel as an A8R8G8B8 word.
uint32_t ReadPixel(const uint8_t* p, const TgaLayout& l, const std::vector<uint32_t>& map)
{
    switch (l.Kind()) {
    case 1: {
        const uint32_t index = l.depth == 16 ? ByteOrder::U16(p) : p[0];
        return index >= l.mapFirst && index - l.mapFirst < map.size() ? map[index - l.mapFirst] : kOpaqueBlack;
    }
    case 3:
        return l.depth == 16 ? WithAttributes(l, p[1], p[0], p[0], p[0]) : Image32::Argb(255, p[0], p[0], p[0]);
    default:
        switch (l.depth) {
        case 15:
        case 16:
            return From16(ByteOrder::U16(p), l.HasAlpha() && l.depth == 16 && l.alphaBits == 1);
        case 24:
            return Image32::Argb(255, p[2], p[1], p[0]);
        default:
            return WithAttributes(l, p[3], p[2], p[1], p[0]);
        }
    }
}

} // namespace

bool TgaCodec::IsTga(const uint8_t* data, size_t size)
{
    TgaLayout l;
    return GfxSucceeded(ParseLayout(data, size, l, nullptr)) && (data[17] & 0xC0) == 0;
}

GfxResult TgaCodec::ReadInfo(const uint8_t* data, size_t size, ImageInfo& info, std::string* error)
{
    TgaLayout l;
    const GfxResult r = ParseLayout(data, size, l, error);
    if (GfxFailed(r))
        return r;
    info = ImageInfo();
    info.Width = l.width;
    info.Height = l.height;
    info.Format = l.format;
    info.FileFormat = ImageFileFormat::Tga;
    return D3D_OK;
}

GfxResult TgaCodec::Decode(const uint8_t* data, size_t size, const ImageLimits& limits, Image32& image,
                           std::string* error)
{
    TgaLayout l;
    GfxResult r = ParseLayout(data, size, l, error);
    if (GfxFailed(r))
        return r;
    const uint64_t pixels = static_cast<uint64_t>(l.width) * l.height;
    const uint32_t bytes = l.PixelBytes();
    const size_t available = size - l.pixelOffset;
    if (!l.Compressed()) {
        if (pixels * bytes > available)
            return ImageCodec::Invalid(error, "TGA pixel data truncated");
    } else {
        // Every packet gives at most 128 pixels and takes its header byte and at least one pixel.
        if ((pixels + 127) / 128 * (1 + bytes) > available)
            return ImageCodec::Invalid(error, "TGA pixel data truncated");
    }
    r = ImageCodec::CheckSize(l.width, l.height, pixels, limits, error);
    if (GfxFailed(r))
        return r;

    const std::vector<uint32_t> map = ReadColorMap(data, l);
    Image32 img(l.width, l.height);
    // Pixels come in stored order; `place` puts the i-th one where the origin says.
    auto place = [&](uint64_t i, uint32_t argb) {
        const uint32_t row = static_cast<uint32_t>(i / l.width);
        const uint32_t col = static_cast<uint32_t>(i % l.width);
        img.At(l.rightToLeft ? l.width - 1 - col : col, l.topDown ? row : l.height - 1 - row) = argb;
    };
    const uint8_t* p = data + l.pixelOffset;
    const uint8_t* end = data + size;
    if (!l.Compressed()) {
        for (uint64_t i = 0; i < pixels; ++i, p += bytes)
            place(i, ReadPixel(p, l, map));
    } else {
        uint64_t i = 0;
        while (i < pixels) {
            if (end - p < 1 + static_cast<ptrdiff_t>(bytes))
                return ImageCodec::Invalid(error, "TGA run-length data truncated");
            const uint32_t header = *p++;
            const uint64_t count = std::min<uint64_t>((header & 0x7F) + 1, pixels - i);
            if (header & 0x80) {
                const uint32_t argb = ReadPixel(p, l, map);
                p += bytes;
                for (uint64_t k = 0; k < count; ++k)
                    place(i++, argb);
            } else {
                if (static_cast<uint64_t>(end - p) < ((header & 0x7F) + 1) * uint64_t(bytes))
                    return ImageCodec::Invalid(error, "TGA run-length data truncated");
                for (uint64_t k = 0; k < count; ++k, p += bytes)
                    place(i++, ReadPixel(p, l, map));
                p += ((header & 0x7F) + 1 - count) * bytes;
            }
        }
    }
    image = std::move(img);
    return D3D_OK;
}
