/*
 * Recognises a picture file by its content and hands it to the codec for that kind, giving callers
 * one interface for reading, scaling and writing. DetectFormat picks the codec; GetInfo, Decode
 * and DecodeAll each dispatch on its answer. DDS takes a path of its own because it can hold
 * several surfaces, while the other kinds go through DecodeOne. DecodeScaled builds on Decode, and
 * SaveFile on Encode. Decoders work on local objects and move them to the caller at the end, so a
 * failed read leaves the caller's picture alone.
 */
#include "platform/gfx/codecs/ImageCodec.h"

#include <cstdio>
#include <new>
#include <utility>

#include "platform/gfx/codecs/BmpCodec.h"
#include "platform/gfx/codecs/DdsCodec.h"
#include "platform/gfx/codecs/JpegCodec.h"
#include "platform/gfx/codecs/PngCodec.h"
#include "platform/gfx/codecs/TgaCodec.h"
#include "platform/fs/SafeSave.h"

namespace {

// Every entry point runs through here so that a failed allocation is an answer, not a crash.
template <typename Work>
GfxResult Guarded(std::string* error, Work work)
{
    // Calls may nest, as DecodeScaled calls Decode and Decode calls GetInfo. The innermost guard
    // catches the failure, and the outer ones see an ordinary result code.
    try {
        return work();
    } catch (const std::bad_alloc&) {
        if (error)
            *error = "out of memory";
        return E_OUTOFMEMORY;
    }
}

// Decodes the kinds that hold a single picture. Callers send DDS to DdsCodec themselves, since
// that decoder fills an ImageSet; here it ends in the error below.
GfxResult DecodeOne(const uint8_t* d, size_t n, ImageFileFormat format, const ImageLimits& limits, Image32& image,
                    std::string* error)
{
    switch (format) {
    case ImageFileFormat::Png:
        return PngCodec::Decode(d, n, limits, image, error);
    case ImageFileFormat::Jpg:
        return JpegCodec::Decode(d, n, limits, image, error);
    case ImageFileFormat::Bmp:
        return BmpCodec::Decode(d, n, false, limits, image, error);
    // Same codec as Bmp; `true` says that the data has no file header in front.
    case ImageFileFormat::Dib:
        return BmpCodec::Decode(d, n, true, limits, image, error);
    case ImageFileFormat::Tga:
        return TgaCodec::Decode(d, n, limits, image, error);
    case ImageFileFormat::Dds:
        break;
    }
    return ImageCodec::Invalid(error, "unsupported picture file");
}

} // namespace

GfxResult ImageCodec::Invalid(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return D3DXERR_INVALIDDATA;
}

