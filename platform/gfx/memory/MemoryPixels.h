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
    // The bytes, zero-filled first when they were put off (then filled with the colour FillLater kept).
    std::vector<uint8_t>& Bytes();
    // Whether the memory is still put off.
    bool PutOff() const { return putOff; }

    // Colour formats: a fill of the whole picture while its memory is put off is kept instead of done, and done
    // when Bytes() first asks for the memory, so that a picture filled and then drawn over or swapped away
    // (the buffers of a new swap chain start black) costs no memory until it is reached. False, doing nothing,
    // when the memory is had already, the format cannot be written or the rectangle is not the whole picture.
    bool FillLater(const GfxRect& r, uint32_t argb);
    // Exchanges the two pictures' memory, and whether it is put off with the fill kept, without reaching it.
    void SwapWith(MemoryPixels& other);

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
    // The colour of a whole-picture fill kept while the memory is put off (FillLater).
    bool fillKept = false;
    uint32_t keptFill = 0;
};

// Copies (and converts, and scales) a rectangle of colour pixels into another. Both formats are
// convertible colour formats; the rectangles lie inside their pictures.
void MemoryCopyPixels(const MemoryPixels& src, const GfxRect& s, MemoryPixels& dst, const GfxRect& d,
                      GfxTextureFilter filter);
