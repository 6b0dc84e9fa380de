// Fuzzes the JPEG reader through the picture-file entry point.

#include "image_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageDecodeOptions options;
    options.Limits = FuzzLimits();
    Image32 image;
    if (GfxSucceeded(ImageCodec::Decode(data, size, image, options))) {
        // JPEG pictures are opaque (the entry point also takes the inputs that mutate into other kinds).
        ImageFileFormat format;
        if (ImageCodec::DetectFormat(data, size, format) && format == ImageFileFormat::Jpg && image.HasTransparency())
            std::abort();
        CheckDecoded(data, size, image);
    }
    return 0;
}
