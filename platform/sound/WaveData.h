#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sound/SoundFormat.h"

// Why a wave file was not read.
enum class WaveError
{
    None,
    // Not a RIFF file of form "WAVE".
    NotWave,
    // No "fmt " chunk, or one shorter than 16 bytes.
    NoFormat,
    // The format gives no bytes per second or no bytes per sample frame: the samples' length in
    // time (and the soundtrack's repetition) would divide by 0.
    BadFormat,
    // No "data" chunk, or one without a whole sample frame.
    NoData,
    // The "data" chunk (or the "fmt " chunk) runs past the end of the file.
    Truncated,
};

// A wave file's format and samples, read from memory: what a sound clip keeps for the device
// buffer it makes and for the movie soundtrack that copies the samples. The one reader of wave
// files for the program, the tests and the fuzz target.
class WaveData
{
public:
    // Reads a RIFF "WAVE" file: the first "fmt " chunk (its first 16 bytes) and the first "data"
    // chunk of the RIFF chunk, searched in that order from its form type, both within the RIFF
    // chunk and the bytes given. The samples are cut to whole frames. On failure wave is left
    // empty. Any format tag and channel count is read; what a device can play is its own rule.
    static WaveError Read(const uint8_t* bytes, size_t size, WaveData& wave);
    // A RIFF "WAVE" file of the format (its first 16 bytes) and samples; for our tools and tests.
    static std::vector<uint8_t> Write(const SoundFormat& format, const void* samples, size_t size);
    // A short English name of the error, for logs and test messages.
    static const char* ErrorText(WaveError error);

    const SoundFormat& GetFormat() const { return format; }
    // Bytes of samples; 0 while empty.
    uint32_t GetSize() const { return static_cast<uint32_t>(samples.size()); }
    const uint8_t* GetSamples() const { return samples.data(); }
    bool IsEmpty() const { return samples.empty(); }
    // Seconds: bytes / average bytes per second (0 while empty).
    float GetDuration() const;

    // The whole block for reading, as a sound buffer hands it out; false while empty or locked.
    // Every Lock needs its Unlock (false when not locked).
    bool Lock(const uint8_t** data, uint32_t* size);
    bool Unlock();

    void Clear();

private:
    SoundFormat format;
    std::vector<uint8_t> samples;
    bool locked = false;
};
