#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/GfxResult.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageInfo.h"

// Windows bitmaps: ".bmp" files (a 14-byte "BM" file header, then the bitmap) and packed DIBs
// (the bitmap alone, starting with its information header). Read: 1, 4, 8, 16, 24 and 32 bits per
// pixel, bottom-up and top-down, uncompressed, bit fields and RLE8 / RLE4; the core (12-byte) and
// the 40, 52, 56, 108 and 124-byte information headers. Written: uncompressed 24-bit (alpha
// dropped) or 32-bit files with the 40-byte header, bottom-up rows padded to 4 bytes.
// 32-bit pixels without bit fields carry no alpha (read as opaque), as the format defines.
class BmpCodec
{
public:
    static bool IsBmp(const uint8_t* data, size_t size);
    static bool IsDib(const uint8_t* data, size_t size);

    // `packed`: the data is a DIB without file header.
    static GfxResult ReadInfo(const uint8_t* data, size_t size, bool packed, ImageInfo& info, std::string* error);
    static GfxResult Decode(const uint8_t* data, size_t size, bool packed, const ImageLimits& limits, Image32& image,
                            std::string* error);

    // bits: 24 or 32.
    static GfxResult Encode(const Image32& image, uint32_t bits, std::vector<uint8_t>& out, std::string* error);
};
