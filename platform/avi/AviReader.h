#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/avi/AviTypes.h"
#include "platform/gfx/Image32.h"
#include "platform/sound/SoundFormat.h"

// Reads a movie file held in memory: RIFF AVI of AVI 1.0 or with the OpenDML extension (further
// "AVIX" chunks), its first video stream of Motion JPEG or uncompressed 24- or 32-bit frames and
// its first sound stream of plain integer samples. The frames and sound chunks are found by walking
// the "movi" lists themselves, so a movie whose index is missing or damaged still plays as far as
// its chunks are whole; a file cut short keeps the chunks before the cut.
//
// The reader keeps a pointer to the bytes: they must stay unchanged while it is used. Any bytes
// are safe to give it: a file it cannot play gives false with the reason in GetError.
class AviReader
{
public:
    AviReader() = default;

    // Reads the headers and finds every frame and sound chunk. False (with the error) for a file
    // that is not a RIFF AVI, has no video stream, frames of a size of 0 or above the limits, a
    // frame rate of 0, frames stored in a form it cannot decode, or no frame at all.
    bool Open(const uint8_t* data, size_t size);
    const std::string& GetError() const { return error; }

    // The video stream: frame size, rate / scale frames per second and the codec.
    const AviVideoFormat& GetVideoFormat() const { return format; }
    uint32_t GetFrameCount() const { return static_cast<uint32_t>(frames.size()); }
    // The time one frame is shown, in microseconds.
    uint64_t GetFrameDuration() const;

    // Decodes frame index into picture (the movie's size, rows top-down, opaque). An empty frame
    // (a chunk of 0 bytes: the previous frame again) leaves picture as it is and answers true when
    // picture already has the movie's size. False (with error) for a frame that cannot be decoded.
    bool DecodeFrame(uint32_t index, Image32& picture, std::string* error = nullptr) const;
    // The stored bytes of frame index (empty for an index past the end).
    const uint8_t* GetFrameData(uint32_t index, size_t& size) const;

    // The sound stream: present only when it holds plain integer samples of 8 or 16 bits and 1 or
    // 2 channels (a movie with another sound plays silent).
    bool HasSound() const { return hasSound; }
    const SoundFormat& GetSoundFormat() const { return soundFormat; }
    // Bytes of sound over all chunks, cut to whole sample frames.
    uint64_t GetSoundBytes() const;
    // Every sound sample in order, cut to whole sample frames.
    std::vector<uint8_t> ReadSound() const;

private:
    struct Chunk
    {
        uint64_t offset; // of the chunk's data
        uint32_t size;
    };

    bool Fail(const std::string& why);
    bool ReadHeaderList(uint64_t begin, uint64_t end);
    bool ReadStreamList(uint64_t begin, uint64_t end, uint32_t stream);
    void ReadMovieList(uint64_t begin, uint64_t end, int depth);
    uint32_t U32(uint64_t at) const;
    uint16_t U16(uint64_t at) const;

    const uint8_t* bytes = nullptr;
    size_t length = 0;
    std::string error;

    AviVideoFormat format;
    int videoStream = -1;
    int32_t bitmapHeight = 0;
    uint16_t bitCount = 24;
    int soundStream = -1;
    bool hasSound = false;
    SoundFormat soundFormat;
    std::vector<Chunk> frames;
    std::vector<Chunk> sound;
};
