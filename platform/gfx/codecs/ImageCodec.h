#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/GfxResult.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageInfo.h"
#include "platform/gfx/codecs/ImageResize.h"

struct ImageDecodeOptions
{
    // 0: none. Otherwise an A8R8G8B8 word; every decoded pixel equal to it (pictures without
    // alpha decode with alpha 255) becomes transparent black, as the texture loader's colour key.
    uint32_t ColorKey = 0;
    ImageLimits Limits;
};

struct ImageEncodeOptions
{
    uint32_t BmpBits = 24; // 24 (alpha dropped) or 32 (the words as they are, alpha included)
    bool PngAlpha = false; // PNG with an alpha channel, else RGB
    int JpegQuality = 90;  // 1 .. 100
};

// The picture-file services: one entry for every reader and writer. Readers take the whole file
// in memory (pointer and size), so the program, the tests and the fuzzers share one way in; they
// tell the kind of file from its first bytes, never from a name. Failures answer
// D3DXERR_INVALIDDATA (not a picture, corrupt, truncated, unsupported) or E_OUTOFMEMORY (larger
// than the limits) and, when `error` is given, a short reason; nothing is logged.
class ImageCodec
{
public:
    // The kind of picture the data holds, judged from its first bytes; false when none fits.
    static bool DetectFormat(const void* data, size_t size, ImageFileFormat& format);

    // Size, format, levels and kind of the picture, read from the header only.
    static GfxResult GetInfo(const void* data, size_t size, ImageInfo& info, std::string* error = nullptr);

    // Level 0 (of the first face) as 32-bit pixels.
    static GfxResult Decode(const void* data, size_t size, Image32& image, const ImageDecodeOptions& options = {},
                            ImageInfo* info = nullptr, std::string* error = nullptr);

    // Level 0 scaled to width x height with the filter, as the texture loader's sized load: a side
    // of 0 keeps the file's own. The colour key is applied before scaling, so keyed pixels filter
    // as transparent black.
    static GfxResult DecodeScaled(const void* data, size_t size, uint32_t width, uint32_t height, ImageFilter filter,
                                  Image32& image, const ImageDecodeOptions& options = {}, ImageInfo* info = nullptr,
                                  std::string* error = nullptr);

    // Every surface: all mip levels a DDS file stores, all six faces of a cube map; other files
    // give their one picture.
    static GfxResult DecodeAll(const void* data, size_t size, ImageSet& set, const ImageDecodeOptions& options = {},
                               std::string* error = nullptr);

    // Writes a BMP, PNG or JPEG file into memory. Other kinds answer D3DERR_INVALIDCALL.
    static GfxResult Encode(const Image32& image, ImageFileFormat format, std::vector<uint8_t>& out,
                            const ImageEncodeOptions& options = {}, std::string* error = nullptr);

    // Encode and write to a file through a safe save: when the file cannot be written whole, a
    // file already at path keeps its old bytes and no other file is left.
    static GfxResult SaveFile(const std::string& path, const Image32& image, ImageFileFormat format,
                              const ImageEncodeOptions& options = {}, std::string* error = nullptr);

    // Whether a width x height picture (both 1 or more) whose surfaces hold totalPixels pixels
    // together fits the limits; D3DXERR_INVALIDDATA for a zero side, E_OUTOFMEMORY with a
    // reason for too much. The readers call it before taking pixel memory.
    static GfxResult CheckSize(uint64_t width, uint64_t height, uint64_t totalPixels, const ImageLimits& limits,
                               std::string* error);

    // Stores the reason (when asked for) and answers D3DXERR_INVALIDDATA.
    static GfxResult Invalid(std::string* error, const char* reason);
};