// Takes 64-bit values so that callers can pass products of two 32-bit sides without wrapping.
GfxResult ImageCodec::CheckSize(uint64_t width, uint64_t height, uint64_t totalPixels, const ImageLimits& limits,
                                std::string* error)
{
    if (width == 0 || height == 0)
        return Invalid(error, "picture without pixels");
    // Sides and total are separate tests, and a value equal to its limit passes. With the default
    // limits 16384 x 4096 is exactly 2^26 pixels and fits, while 16384 x 16384 is refused for its
    // total although both sides are allowed.
    if (width > limits.MaxSide || height > limits.MaxSide || totalPixels > limits.MaxPixels) {
        if (error)
            *error = "picture too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

// Writes `format` only when it returns true. Callers leave the variable unset and must not read it
// after false.
bool ImageCodec::DetectFormat(const void* data, size_t size, ImageFileFormat& format)
{
    const auto* d = static_cast<const uint8_t*>(data);
    if (!d)
        return false;
    // Signatures first; TGA has none and comes last.
    if (PngCodec::IsPng(d, size))
        format = ImageFileFormat::Png;
    else if (JpegCodec::IsJpeg(d, size))
        format = ImageFileFormat::Jpg;
    else if (DdsCodec::IsDds(d, size))
        format = ImageFileFormat::Dds;
    else if (BmpCodec::IsBmp(d, size))
        format = ImageFileFormat::Bmp;
    else if (BmpCodec::IsDib(d, size))
        format = ImageFileFormat::Dib;
    else if (TgaCodec::IsTga(d, size))
        format = ImageFileFormat::Tga;
    else
        return false;
    return true;
}

GfxResult ImageCodec::GetInfo(const void* data, size_t size, ImageInfo& info, std::string* error)
{
    return Guarded(error, [&]() -> GfxResult {
        ImageFileFormat format;
        if (!DetectFormat(data, size, format))
            return Invalid(error, "not a picture file");
        const auto* d = static_cast<const uint8_t*>(data);
        switch (format) {
        case ImageFileFormat::Png:
            return PngCodec::ReadInfo(d, size, info, error);
        case ImageFileFormat::Jpg:
            return JpegCodec::ReadInfo(d, size, info, error);
        case ImageFileFormat::Bmp:
            return BmpCodec::ReadInfo(d, size, false, info, error);
        case ImageFileFormat::Dib:
            return BmpCodec::ReadInfo(d, size, true, info, error);
        case ImageFileFormat::Tga:
            return TgaCodec::ReadInfo(d, size, info, error);
        case ImageFileFormat::Dds:
            return DdsCodec::ReadInfo(d, size, info, error);
        }
        // Reached only for a value that has no case above; DetectFormat does not produce one.
        return Invalid(error, "not a picture file");
    });
}

GfxResult ImageCodec::Decode(const void* data, size_t size, Image32& image, const ImageDecodeOptions& options,
                             ImageInfo* info, std::string* error)
{
    return Guarded(error, [&]() -> GfxResult {
        ImageFileFormat format;
        if (!DetectFormat(data, size, format))
            return Invalid(error, "not a picture file");
        const auto* d = static_cast<const uint8_t*>(data);
        Image32 decoded;
        if (format == ImageFileFormat::Dds) {
            ImageSet set;
            // `true` asks for the first surface only, so on success the set holds exactly one
            // entry and Surfaces[0] exists.
            const GfxResult r = DdsCodec::Decode(d, size, options.Limits, true, set, error);
            if (GfxFailed(r))
                return r;
            decoded = std::move(set.Surfaces[0]);
        } else {
            const GfxResult r = DecodeOne(d, size, format, options.Limits, decoded, error);
            if (GfxFailed(r))
                return r;
        }
        // The pixels are already decoded, so trouble with the description does not fail the call;
        // the caller gets a default ImageInfo instead. DecodeAll is stricter here.
        if (info && GfxFailed(GetInfo(data, size, *info, nullptr)))
            *info = ImageInfo();
        // The match is on the whole word, alpha included: key 0xFFFF00FF clears opaque magenta but
        // leaves a half-transparent one.
        if (options.ColorKey != 0)
            decoded.ReplaceColor(options.ColorKey, 0);
        image = std::move(decoded);
        return D3D_OK;
    });
}

GfxResult ImageCodec::DecodeScaled(const void* data, size_t size, uint32_t width, uint32_t height, ImageFilter filter,
                                   Image32& image, const ImageDecodeOptions& options, ImageInfo* info,
                                   std::string* error)
{
    return Guarded(error, [&]() -> GfxResult {
        Image32 decoded;
        // `info` is filled here from the file's header, so it reports the stored size, not the
        // scaled one.
        const GfxResult r = Decode(data, size, decoded, options, info, error);
        if (GfxFailed(r))
            return r;
        // Each side falls back on its own, without keeping proportions: a 256 x 128 picture asked
        // for as 64 x 0 becomes 64 x 128.
        const uint32_t w = width ? width : decoded.Width();
        const uint32_t h = height ? height : decoded.Height();
        // The asked size comes from the caller and was not covered by the decoder's own check, so
        // it is held to the same limits before Resize allocates the result.
        if (GfxFailed(CheckSize(w, h, uint64_t(w) * h, options.Limits, error)))
            return E_OUTOFMEMORY;
        // A picture of the asked size is handed over as it is, not copied.
        if (w == decoded.Width() && h == decoded.Height())
            image = std::move(decoded);
        else
            image = ImageResize::Resize(decoded, w, h, filter);
        return D3D_OK;
    });
}

GfxResult ImageCodec::DecodeAll(const void* data, size_t size, ImageSet& set, const ImageDecodeOptions& options,
                                std::string* error)
{
    return Guarded(error, [&]() -> GfxResult {
        ImageFileFormat format;
        if (!DetectFormat(data, size, format))
            return Invalid(error, "not a picture file");
        const auto* d = static_cast<const uint8_t*>(data);
        ImageSet result;
        if (format == ImageFileFormat::Dds) {
            // `false` asks for every face and level; this call also fills the set's Info, Faces
            // and Levels.
            const GfxResult r = DdsCodec::Decode(d, size, options.Limits, false, result, error);
            if (GfxFailed(r))
                return r;
        } else {
            // One surface agrees with the defaults of ImageSet, Faces 1 and Levels 1, so those
            // stay as they are.
            result.Surfaces.resize(1);
            GfxResult r = DecodeOne(d, size, format, options.Limits, result.Surfaces[0], error);
            if (GfxFailed(r))
                return r;
            r = GetInfo(data, size, result.Info, error);
            if (GfxFailed(r))
                return r;
        }
        // Each stored mip level is compared on its own. A pixel in a smaller level that was
        // blended from the key and its neighbours no longer equals the key and stays.
        if (options.ColorKey != 0)
            for (Image32& surface : result.Surfaces)
                surface.ReplaceColor(options.ColorKey, 0);
        set = std::move(result);
        return D3D_OK;
    });
}

GfxResult ImageCodec::Encode(const Image32& image, ImageFileFormat format, std::vector<uint8_t>& out,
                             const ImageEncodeOptions& options, std::string* error)
{
    return Guarded(error, [&]() -> GfxResult {
        switch (format) {
        case ImageFileFormat::Bmp:
            return BmpCodec::Encode(image, options.BmpBits, out, error);
        case ImageFileFormat::Png:
            return PngCodec::Encode(image, options.PngAlpha, out, error);
        case ImageFileFormat::Jpg:
            return JpegCodec::Encode(image, options.JpegQuality, out, error);
        // Tga, Dds and Dib end here. The request is at fault rather than any data, hence
        // D3DERR_INVALIDCALL and not the code Invalid gives.
        default:
            if (error)
                *error = "no writer for that kind of picture";
            return D3DERR_INVALIDCALL;
        }
    });
}

GfxResult ImageCodec::SaveFile(const std::string& path, const Image32& image, ImageFileFormat format,
                               const ImageEncodeOptions& options, std::string* error)
{
    std::vector<uint8_t> bytes;
    // The whole file is made in memory first, so a failed encode returns before anything at `path`
    // is touched.
    const GfxResult r = Encode(image, format, bytes, options, error);
    if (GfxFailed(r))
        return r;
    // E_FAIL marks a failed write, apart from the codes that Encode returns itself.
    if (!SafeSave::WriteFile(path, bytes, error))
        return E_FAIL;
    return D3D_OK;
}
