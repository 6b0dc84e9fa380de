#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/Formats.h"
#include "platform/gfx/Image32.h"

// Picture file kinds, numbered as the fixed image-file-format constants (BMP 0, JPG 1, TGA 2,
// PNG 3, DDS 4, DIB 6).
enum class ImageFileFormat : uint32_t
{
    Bmp = 0,
    Jpg = 1,
    Tga = 2,
    Png = 3,
    Dds = 4,
    Dib = 6,
};

// Resource kinds a picture file holds, numbered as the device's resource types.
enum class ImageResourceType : uint32_t
{
    Texture = 3,
    VolumeTexture = 4,
    CubeTexture = 5,
};

// What a picture file holds, read from its header without decoding the pixels.
struct ImageInfo
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t Depth = 1;     // slices of a volume texture, else 1
    uint32_t MipLevels = 1; // levels stored in the file (DDS), else 1
    // The format the pixels are stored in, or the nearest one the layer knows: palette pictures
    // and 16-bit channels report X8R8G8B8 (A8R8G8B8 when they carry alpha).
    GfxFormat Format = D3DFMT_UNKNOWN;
    ImageResourceType ResourceType = ImageResourceType::Texture;
    ImageFileFormat FileFormat = ImageFileFormat::Bmp;
};

// Limits on pictures read from files; larger ones are refused before any pixel memory is taken.
struct ImageLimits
{
    uint32_t MaxSide = 16384;
    uint64_t MaxPixels = uint64_t(1) << 26; // 64 Mi pixels = 256 MiB of 32-bit words, all levels and faces together
};

// Every surface of a picture file: for a texture its mip levels, for a cube map six faces
// (+x, -x, +y, -y, +z, -z) of Levels levels each, face by face.
struct ImageSet
{
    ImageInfo Info;
    uint32_t Faces = 1;
    uint32_t Levels = 1;
    std::vector<Image32> Surfaces;

    const Image32& Surface(uint32_t face, uint32_t level) const { return Surfaces[face * Levels + level]; }
};
