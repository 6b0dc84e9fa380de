#pragma once

#include <cstdint>

// The format of a block of sound samples, field for field as a wave file's "fmt " chunk holds it,
// with the extra-size word that makes it 18 bytes: what a clip keeps beside its samples and what a
// movie's soundtrack stream stores.
struct SoundFormat
{
    // The format tag of plain integer samples.
    static constexpr uint16_t kPcm = 1;
    // Bytes of the stored form (ToBytes).
    static constexpr uint32_t kByteSize = 18;

    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    // Bytes of one sample frame (all channels).
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    // Bytes of format-specific data after the 18; 0 for plain integer samples.
    uint16_t extraSize = 0;

    // A plain integer format with the derived fields filled in.
    static SoundFormat Pcm(uint16_t channels, uint32_t samplesPerSec, uint16_t bitsPerSample);

    // The 18 bytes, little-endian, in field order.
    void ToBytes(uint8_t bytes[kByteSize]) const;
    // Reads the first 16 bytes (extraSize becomes 0).
    static SoundFormat FromBytes16(const uint8_t* bytes);

    bool operator==(const SoundFormat&) const = default;
};
