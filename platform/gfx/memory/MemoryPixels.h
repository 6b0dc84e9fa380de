#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/GfxResult.h"
#include "platform/gfx/GfxTypes.h"

// Pixel memory of one surface or texture level of the memory backend: packed rows, pitch = the
// row's bytes.
struct MemoryPixels
{
    GfxFormat format = D3DFMT_UNKNOWN;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    uint32_t rows = 0;
    // Empty while the memory is put off (see Allocate): use Bytes() to reach it.
    std::vector<uint8_t> bytes;

    // All zero; E_OUTOFMEMORY when the picture is larger than a resource may be or the memory
    // cannot be had. With later, the memory is had only when Bytes() first asks for it and reads
    // as zero until then: a texture level that is never locked or drawn (the lower levels of a
    // picture only its top level is drawn from) costs no memory and no page faults.
    GfxResult Allocate(GfxFormat f, uint32_t w, uint32_t h, bool later = false);
    // The bytes, zero-filled first when they were put off.
    std::vector<uint8_t>& Bytes();

    uint8_t* Row(uint32_t y) { return bytes.data() + static_cast<size_t>(y) * pitch; }
    const uint8_t* Row(uint32_t y) const { return bytes.data() + static_cast<size_t>(y) * pitch; }
    uint8_t* At(uint32_t x, uint32_t y);
    const uint8_t* At(uint32_t x, uint32_t y) const;

    // Colour formats: fills the rectangle (inside the picture) with the colour.
    void FillRect(const GfxRect& r, uint32_t argb);
    // Depth formats: writes the depth (0..1) and, for D24S8, the stencil of the rectangle as asked.
    void FillDepth(const GfxRect& r, bool writeDepth, float z, bool writeStencil, uint32_t stencil);
    // The depth at a pixel of a depth format as 0..1.
    float DepthAt(uint32_t x, uint32_t y) const;

private:
    bool putOff = false;
};

// Copies (and converts, and scales) a rectangle of colour pixels into another. Both formats are
// convertible colour formats; the rectangles lie inside their pictures.
void MemoryCopyPixels(const MemoryPixels& src, const GfxRect& s, MemoryPixels& dst, const GfxRect& d,
                      GfxTextureFilter filter);
