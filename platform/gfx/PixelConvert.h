#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gfx/Formats.h"
#include "platform/gfx/Image32.h"

// Conversion between surface pixel formats and 32-bit A8R8G8B8 pictures: what surface copies
// with format conversion, texture loading and saving need. Channels are scaled with rounding
// (a 5-bit 31 is 255, an 8-bit 255 is 31); formats without alpha read as opaque; L8 is written
// as the luma 0.30 r + 0.59 g + 0.11 b. DXT1 .. DXT5 blocks are decoded (DXT2 and DXT4, stored
// premultiplied, read as DXT3 and DXT5), not encoded.
class PixelConvert
{
public:
    static bool CanRead(GfxFormat format);
    static bool CanWrite(GfxFormat format);

    // Reads a width x height level whose rows (rows of 4 x 4 blocks for DXT) start `pitch` bytes
    // apart; the caller guarantees the bytes are there. False for a format it cannot read.
    static bool ToArgb(GfxFormat format, const uint8_t* bits, size_t pitch, uint32_t width, uint32_t height,
                       Image32& out);
    // Writes the picture into a level of its size. False for a format it cannot write.
    static bool FromArgb(const Image32& image, GfxFormat format, uint8_t* bits, size_t pitch);

    // One 4 x 4 block of DXT1 .. DXT5 into 16 words, row by row.
    static void DecodeBlock(GfxFormat format, const uint8_t* block, uint32_t out[16]);

    // One pixel of a non-block format (bytes in memory order) as an A8R8G8B8 word, and back.
    static uint32_t ReadPixel(GfxFormat format, const uint8_t* p);
    static void WritePixel(GfxFormat format, uint32_t argb, uint8_t* p);
};
