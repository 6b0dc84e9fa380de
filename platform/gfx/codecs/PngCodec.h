#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/GfxResult.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageInfo.h"

// PNG pictures through libpng: every colour type and bit depth, interlaced or not, with
// transparency chunks turned into alpha; 16-bit channels keep their high byte. Gamma and colour
// profile chunks are not applied (the pixels are taken as stored): every ancillary chunk other than
// transparency is skipped. A chunk before the image data that claims more bytes than the file has
// left is refused ("PNG chunk longer than the file"). Written as 8-bit RGB or RGBA.
class PngCodec
{
public:
    static bool IsPng(const uint8_t* data, size_t size);

    static GfxResult ReadInfo(const uint8_t* data, size_t size, ImageInfo& info, std::string* error);
    static GfxResult Decode(const uint8_t* data, size_t size, const ImageLimits& limits, Image32& image,
                            std::string* error);

    // alpha: write RGBA (the words' alpha bytes), else RGB.
    static GfxResult Encode(const Image32& image, bool alpha, std::vector<uint8_t>& out, std::string* error);
};
