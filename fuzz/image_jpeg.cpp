// Fuzzes the JPEG reader through the picture-file entry point.

#include "image_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageDecodeOptions options;
    options.Limits = FuzzLimits();
    Image32 image;
    if (GfxSucceeded(ImageCodec::Decode(data, size, image, options))) {
        // JPEG pictures are opaque.
        if (image.HasTransparency())
            std::abort();
        CheckDecoded(data, size, image);
    }
    return 0;
}
