/*
 * Holds a picture's pixels as packed rows, fills them with colour or depth, reads depth back, and
 * copies or scales between pictures. Allocate fixes the layout and may put the memory off; Bytes
 * makes it on first use and then carries out the fill FillLater kept. Pixel addressing, fills and
 * copies use the vector directly, so a put-off picture must go through Bytes first. They check no
 * bounds: rectangles lie inside the picture, right and bottom exclusive.
 */
#include "platform/gfx/memory/MemoryPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/gfx/Formats.h"
#include "platform/gfx/GfxResourceChecks.h"
#include "platform/gfx/PixelConvert.h"

namespace {

uint32_t BytesPerPixel(GfxFormat format)
{
    // Whole bytes only: a format with fewer than 8 bits per pixel would give 0.
    return GfxFormatBitsPerPixel(format) / 8;
}

uint32_t Channel(uint32_t argb, int shift)
{
    return (argb >> shift) & 0xFF;
}

// Packed depth (and stencil) of the depth formats: D16 as a 16-bit fraction, D24X8 and D24S8 as a
// 24-bit fraction in the top bits with the stencil in the low byte, D32 as a 32-bit fraction.
void WriteDepth(GfxFormat format, uint8_t* pixel, bool writeDepth, float z, bool writeStencil, uint32_t stencil)
{
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: {
        if (!writeDepth)
            return;
        // 0.5 gives 32767.5, which rounds to 32768; 1.0 gives 65535.
        auto v = static_cast<uint16_t>(std::lround(static_cast<double>(z) * 65535.0));
        std::memcpy(pixel, &v, 2);
        return;
    }
    case D3DFMT_D24X8:
    case D3DFMT_D24S8: {
        // The word is read first so that the part not asked for, depth or stencil, keeps its bits.
        uint32_t v;
        std::memcpy(&v, pixel, 4);
        if (writeDepth)
            v = (static_cast<uint32_t>(std::lround(static_cast<double>(z) * 16777215.0)) << 8) | (v & 0xFF);
        // D24X8 has no stencil: its low byte stays as it was.
        if (writeStencil && format == D3DFMT_D24S8)
            v = (v & 0xFFFFFF00u) | (stencil & 0xFF);
        std::memcpy(pixel, &v, 4);
        return;
    }
    case D3DFMT_D32: {
        if (!writeDepth)
            return;
        // llround, because the largest value, 4294967295, does not fit a 32-bit long.
        auto v = static_cast<uint32_t>(std::llround(static_cast<double>(z) * 4294967295.0));
        std::memcpy(pixel, &v, 4);
        return;
    }
    default:
        return;
    }
}

} // namespace

GfxResult MemoryPixels::Allocate(GfxFormat f, uint32_t w, uint32_t h, bool later)
{
    format = f;
    width = w;
    height = h;
    pitch = GfxFormatRowBytes(f, w);
    rows = GfxFormatRowCount(f, h);
    putOff = false;
    fillKept = false;
    // Multiplied in 64 bits, so that a huge picture is refused instead of wrapping to a small
    // size.
    const uint64_t size = static_cast<uint64_t>(pitch) * rows;
    if (pitch == 0 || size > kGfxMaxResourceBytes)
        return E_OUTOFMEMORY;
    // The size check above has passed and pitch and rows are set, so the layout can be used before
    // the memory exists.
    if (later) {
        bytes.clear();
        putOff = true;
        return D3D_OK;
    }
    return GfxAllocate(bytes, size);
}

std::vector<uint8_t>& MemoryPixels::Bytes()
{
    if (putOff) {
        // Memory that cannot be had now fails as any other allocation of the program does.
        bytes.assign(static_cast<size_t>(pitch) * rows, 0);
        // Cleared only after the assignment, so if that throws the picture is still put off with
        // its fill kept.
        putOff = false;
        if (fillKept) {
            fillKept = false;
            // FillRect writes through the vector, which by now has its full size.
            FillRect(GfxFullRect(width, height), keptFill);
        }
    }
    return bytes;
}

bool MemoryPixels::FillLater(const GfxRect& r, uint32_t argb)
{
    // Only one colour is kept, so the fill must cover everything: for 640x480 the rectangle has to
    // be 0, 0, 640, 480. A second such fill replaces the first.
    if (!putOff || !PixelConvert::CanWrite(format) || r.left != 0 || r.top != 0 ||
        r.right != static_cast<int32_t>(width) || r.bottom != static_cast<int32_t>(height))
        return false;
    fillKept = true;
    keptFill = argb;
    return true;
}

// Format, size and pitch are not exchanged, so both pictures must already agree in them.
void MemoryPixels::SwapWith(MemoryPixels& other)
{
    std::swap(bytes, other.bytes);
    std::swap(putOff, other.putOff);
    std::swap(fillKept, other.fillKept);
    std::swap(keptFill, other.keptFill);
}

uint8_t* MemoryPixels::At(uint32_t x, uint32_t y)
{
    return Row(y) + static_cast<size_t>(x) * BytesPerPixel(format);
}

const uint8_t* MemoryPixels::At(uint32_t x, uint32_t y) const
{
    return Row(y) + static_cast<size_t>(x) * BytesPerPixel(format);
}

void MemoryPixels::FillRect(const GfxRect& r, uint32_t argb)
{
    if (!PixelConvert::CanWrite(format))
        return;
    // The colour is converted once and its bytes repeated; four bytes hold the widest pixel
    // written here.
    uint8_t pixel[4] = {};
    PixelConvert::WritePixel(format, argb, pixel);
    const uint32_t bpp = BytesPerPixel(format);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* p = At(static_cast<uint32_t>(r.left), static_cast<uint32_t>(y));
        for (int32_t x = r.left; x < r.right; ++x, p += bpp)
            std::memcpy(p, pixel, bpp);
    }
}

