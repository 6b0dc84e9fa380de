/*
 * Translates pixels through two format switches, ReadPixel and WritePixel, which ToArgb and
 * FromArgb apply while stepping through a level by its pitch. ToArgb sends DXT levels through
 * DecodeBlock instead, where DecodeColor fills 16 texels and SetAlpha then replaces their alpha.
 * CanRead and CanWrite guard the two level methods, so their lists and the switches have to stay
 * in step. Nothing is kept between calls.
 */
#include "platform/gfx/PixelConvert.h"

#include <algorithm>

namespace {

// Rounds to the nearest 8-bit value by adding half the divisor: a 5-bit 16 gives (4080 + 15) / 31
// = 132, and Reduce turns 132 back into 16. The result can differ from the bit replication in
// Unpack565, where a 5-bit 3 is 24 instead of 25.
uint32_t Expand(uint32_t v, uint32_t bits)
{
    const uint32_t max = (1u << bits) - 1;
    return (v * 255 + max / 2) / max;
}

uint32_t Reduce(uint32_t v, uint32_t bits)
{
    const uint32_t max = (1u << bits) - 1;
    return (v * max + 127) / 255;
}

uint32_t Load16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}

uint32_t Load32(const uint8_t* p)
{
    return Load16(p) | (Load16(p + 2) << 16);
}

void Store16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Store32(uint8_t* p, uint32_t v)
{
    Store16(p, v & 0xFFFF);
    Store16(p + 2, v >> 16);
}

// The 5:6:5 colour of a DXT block as 8-bit channels, by bit replication.
void Unpack565(uint32_t c, uint32_t rgb[3])
{
    // The top bits refill the low ones, so 31 becomes 248 | 7 = 255 and 0 stays 0.
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    rgb[0] = (r << 3) | (r >> 2);
    rgb[1] = (g << 2) | (g >> 4);
    rgb[2] = (b << 3) | (b >> 2);
}

void DecodeColor(const uint8_t* block, bool alwaysFour, uint32_t out[16])
{
    // The raw 16-bit words are compared, not the unpacked colours: their order selects four
    // colours, or three plus transparent black, unless alwaysFour is set.
    const uint32_t c0 = Load16(block), c1 = Load16(block + 2);
    uint32_t p[4][4]; // a, r, g, b
    uint32_t a[3], b[3];
    Unpack565(c0, a);
    Unpack565(c1, b);
    p[0][0] = p[1][0] = p[2][0] = p[3][0] = 255;
    for (int i = 0; i < 3; ++i) {
        p[0][i + 1] = a[i];
        p[1][i + 1] = b[i];
        if (c0 > c1 || alwaysFour) {
            p[2][i + 1] = (2 * a[i] + b[i]) / 3;
            p[3][i + 1] = (a[i] + 2 * b[i]) / 3;
        } else {
            p[2][i + 1] = (a[i] + b[i]) / 2;
            p[3][i + 1] = 0;
        }
    }
    if (!(c0 > c1 || alwaysFour))
        p[3][0] = 0; // the fourth entry of a three-colour block is transparent black
    // Two bits per texel, lowest first: texel 5 takes bits 10 and 11.
    const uint32_t indices = Load32(block + 4);
    for (int t = 0; t < 16; ++t) {
        const uint32_t* c = p[(indices >> (2 * t)) & 3];
        out[t] = Image32::Argb(c[0], c[1], c[2], c[3]);
    }
}

void SetAlpha(uint32_t out[16], int t, uint32_t alpha)
{
    out[t] = (out[t] & 0x00FFFFFFu) | (alpha << 24);
}

} // namespace

bool PixelConvert::CanRead(GfxFormat format)
{
    switch (format) {
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return true;
    default:
        return CanWrite(format);
    }
}

// A format listed here needs a case in both ReadPixel and WritePixel; without one, reads give 0
// and writes leave the bytes alone, with no error.
bool PixelConvert::CanWrite(GfxFormat format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_A8L8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        return true;
    default:
        return false;
    }
}

