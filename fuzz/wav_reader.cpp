// Fuzzes the wave reader: whatever it accepts has whole sample frames and a
// positive length, every sample byte is read, and writing it again gives a
// file that reads back to the same format and samples.

#include "platform/sound/WaveData.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WaveData wave;
    if (WaveData::Read(data, size, wave) != WaveError::None) {
        if (!wave.IsEmpty())
            std::abort();
        return 0;
    }
    const SoundFormat& format = wave.GetFormat();
    if (wave.GetSize() == 0 || format.blockAlign == 0 || wave.GetSize() % format.blockAlign != 0 ||
        !(wave.GetDuration() > 0.0f))
        std::abort();
    const uint8_t* samples = nullptr;
    uint32_t bytes = 0;
    if (!wave.Lock(&samples, &bytes) || bytes != wave.GetSize())
        std::abort();
    volatile uint32_t sum = 0;
    for (uint32_t i = 0; i < bytes; ++i)
        sum = sum + samples[i];
    wave.Unlock();

    const std::vector<uint8_t> written = WaveData::Write(format, wave.GetSamples(), wave.GetSize());
    WaveData again;
    if (WaveData::Read(written.data(), written.size(), again) != WaveError::None || !(again.GetFormat() == format) ||
        again.GetSize() != wave.GetSize() || std::memcmp(again.GetSamples(), wave.GetSamples(), wave.GetSize()) != 0)
        std::abort();
    return 0;
}
