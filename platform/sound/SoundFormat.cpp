/*
 * Fills in plain integer sample formats and converts a format to and from its little-endian stored
 * bytes. The helpers work byte by byte, so the result does not depend on the machine's byte order
 * or alignment. ToBytes and FromBytes16 use the same offsets and must change together.
 */
#include "platform/sound/SoundFormat.h"

namespace {

void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v)
{
    Put16(p, static_cast<uint16_t>(v));
    Put16(p + 2, static_cast<uint16_t>(v >> 16));
}

uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(Get16(p)) | (static_cast<uint32_t>(Get16(p + 2)) << 16);
}

} // namespace

SoundFormat SoundFormat::Pcm(uint16_t channels, uint32_t samplesPerSec, uint16_t bitsPerSample)
{
    SoundFormat format;
    format.formatTag = kPcm;
    format.channels = channels;
    format.samplesPerSec = samplesPerSec;
    format.bitsPerSample = bitsPerSample;
    // Bits are rounded up to whole bytes for each channel: 12 bits in 2 channels give 2 * ((12 +
    // 7) / 8) = 4 bytes.
    format.blockAlign = static_cast<uint16_t>(channels * ((bitsPerSample + 7) / 8));
    format.avgBytesPerSec = samplesPerSec * format.blockAlign;
    return format;
}

void SoundFormat::ToBytes(uint8_t bytes[kByteSize]) const
{
    Put16(bytes, formatTag);
    Put16(bytes + 2, channels);
    Put32(bytes + 4, samplesPerSec);
    Put32(bytes + 8, avgBytesPerSec);
    Put16(bytes + 12, blockAlign);
    Put16(bytes + 14, bitsPerSample);
    Put16(bytes + 16, extraSize);
}

// The caller must make sure that 16 bytes can be read; nothing is checked here.
SoundFormat SoundFormat::FromBytes16(const uint8_t* bytes)
{
    SoundFormat format;
    format.formatTag = Get16(bytes);
    format.channels = Get16(bytes + 2);
    format.samplesPerSec = Get32(bytes + 4);
    format.avgBytesPerSec = Get32(bytes + 8);
    format.blockAlign = Get16(bytes + 12);
    format.bitsPerSample = Get16(bytes + 14);
    return format;
}
