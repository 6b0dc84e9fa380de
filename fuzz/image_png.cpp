// Fuzzes the PNG reader through the picture-file entry point.

#include "image_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageDecodeOptions options;
    options.Limits = FuzzLimits();
    options.ColorKey = 0xFFFF00FFu;
    Image32 image;
    if (GfxSucceeded(ImageCodec::Decode(data, size, image, options)))
        CheckDecoded(data, size, image);
    return 0;
}