uint32_t PixelConvert::ReadPixel(GfxFormat format, const uint8_t* p)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
        return Load32(p);
    case D3DFMT_X8R8G8B8:
        return Load32(p) | 0xFF000000u;
    case D3DFMT_R8G8B8:
        return Image32::Argb(255, p[2], p[1], p[0]);
    case D3DFMT_R5G6B5: {
        const uint32_t v = Load16(p);
        return Image32::Argb(255, Expand(v >> 11, 5), Expand((v >> 5) & 63, 6), Expand(v & 31, 5));
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        const uint32_t v = Load16(p);
        // The conditional applies to the whole || expression, so the X format is opaque whatever
        // its top bit holds.
        const uint32_t a = format == D3DFMT_X1R5G5B5 || (v & 0x8000) ? 255 : 0;
        return Image32::Argb(a, Expand((v >> 10) & 31, 5), Expand((v >> 5) & 31, 5), Expand(v & 31, 5));
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        const uint32_t v = Load16(p);
        // 17 is 255 / 15, so 4-bit values widen exactly: 10 becomes 170 and 15 becomes 255.
        const uint32_t a = format == D3DFMT_X4R4G4B4 ? 255 : (v >> 12) * 17;
        return Image32::Argb(a, ((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17);
    }
    case D3DFMT_A8:
        return static_cast<uint32_t>(p[0]) << 24;
    case D3DFMT_L8:
        return Image32::Argb(255, p[0], p[0], p[0]);
    case D3DFMT_A8L8:
        return Image32::Argb(p[1], p[0], p[0], p[0]);
    case D3DFMT_A8B8G8R8:
        return Image32::Argb(p[3], p[0], p[1], p[2]);
    case D3DFMT_X8B8G8R8:
        return Image32::Argb(255, p[0], p[1], p[2]);
    default:
        return 0;
    }
}

void PixelConvert::WritePixel(GfxFormat format, uint32_t argb, uint8_t* p)
{
    const uint32_t a = Image32::AlphaOf(argb), r = Image32::RedOf(argb), g = Image32::GreenOf(argb),
                   b = Image32::BlueOf(argb);
    switch (format) {
    case D3DFMT_A8R8G8B8:
        Store32(p, argb);
        break;
    case D3DFMT_X8R8G8B8:
        Store32(p, argb | 0xFF000000u);
        break;
    case D3DFMT_R8G8B8:
        p[0] = static_cast<uint8_t>(b);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(r);
        break;
    case D3DFMT_R5G6B5:
        Store16(p, (Reduce(r, 5) << 11) | (Reduce(g, 6) << 5) | Reduce(b, 5));
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        // One alpha bit: 128 and up is stored as opaque, 127 and below as transparent. The X
        // format gets its unused bit set.
        const uint32_t top = format == D3DFMT_X1R5G5B5 || a >= 128 ? 0x8000 : 0;
        Store16(p, top | (Reduce(r, 5) << 10) | (Reduce(g, 5) << 5) | Reduce(b, 5));
        break;
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        const uint32_t top = format == D3DFMT_X4R4G4B4 ? 15 : Reduce(a, 4);
        Store16(p, (top << 12) | (Reduce(r, 4) << 8) | (Reduce(g, 4) << 4) | Reduce(b, 4));
        break;
    }
    case D3DFMT_A8:
        p[0] = static_cast<uint8_t>(a);
        break;
    case D3DFMT_L8:
        // The weights add up to 256, so a grey keeps its value (white: (65280 + 128) >> 8 = 255);
        // pure red gives 77.
        p[0] = static_cast<uint8_t>((77 * r + 150 * g + 29 * b + 128) >> 8);
        break;
    case D3DFMT_A8L8:
        p[0] = static_cast<uint8_t>((77 * r + 150 * g + 29 * b + 128) >> 8);
        p[1] = static_cast<uint8_t>(a);
        break;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        p[0] = static_cast<uint8_t>(r);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(b);
        p[3] = static_cast<uint8_t>(format == D3DFMT_X8B8G8R8 ? 255 : a);
        break;
    default:
        break;
    }
}

