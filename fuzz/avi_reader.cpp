// Fuzzes the movie reader: whatever it accepts has frames of a size within the limits, each frame
// it decodes has the movie's size, and its sound is whole sample frames read from the input.

#include "platform/avi/AviReader.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AviReader reader;
    if (!reader.Open(data, size)) {
        if (reader.GetFrameCount() != 0 || reader.GetError().empty())
            std::abort();
        return 0;
    }
    const AviVideoFormat& format = reader.GetVideoFormat();
    if (reader.GetFrameCount() == 0 || format.width == 0 || format.height == 0 || format.width > kAviMaxSide ||
        format.height > kAviMaxSide || uint64_t(format.width) * format.height > kAviMaxPixels ||
        reader.GetFrameDuration() == 0 && format.rate <= 1000000ull * format.scale)
        std::abort();
    // The first, a middle and the last frame (decoding them all would only repeat the picture reader's fuzzing).
    const uint32_t count = reader.GetFrameCount();
    Image32 picture;
    for (const uint32_t index : {0u, count / 2, count - 1}) {
        size_t bytes = 0;
        const uint8_t* frame = reader.GetFrameData(index, bytes);
        if (!frame || frame < data || frame + bytes > data + size)
            std::abort();
        if (reader.DecodeFrame(index, picture) &&
            (picture.Width() != format.width || picture.Height() != format.height))
            std::abort();
    }
    const std::vector<uint8_t> sound = reader.ReadSound();
    if (sound.size() != reader.GetSoundBytes() ||
        (reader.HasSound() && sound.size() % reader.GetSoundFormat().blockAlign != 0))
        std::abort();
    return 0;
}
