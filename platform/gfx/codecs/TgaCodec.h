#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gfx/GfxResult.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageInfo.h"

// Truevision TGA pictures, uncompressed and run-length encoded: colour-mapped (8- or 16-bit
// indices into 15, 16, 24 or 32-bit entries), true colour (15, 16, 24, 32 bits) and grey (8 bits),
// with the origin at any corner. 32-bit pixels keep their alpha; 16-bit pixels carry alpha in
// their top bit only when the header declares one attribute bit. A TGA 2.0 extension area has the
// last word: its attributes type 0 to 2 says the attribute bits hold no alpha (the picture is
// opaque), 4 that the colours are premultiplied by it (they are divided back). TGA files have no
// signature, so IsTga checks that the header is consistent.
class TgaCodec
{
public:
    static bool IsTga(const uint8_t* data, size_t size);

    static GfxResult ReadInfo(const uint8_t* data, size_t size, ImageInfo& info, std::string* error);
    static GfxResult Decode(const uint8_t* data, size_t size, const ImageLimits& limits, Image32& image,
                            std::string* error);
};
