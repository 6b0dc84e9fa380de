/*
 * Reads a RIFF WAVE image in memory into a format and samples, and writes such an image back. Read
 * looks up the format and data chunks separately with FindChunk, so their order does not matter
 * and other chunks are skipped. Lock lends out a pointer to the samples to one holder at a time,
 * until Unlock or Clear.
 */
#include "platform/sound/WaveData.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t Get32(const uint8_t* p)
{
    // Each byte is widened before shifting, since a byte of 128 or more shifted by 24 would not
    // fit a signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutId(std::vector<uint8_t>& out, const char id[5])
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(id[i]));
}

struct Chunk
{
    size_t data = 0;
    uint32_t size = 0;
    bool found = false;
};

// The first chunk of that id between begin and end (chunk headers and bodies padded to even
// sizes, as RIFF lays them out). A chunk whose header fits but whose body runs past end is
// found: the caller tells a truncated chunk from a whole one.
Chunk FindChunk(const uint8_t* bytes, size_t begin, size_t end, const char id[5])
{
    size_t position = begin;
    while (position + 8 <= end) {
        const uint32_t size = Get32(bytes + position + 4);
        if (std::memcmp(bytes + position, id, 4) == 0)
            return Chunk{position + 8, size, true};
        // The step covers the 8-byte header, the body and a pad byte after an odd size: a body of
        // 5 bytes moves on by 14. It is at least 8, so the loop ends.
        const size_t next = position + 8 + static_cast<size_t>(size) + (size & 1u);
        if (next > end)
            break;
        position = next;
    }
    return Chunk{};
}

} // namespace

WaveError WaveData::Read(const uint8_t* bytes, size_t size, WaveData& wave)
{
    wave.Clear();
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return WaveError::NotWave;
    // The RIFF chunk ends where it says, or where the bytes do.
    const size_t end = std::min(size, 8 + static_cast<size_t>(Get32(bytes + 4)));

    const Chunk fmt = FindChunk(bytes, 12, end, "fmt ");
    if (!fmt.found || fmt.size < 16)
        return WaveError::NoFormat;
    // Only the 16 bytes read below have to be present, not the whole size the chunk states.
    if (fmt.data + 16 > end)
        return WaveError::Truncated;
    const SoundFormat format = SoundFormat::FromBytes16(bytes + fmt.data);
    // The data size is divided by blockAlign below, and GetDuration divides by avgBytesPerSec.
    if (format.avgBytesPerSec == 0 || format.blockAlign == 0)
        return WaveError::BadFormat;

    const Chunk data = FindChunk(bytes, 12, end, "data");
    if (!data.found)
        return WaveError::NoData;
    if (data.data + data.size > end)
        return WaveError::Truncated;
    // A partial last frame is dropped: 10 bytes with a blockAlign of 4 become 8, and 3 bytes
    // become 0, which counts as no samples.
    const uint32_t whole = data.size - data.size % format.blockAlign;
    if (whole == 0)
        return WaveError::NoData;

    // The wave is filled only once all checks have passed, so a failed Read leaves it empty.
    wave.format = format;
    wave.samples.assign(bytes + data.data, bytes + data.data + whole);
    return WaveError::None;
}

std::vector<uint8_t> WaveData::Write(const SoundFormat& format, const void* samples, size_t size)
{
    uint8_t fmt[SoundFormat::kByteSize];
    format.ToBytes(fmt);
    const uint32_t dataSize = static_cast<uint32_t>(size);
    const uint32_t pad = dataSize & 1u;
    std::vector<uint8_t> out;
    out.reserve(44 + size + pad);
    PutId(out, "RIFF");
    // The RIFF size leaves out its own 8-byte header. For 5 bytes of samples it is 4 + 24 + (8 + 5
    // + 1) = 42, in a result of 50 bytes.
    Put32(out, 4 + (8 + 16) + (8 + dataSize + pad));
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    Put32(out, 16);
    // The extra-size word is left out, in line with the chunk size of 16 written above.
    out.insert(out.end(), fmt, fmt + 16);
    PutId(out, "data");
    // The stated size does not count the pad byte, so a reader gets back the exact length.
    Put32(out, dataSize);
    // With a size of 0, samples may be null.
    if (size > 0) {
        const auto* p = static_cast<const uint8_t*>(samples);
        out.insert(out.end(), p, p + size);
    }
    if (pad)
        out.push_back(0);
    return out;
}

const char* WaveData::ErrorText(WaveError error)
{
    switch (error) {
    case WaveError::None:
        return "no error";
    case WaveError::NotWave:
        return "not a RIFF WAVE file";
    case WaveError::NoFormat:
        return "no format chunk";
    case WaveError::BadFormat:
        return "format without byte rate or block size";
    case WaveError::NoData:
        return "no samples";
    case WaveError::Truncated:
        return "truncated chunk";
    }
    return "unknown error";
}

float WaveData::GetDuration() const
{
    if (samples.empty() || format.avgBytesPerSec == 0)
        return 0.0f;
    // 88200 bytes at 44100 bytes per second last 2 seconds.
    return static_cast<float>(static_cast<double>(samples.size()) / format.avgBytesPerSec);
}

bool WaveData::Lock(const uint8_t** data, uint32_t* size)
{
    // A second Lock before Unlock is refused, and on failure the caller's data and size stay
    // untouched.
    if (!data || !size || samples.empty() || locked)
        return false;
    locked = true;
    *data = samples.data();
    *size = GetSize();
    return true;
}

bool WaveData::Unlock()
{
    if (!locked)
        return false;
    locked = false;
    return true;
}

void WaveData::Clear()
{
    format = SoundFormat{};
    samples.clear();
    // Clearing a vector keeps its memory, so this asks for it to be given back. Pointers handed
    // out by Lock are no longer valid after this, which is why the lock is dropped as well.
    samples.shrink_to_fit();
    locked = false;
}
