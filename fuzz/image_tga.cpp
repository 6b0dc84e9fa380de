// Fuzzes the TGA reader directly (TGA files have no signature, so the entry point would hand
// most inputs to no reader) and through the entry point.

#include "image_checks.h"
#include "platform/gfx/codecs/TgaCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ImageLimits limits = FuzzLimits();
    Image32 image;
    ImageInfo info;
    const bool described = GfxSucceeded(TgaCodec::ReadInfo(data, size, info, nullptr));
    if (GfxSucceeded(TgaCodec::Decode(data, size, limits, image, nullptr))) {
        if (!described || info.Width != image.Width() || info.Height != image.Height())
            std::abort();
        ImageDecodeOptions options;
        options.Limits = limits;
        Image32 again;
        if (GfxSucceeded(ImageCodec::Decode(data, size, again, options)) && TgaCodec::IsTga(data, size) &&
            !(again == image))
            std::abort();
        if (TgaCodec::IsTga(data, size))
            CheckDecoded(data, size, image);
    }
    return 0;
}
