// Shared by the picture-reader fuzz targets: what every decoded picture must satisfy.

#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/gfx/codecs/ImageResize.h"

// Small limits keep every run fast; the limit checks themselves are what is exercised.
inline ImageLimits FuzzLimits()
{
    ImageLimits limits;
    limits.MaxSide = 4096;
    limits.MaxPixels = uint64_t(1) << 22;
    return limits;
}

// A decoded picture agrees with the header's description, and small ones survive our writers
// and the filters.
inline void CheckDecoded(const void* data, size_t size, const Image32& image)
{
    if (image.IsEmpty() || image.PixelCount() > FuzzLimits().MaxPixels)
        std::abort();
    ImageInfo info;
    if (GfxFailed(ImageCodec::GetInfo(data, size, info)) || info.Width != image.Width() ||
        info.Height != image.Height())
        std::abort();
    if (image.PixelCount() > 4096)
        return;

    std::vector<uint8_t> png;
    ImageEncodeOptions alpha;
    alpha.PngAlpha = true;
    Image32 back;
    if (GfxFailed(ImageCodec::Encode(image, ImageFileFormat::Png, png, alpha)) ||
        GfxFailed(ImageCodec::Decode(png.data(), png.size(), back)) || !(back == image))
        std::abort();

    for (ImageFilter filter : {ImageFilter::Point, ImageFilter::Linear, ImageFilter::Box}) {
        const Image32 scaled = ImageResize::Resize(image, 1 + image.Width() % 37, 1 + image.Height() % 23, filter);
        if (scaled.Width() != 1 + image.Width() % 37 || scaled.Height() != 1 + image.Height() % 23)
            std::abort();
    }
}
