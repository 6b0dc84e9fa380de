// Fuzzes the DDS reader: every stored level and face, which must have the sizes of a mip chain.

#include "image_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageDecodeOptions options;
    options.Limits = FuzzLimits();
    ImageSet set;
    if (GfxSucceeded(ImageCodec::DecodeAll(data, size, set, options))) {
        // Six faces of three levels must give exactly 18 surfaces; the emptiness test also rejects
        // zero faces or levels, before surface (0, 0) is read.
        if (set.Surfaces.size() != size_t(set.Faces) * set.Levels || set.Surfaces.empty())
            std::abort();
        const Image32& top = set.Surface(0, 0);
        // Every face is measured against face 0's top level, so faces of differing sizes abort.
        for (uint32_t f = 0; f < set.Faces; ++f)
            for (uint32_t i = 0; i < set.Levels; ++i)
                if (set.Surface(f, i).Width() != ImageResize::MipSide(top.Width(), i) ||
                    set.Surface(f, i).Height() != ImageResize::MipSide(top.Height(), i))
                    std::abort();
        // Decoding the file as a single picture must yield that same top surface.
        Image32 first;
        if (GfxFailed(ImageCodec::Decode(data, size, first, options)) || !(first == top))
            std::abort();
        CheckDecoded(data, size, top);
    }
    return 0;
}