void MemoryPixels::FillDepth(const GfxRect& r, bool writeDepth, float z, bool writeStencil, uint32_t stencil)
{
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            WriteDepth(format, At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)), writeDepth, z, writeStencil,
                       stencil);
}

float MemoryPixels::DepthAt(uint32_t x, uint32_t y) const
{
    const uint8_t* pixel = At(x, y);
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: {
        uint16_t v;
        std::memcpy(&v, pixel, 2);
        // Divides by the same maximum WriteDepth multiplies by, so 0 and 1 come back exactly.
        return static_cast<float>(v / 65535.0);
    }
    case D3DFMT_D24X8:
    case D3DFMT_D24S8: {
        uint32_t v;
        std::memcpy(&v, pixel, 4);
        return static_cast<float>((v >> 8) / 16777215.0);
    }
    case D3DFMT_D32: {
        uint32_t v;
        std::memcpy(&v, pixel, 4);
        return static_cast<float>(v / 4294967295.0);
    }
    default:
        return 0.0f;
    }
}

void MemoryCopyPixels(const MemoryPixels& src, const GfxRect& s, MemoryPixels& dst, const GfxRect& d,
                      GfxTextureFilter filter)
{
    const uint32_t sw = static_cast<uint32_t>(s.right - s.left);
    const uint32_t sh = static_cast<uint32_t>(s.bottom - s.top);
    const uint32_t dw = static_cast<uint32_t>(d.right - d.left);
    const uint32_t dh = static_cast<uint32_t>(d.bottom - d.top);

    // Same size and format: rows are copied as they are, so no channel passes through a
    // conversion.
    if (sw == dw && sh == dh && src.format == dst.format) {
        const size_t rowBytes = static_cast<size_t>(sw) * BytesPerPixel(src.format);
        for (uint32_t y = 0; y < sh; ++y)
            std::memmove(dst.At(static_cast<uint32_t>(d.left), static_cast<uint32_t>(d.top) + y),
                         src.At(static_cast<uint32_t>(s.left), static_cast<uint32_t>(s.top) + y), rowBytes);
        return;
    }

    auto read = [&](uint32_t x, uint32_t y) {
        return PixelConvert::ReadPixel(src.format,
                                       src.At(static_cast<uint32_t>(s.left) + x, static_cast<uint32_t>(s.top) + y));
    };
    auto write = [&](uint32_t x, uint32_t y, uint32_t argb) {
        PixelConvert::WritePixel(dst.format, argb,
                                 dst.At(static_cast<uint32_t>(d.left) + x, static_cast<uint32_t>(d.top) + y));
    };
    // Same size but another format: each pixel goes through 32-bit ARGB.
    if (sw == dw && sh == dh) {
        for (uint32_t y = 0; y < sh; ++y)
            for (uint32_t x = 0; x < sw; ++x)
                write(x, y, read(x, y));
        return;
    }
    for (uint32_t y = 0; y < dh; ++y) {
        for (uint32_t x = 0; x < dw; ++x) {
            uint32_t argb;
            if (filter == D3DTEXF_LINEAR) {
                // Bilinear between the four source pixels around the destination pixel's centre.
                double fx = (x + 0.5) * sw / dw - 0.5;
                // Pixel centres are mapped onto each other. From 2 rows to 4, y = 1 gives 1.5 * 2
                // / 4 - 0.5 = 0.25, a quarter of the way from row 0 to row 1.
                double fy = (y + 0.5) * sh / dh - 0.5;
                // Near the edges the centre falls outside the source (-0.25 for the first pixel
                // above); clamping repeats the edge pixel and keeps the casts below from going
                // negative.
                fx = std::clamp(fx, 0.0, static_cast<double>(sw - 1));
                fy = std::clamp(fy, 0.0, static_cast<double>(sh - 1));
                auto x0 = static_cast<uint32_t>(fx);
                auto y0 = static_cast<uint32_t>(fy);
                // On the last column both neighbours are the same pixel.
                uint32_t x1 = std::min(x0 + 1, sw - 1);
                uint32_t y1 = std::min(y0 + 1, sh - 1);
                double tx = fx - x0;
                double ty = fy - y0;
                uint32_t p00 = read(x0, y0), p10 = read(x1, y0), p01 = read(x0, y1), p11 = read(x1, y1);
                argb = 0;
                // Blends the four 8-bit channels separately, alpha included, first along x, then
                // along y.
                for (int shift = 0; shift < 32; shift += 8) {
                    double top = Channel(p00, shift) * (1 - tx) + Channel(p10, shift) * tx;
                    double bottom = Channel(p01, shift) * (1 - tx) + Channel(p11, shift) * tx;
                    auto c = static_cast<uint32_t>(std::lround(top * (1 - ty) + bottom * ty));
                    argb |= std::min(c, 255u) << shift;
                }
            } else {
                // Picks the source pixel under the destination pixel's centre in whole numbers, 64
                // bits wide against overflow: from 4 columns to 2, x = 0 takes column 1 and x = 1
                // column 3.
                uint32_t sx = static_cast<uint32_t>((2ull * x + 1) * sw / (2ull * dw));
                uint32_t sy = static_cast<uint32_t>((2ull * y + 1) * sh / (2ull * dh));
                argb = read(std::min(sx, sw - 1), std::min(sy, sh - 1));
            }
            write(x, y, argb);
        }
    }
}
