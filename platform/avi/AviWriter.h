#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/avi/AviTypes.h"
#include "platform/gfx/Image32.h"
#include "platform/sound/SoundFormat.h"

class SafeSave;

// Writes a movie file: RIFF AVI with one video stream (Motion JPEG frames through libjpeg, or
// uncompressed 24-bit frames) and, when sound is written, one stream of plain integer samples.
// Every frame is a key frame. The file carries the "idx1" index of AVI 1.0 and the OpenDML
// extension (a super index per stream, a standard index per RIFF chunk, the "dmlh" total): once
// the first RIFF chunk would pass the RIFF limit (1 GiB) the movie goes on in further "AVIX"
// chunks, so a long movie stays readable by every player instead of breaking at the 1 GiB or
// 4 GiB sizes of AVI 1.0.
//
// The file is written through a safe save: until Close succeeds it is a hidden temporary file
// beside the target, and a movie that fails (or is never closed) leaves no file behind, nor
// touches a file already at the path.
//
// Calls after a failure do nothing and answer false; GetError says what failed first.
class AviWriter
{
public:
    // The size one RIFF chunk may grow to before the movie goes on in the next.
    static constexpr uint64_t kDefaultRiffLimit = uint64_t(1) << 30;
    // RIFF chunks a movie can have (the room reserved for each stream's super index).
    static constexpr uint32_t kMaxRiffChunks = 256;

    AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;
    // A writer not closed discards its file.
    ~AviWriter();

    // Starts a movie at path. False (with the error) for a size of 0 or above the limits of AviTypes.h,
    // a frame rate of 0, or a file that cannot be created.
    bool Open(const std::string& path, const AviVideoFormat& format);

    // Appends one frame: width x height pixels of 24 bits, bytes blue, green, red, rows from the
    // bottom of the picture to the top, each row width x 3 bytes right after the previous one.
    // size must be width x height x 3.
    bool WriteFrame(const uint8_t* bottomUpBgr, size_t size);
    // Appends one frame from a picture of the movie's size (rows top-down, alpha ignored).
    bool WriteFrame(const Image32& picture);

    // Appends samples to the sound stream. The first call fixes its format: plain integer
    // samples (8 or 16 bits, 1 or 2 channels) with a block size of channels x bits / 8; later
    // calls must give the same format. size is cut to whole sample frames. The samples are stored
    // in chunks of about a second.
    bool WriteSound(const SoundFormat& format, const void* samples, size_t size);

    // Completes the headers and indexes and puts the file in place. False when anything failed
    // (then no file is left and an older file at the path keeps its bytes).
    bool Close();
    // Drops the movie: the temporary file goes, an older file at the path stays.
    void Discard();

    bool IsOpen() const { return save != nullptr; }
    const std::string& GetError() const { return error; }
    uint32_t GetFrameCount() const { return frameCount; }
    // Sample frames of the sound stream written so far.
    uint64_t GetSoundFrames() const;
    // RIFF chunks begun so far (1 for a movie within the limit).
    size_t GetRiffCount() const { return riffs.size(); }

    // Lowers the size at which a RIFF chunk ends (at least 64 KiB, at most the default); for tests
    // of long movies. Set before Open.
    void SetRiffLimit(uint64_t bytes);

private:
    struct IndexEntry
    {
        uint64_t dataOffset; // of the chunk's data in the file
        uint32_t size;
    };
    struct SuperEntry
    {
        uint64_t offset; // of the standard index chunk
        uint32_t size;   // of that chunk with its header
        uint32_t duration;
    };
    struct Riff
    {
        uint64_t start;     // offset of "RIFF"
        uint64_t moviStart; // offset of the "LIST" of "movi"
        std::vector<IndexEntry> video;
        std::vector<IndexEntry> audio;
    };
    struct Idx1Entry
    {
        uint32_t id;
        uint32_t offset; // of the chunk, from the "movi" code
        uint32_t size;
    };

    bool Fail(const std::string& why);
    bool Append(const void* data, size_t size);
    bool Patch(uint64_t offset, const void* data, size_t size);
    bool WriteChunk(bool video, const void* data, size_t size);
    bool StartRiff();
    bool FinishRiff();
    bool WriteStandardIndex(bool video);
    std::vector<uint8_t> BuildHeaders() const;
    uint64_t PendingIndexBytes(bool addingVideo) const;

    std::unique_ptr<SafeSave> save;
    std::string path;
    std::string error;
    AviVideoFormat format;
    uint64_t riffLimit = kDefaultRiffLimit;
    uint64_t position = 0;
    uint32_t frameCount = 0;
    uint32_t firstRiffFrames = 0;
    uint32_t maxVideoChunk = 0;
    bool hasSound = false;
    SoundFormat soundFormat;
    uint64_t soundBytes = 0;
    uint32_t maxAudioChunk = 0;
    std::vector<Riff> riffs;
    std::vector<Idx1Entry> idx1;
    std::vector<SuperEntry> videoSuper;
    std::vector<SuperEntry> audioSuper;
    std::vector<uint8_t> scratch;
};
