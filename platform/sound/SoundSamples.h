#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/SoundFormat.h"

class SoundContext;

// Inside the sound layer only: the samples of a buffer as the device holds them (an OpenAL
// buffer), shared by a buffer and its duplicates and deleted with the last of them.
struct SoundSamples
{
    SoundSamples(std::shared_ptr<SoundContext> owner, uint32_t buffer, const SoundFormat& sampleFormat, uint32_t bytes,
                 int32_t libraryFormat);
    SoundSamples(const SoundSamples&) = delete;
    SoundSamples& operator=(const SoundSamples&) = delete;
    ~SoundSamples();

    // Deletes the device's buffer (nothing once the device is closed); id becomes 0.
    void Release();
    // Makes the device's buffer again from the kept samples (an output opened again after resting).
    void Reload();

    std::shared_ptr<SoundContext> context;
    // The OpenAL buffer; 0 once released.
    uint32_t id = 0;
    SoundFormat format;
    uint32_t size = 0;
    // The OpenAL format of the samples.
    int32_t libraryFormat = 0;
    // A copy of the samples, for a device that rests by closing its output (empty otherwise).
    std::vector<uint8_t> kept;
};
