// Fuzzes the bitmap reader: ".bmp" files through the picture-file entry point, and the same bytes
// without their file header as a packed DIB.

#include "image_checks.h"
#include "platform/gfx/codecs/BmpCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageDecodeOptions options;
    options.Limits = FuzzLimits();
    Image32 image;
    if (GfxSucceeded(ImageCodec::Decode(data, size, image, options)))
        CheckDecoded(data, size, image);
    if (size > 14) {
        Image32 packed;
        ImageInfo info;
        const bool described = GfxSucceeded(BmpCodec::ReadInfo(data + 14, size - 14, true, info, nullptr));
        if (GfxSucceeded(BmpCodec::Decode(data + 14, size - 14, true, options.Limits, packed, nullptr)) &&
            (!described || info.Width != packed.Width() || info.Height != packed.Height()))
            std::abort();
    }
    return 0;
}
