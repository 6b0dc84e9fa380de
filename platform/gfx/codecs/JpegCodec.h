#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/GfxResult.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageInfo.h"

// JPEG pictures through libjpeg: baseline, extended and progressive; grey, YCbCr, RGB, CMYK and
// YCCK (Adobe's inverted CMYK understood). Decoded opaque. A file that ends early is refused
// rather than shown half grey; damage inside a complete file (a scan segment cut short by a stray
// marker, a bad code) decodes with flat blocks where the data was lost, as other readers show it.
// Written as baseline YCbCr with 2x2 chroma subsampling.
class JpegCodec
{
public:
    static bool IsJpeg(const uint8_t* data, size_t size);

    static GfxResult ReadInfo(const uint8_t* data, size_t size, ImageInfo& info, std::string* error);
    static GfxResult Decode(const uint8_t* data, size_t size, const ImageLimits& limits, Image32& image,
                            std::string* error);

    // quality 1 .. 100 (clamped).
    static GfxResult Encode(const Image32& image, int quality, std::vector<uint8_t>& out, std::string* error);
};