// DXT2 to DXT5 blocks are 16 bytes, alpha in the first eight and colour in the last eight.
// DecodeColor writes whole words with alpha 255, so it has to run before SetAlpha.
void PixelConvert::DecodeBlock(GfxFormat format, const uint8_t* block, uint32_t out[16])
{
    if (format == D3DFMT_DXT1) {
        DecodeColor(block, false, out);
        return;
    }
    DecodeColor(block + 8, true, out);
    // Two texels share a byte, the even one in the low half: texel 5 is the high half of block[2].
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        // Explicit 4-bit alpha per texel.
        for (int t = 0; t < 16; ++t)
            SetAlpha(out, t, ((block[t / 2] >> (4 * (t % 2))) & 15) * 17);
        return;
    }
    // Interpolated alpha: two end points and 3-bit indices.
    const uint32_t a0 = block[0], a1 = block[1];
    uint32_t alpha[8] = {a0, a1, 0, 0, 0, 0, 0, 255};
    // The order of the end points picks the table. With 255 and 0, six values lie between them,
    // the first 6 * 255 / 7 = 218; with 0 and 255 only four, the first 51, and indices 6 and 7
    // mean 0 and 255. Equal end points take the second form.
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i)
            alpha[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (uint32_t i = 1; i < 5; ++i)
            alpha[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        alpha[6] = 0;
        alpha[7] = 255;
    }
    // The 16 indices fill 48 bits, hence the 64-bit word and the cast before shifting; texel 15
    // uses bits 45 to 47.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int t = 0; t < 16; ++t)
        SetAlpha(out, t, alpha[(bits >> (3 * t)) & 7]);
}

bool PixelConvert::ToArgb(GfxFormat format, const uint8_t* bits, size_t pitch, uint32_t width, uint32_t height,
                          Image32& out)
{
    if (!CanRead(format))
        return false;
    out = Image32(width, height);
    if (out.IsEmpty())
        return true;
    if (GfxFormatIsBlockCompressed(format)) {
        const size_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
        uint32_t texels[16];
        // Block counts round up: a width of 5 takes two blocks, and the bounds in the inner loops
        // drop the three columns of the second that lie outside the picture.
        for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
            const uint8_t* block = bits + by * pitch;
            for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx, block += blockBytes) {
                DecodeBlock(format, block, texels);
                for (uint32_t ty = 0; ty < 4 && by * 4 + ty < height; ++ty)
                    for (uint32_t tx = 0; tx < 4 && bx * 4 + tx < width; ++tx)
                        out.At(bx * 4 + tx, by * 4 + ty) = texels[ty * 4 + tx];
            }
        }
        return true;
    }
    const uint32_t bytes = GfxFormatBitsPerPixel(format) / 8;
    for (uint32_t y = 0; y < height; ++y) {
        // Each row starts afresh from the pitch, so padding after the last pixel is skipped.
        const uint8_t* p = bits + y * pitch;
        uint32_t* row = out.Row(y);
        for (uint32_t x = 0; x < width; ++x, p += bytes)
            row[x] = ReadPixel(format, p);
    }
    return true;
}

bool PixelConvert::FromArgb(const Image32& image, GfxFormat format, uint8_t* bits, size_t pitch)
{
    if (!CanWrite(format))
        return false;
    const uint32_t bytes = GfxFormatBitsPerPixel(format) / 8;
    for (uint32_t y = 0; y < image.Height(); ++y) {
        uint8_t* p = bits + y * pitch;
        const uint32_t* row = image.Row(y);
        for (uint32_t x = 0; x < image.Width(); ++x, p += bytes)
            WritePixel(format, row[x], p);
    }
    return true;
}
