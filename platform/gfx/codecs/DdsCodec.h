#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gfx/GfxResult.h"
#include "platform/gfx/codecs/ImageInfo.h"

// DirectDraw surface files: textures and cube maps with their stored mip levels, block
// compressed (DXT1 .. DXT5, decoded) or uncompressed with any 8, 16, 24 or 32-bit RGB, luminance
// or alpha masks. Cube maps must hold all six faces. Volume textures are described by ReadInfo but
// not decoded.
class DdsCodec
{
public:
    static bool IsDds(const uint8_t* data, size_t size);

    static GfxResult ReadInfo(const uint8_t* data, size_t size, ImageInfo& info, std::string* error);
    // firstOnly: only level 0 of the first face (set.Faces and set.Levels are then 1).
    static GfxResult Decode(const uint8_t* data, size_t size, const ImageLimits& limits, bool firstOnly, ImageSet& set,
                            std::string* error);
};
