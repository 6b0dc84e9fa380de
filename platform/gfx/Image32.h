#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A picture in memory: 32-bit pixel words, rows top-down, no padding between rows. A word is
// (alpha << 24) | (red << 16) | (green << 8) | blue, the A8R8G8B8 layout of the device's
// surfaces; in memory on our platform the bytes are blue, green, red, alpha (the layout of
// QImage::Format_ARGB32 / Format_RGB32, so a QImage can wrap the bits without a copy).
class Image32
{
public:
    Image32() = default;
    // A width x height picture filled with one word. The caller checks the size against
    // its limits first (ImageCodec::CheckSize for sizes read from files).
    Image32(uint32_t width, uint32_t height, uint32_t fill = 0);

    uint32_t Width() const { return width; }
    uint32_t Height() const { return height; }
    bool IsEmpty() const { return width == 0 || height == 0; }
    size_t PixelCount() const { return pixels.size(); }

    uint32_t* Bits() { return pixels.data(); }
    const uint32_t* Bits() const { return pixels.data(); }
    uint32_t* Row(uint32_t y) { return pixels.data() + static_cast<size_t>(y) * width; }
    const uint32_t* Row(uint32_t y) const { return pixels.data() + static_cast<size_t>(y) * width; }
    uint32_t& At(uint32_t x, uint32_t y) { return Row(y)[x]; }
    uint32_t At(uint32_t x, uint32_t y) const { return Row(y)[x]; }

    // Every word equal to key becomes transparent black (0); answers how many changed.
    size_t ReplaceColor(uint32_t key, uint32_t replacement = 0);
    // Sets the alpha byte of every word to 255.
    void MakeOpaque();
    // Whether any word has an alpha byte below 255.
    bool HasTransparency() const;
    // Mirrors the rows (top row becomes the bottom row).
    void FlipVertical();

    bool operator==(const Image32& other) const = default;

    // Word helpers for the A8R8G8B8 layout.
    static constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
    {
        return (a << 24) | (r << 16) | (g << 8) | b;
    }
    static constexpr uint32_t AlphaOf(uint32_t argb) { return argb >> 24; }
    static constexpr uint32_t RedOf(uint32_t argb) { return (argb >> 16) & 0xFF; }
    static constexpr uint32_t GreenOf(uint32_t argb) { return (argb >> 8) & 0xFF; }
    static constexpr uint32_t BlueOf(uint32_t argb) { return argb & 0xFF; }

private:
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
};
