#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// A device-independent bitmap in memory, as the image helpers hand pictures to
// the 2D side of the program: 24-bit (blue, green, red) or 32-bit (blue,
// green, red, a fourth byte) pixels, rows stored bottom-up (row 0 is the
// bottom row of the picture) and each row padded with zeros to a multiple of
// 4 bytes, the layout of a ".bmp" file's pixel data.
class DibSection
{
public:
    // Pictures up to this many pixels a side.
    static constexpr int32_t kMaxSide = 16384;

    // A zero-filled width x height bitmap of 24 or 32 bits per pixel; null for
    // another depth, a side below 1 or above kMaxSide, or when the memory
    // cannot be had.
    static std::unique_ptr<DibSection> Create(int32_t width, int32_t height, int bitsPerPixel);

    int32_t Width() const { return width; }
    int32_t Height() const { return height; }
    int BitsPerPixel() const { return bitsPerPixel; }
    // Bytes of one stored row, padding included.
    uint32_t RowBytes() const { return rowBytes; }
    // Stored row `index` (0 = the bottom row of the picture).
    uint8_t* StoredRow(int32_t index) { return bits.data() + static_cast<size_t>(index) * rowBytes; }
    const uint8_t* StoredRow(int32_t index) const { return bits.data() + static_cast<size_t>(index) * rowBytes; }
    // Picture row y counted from the top.
    uint8_t* Row(int32_t y) { return StoredRow(height - 1 - y); }
    const uint8_t* Row(int32_t y) const { return StoredRow(height - 1 - y); }
    // Every stored row, bottom-up.
    std::vector<uint8_t>& Bits() { return bits; }
    const std::vector<uint8_t>& Bits() const { return bits; }

private:
    DibSection() = default;

    int32_t width = 0;
    int32_t height = 0;
    int bitsPerPixel = 0;
    uint32_t rowBytes = 0;
    std::vector<uint8_t> bits;
};
