/*
 * Writes a movie front to back, although its headers and sizes are only known at the end. Open
 * reserves a zeroed header area and starts the first RIFF chunk; WriteFrame and WriteSound pass
 * their data to WriteChunk, which records index entries and begins a new RIFF chunk when the
 * current one would pass riffLimit. FinishRiff writes the indexes and patches the sizes left as 0.
 * Close fills in the headers and commits the save. A failure goes through Fail, which gives up the
 * save, so further writes fail until Open is called again.
 */
#include "platform/avi/AviWriter.h"

#include <algorithm>
#include <cstring>

#include "platform/fs/SafeSave.h"
#include "platform/gfx/codecs/JpegCodec.h"

namespace {

// The header area between the "RIFF" header and the first "movi" list: room for the "hdrl" list
// with both streams and their full super indexes, the rest a "JUNK" chunk. Fixed, so the frames
// can be written before the headers are known.
constexpr uint64_t kMoviOffset = 9216;
// The area starts behind the 12 bytes of RIFF header, so 9204 bytes.
constexpr uint64_t kHeaderArea = kMoviOffset - 12;

// Flags of the main header and of "idx1" entries.
constexpr uint32_t kHasIndex = 0x10;
constexpr uint32_t kTrustChunkType = 0x800;
constexpr uint32_t kKeyFrame = 0x10;
// The standard index and super index kinds of OpenDML.
constexpr uint8_t kIndexOfIndexes = 0;
constexpr uint8_t kIndexOfChunks = 1;

// Little-endian bytes, appended.
class Bytes
{
public:
    void U8(uint8_t v) { data.push_back(v); }
    void U16(uint16_t v)
    {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void U64(uint64_t v)
    {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    void Code(char a, char b, char c, char d) { U32(AviFourCC(a, b, c, d)); }
    void Zeros(size_t n) { data.insert(data.end(), n, 0); }
    // Starts a chunk (or a list when list is not 0) and answers where its size goes.
    size_t Begin(uint32_t id, uint32_t list = 0)
    {
        U32(id);
        // The position of the size field and not of the chunk, as End needs it. Chunks nest, so
        // inner ones must be ended before the outer one for its size to include them.
        const size_t at = data.size();
        U32(0);
        if (list)
            U32(list);
        return at;
    }
    // Ends the chunk begun at: fills in its size and pads it to an even length.
    void End(size_t at)
    {
        // Counts what follows the size field, including a list's type. The padding byte is added
        // after the size is taken: 5 bytes of data store a size of 5, yet take up 14 bytes in the
        // enclosing list.
        const uint32_t size = static_cast<uint32_t>(data.size() - at - 4);
        for (int i = 0; i < 4; ++i)
            data[at + i] = static_cast<uint8_t>(size >> (8 * i));
        if (size & 1)
            U8(0);
    }

    std::vector<uint8_t> data;
};

constexpr uint32_t kList = AviFourCC('L', 'I', 'S', 'T');

// The digits are stream numbers: 00 is the video and 01 the sound, matching the order in which
// BuildHeaders writes the stream lists.
uint32_t VideoChunkId(AviCodec codec)
{
    return codec == AviCodec::Uncompressed ? AviFourCC('0', '0', 'd', 'b') : AviFourCC('0', '0', 'd', 'c');
}
constexpr uint32_t kAudioChunkId = AviFourCC('0', '1', 'w', 'b');

// Bytes of one row of an uncompressed frame in the file: width x 3, padded to 4.
uint32_t StoredStride(uint32_t width)
{
    // For a width of 5, 15 bytes become 16.
    return (width * 3 + 3) & ~3u;
}

} // namespace

AviWriter::AviWriter() = default;

AviWriter::~AviWriter()
{
    // A movie that was not closed is never committed.
    Discard();
}

void AviWriter::SetRiffLimit(uint64_t bytes)
{
    // Open does not reset this limit, so it also holds for later movies of the same writer.
    riffLimit = std::clamp<uint64_t>(bytes, 64 * 1024, kDefaultRiffLimit);
}

uint64_t AviWriter::GetSoundFrames() const
{
    return hasSound && soundFormat.blockAlign ? soundBytes / soundFormat.blockAlign : 0;
}

bool AviWriter::Fail(const std::string& why)
{
    // Keeps the first reason: once the save is gone, later calls fail with "not open", which would
    // hide the real cause.
    if (error.empty())
        error = why;
    save.reset();
    return false;
}

bool AviWriter::Append(const void* data, size_t size)
{
    if (!save->Write(data, size))
        return Fail("cannot write " + path);
    // position is the file offset of the next appended byte; chunk offsets and sizes are derived
    // from it, so appended data has to pass through here.
    position += size;
    return true;
}

bool AviWriter::Patch(uint64_t offset, const void* data, size_t size)
{
    // Overwrites bytes already written and leaves position alone.
    if (!save->WriteAt(offset, data, size))
        return Fail("cannot write " + path);
    return true;
}

bool AviWriter::Open(const std::string& target, const AviVideoFormat& videoFormat)
{
    // An unfinished movie is given up first, then the state is reset, because one writer can store
    // several movies in turn.
    Discard();
    error.clear();
    path = target;
    format = videoFormat;
    format.jpegQuality = std::clamp(format.jpegQuality, 1, 100);
    position = 0;
    frameCount = firstRiffFrames = maxVideoChunk = maxAudioChunk = 0;
    hasSound = false;
    soundBytes = 0;
    riffs.clear();
    idx1.clear();
    videoSuper.clear();
    audioSuper.clear();

    // The product is tested in 64 bits and in addition to the sides: 16384 x 16384 passes the side
    // test but is above the pixel limit.
    if (format.width == 0 || format.height == 0 || format.width > kAviMaxSide || format.height > kAviMaxSide ||
        uint64_t(format.width) * format.height > kAviMaxPixels)
        return Fail("the frame size " + std::to_string(format.width) + " x " + std::to_string(format.height) +
                    " cannot be stored");
    if (format.rate == 0 || format.scale == 0)
        return Fail("a frame rate of 0 cannot be stored");

    save = std::make_unique<SafeSave>(path);
    Bytes head;
    head.Code('R', 'I', 'F', 'F');
    // FinishRiff patches this size.
    head.U32(0);
    head.Code('A', 'V', 'I', ' ');
    // Placeholder that Close overwrites. With the 12 bytes before it, the first "movi" list lands
    // exactly at kMoviOffset.
    head.Zeros(kHeaderArea);
    return Append(head.data.data(), head.data.size()) && StartRiff();
}

bool AviWriter::StartRiff()
{
    Riff riff{};
    Bytes head;
    // Open has already written the first RIFF header, at offset 0; each later chunk writes its own
    // here.
    if (riffs.empty()) {
        riff.start = 0;
    } else {
        riff.start = position;
        head.Code('R', 'I', 'F', 'F');
        head.U32(0);
        head.Code('A', 'V', 'I', 'X');
    }
    // Points at the list's "LIST" code: its size is at + 4, its type at + 8 and its first chunk at
    // + 12.
    riff.moviStart = position + head.data.size();
    head.U32(kList);
    head.U32(0);
    head.Code('m', 'o', 'v', 'i');
    riffs.push_back(std::move(riff));
    return Append(head.data.data(), head.data.size());
}

// The bytes of index that FinishRiff would append if one more chunk were added. A standard index
// takes 32 bytes plus 8 per entry, and the first RIFF chunk also gets an "idx1" of 8 bytes plus 16
// per entry. With 2 video entries and 1 sound entry there, adding a frame gives 56 + 40 + 72 =
// 168.
uint64_t AviWriter::PendingIndexBytes(bool addingVideo) const
{
    const Riff& riff = riffs.back();
    const uint64_t video = riff.video.size() + (addingVideo ? 1 : 0);
    const uint64_t audio = riff.audio.size() + (addingVideo ? 0 : 1);
    uint64_t bytes = (video ? 32 + 8 * video : 0) + (audio ? 32 + 8 * audio : 0);
    if (riffs.size() == 1)
        bytes += 8 + 16 * (idx1.size() + 1);
    return bytes;
}

bool AviWriter::WriteChunk(bool video, const void* data, size_t size)
{
    // Header, data and the padding byte of an odd size.
    const uint64_t chunk = 8 + size + (size & 1);
    {
        const Riff& riff = riffs.back();
        const uint64_t used = position - riff.start - 8;
        const bool empty = riff.video.empty() && riff.audio.empty();
        // An empty RIFF chunk accepts its first chunk whatever the size; starting another would
        // not make more room.
        if (!empty && used + chunk + PendingIndexBytes(video) > riffLimit) {
            // The super indexes have a fixed number of slots, one per RIFF chunk.
            if (riffs.size() >= kMaxRiffChunks)
                return Fail("the movie " + path + " is too long to be stored");
            // The old chunk must be finished first, since both calls work on the last element of
            // riffs.
            if (!FinishRiff() || !StartRiff())
                return false;
        }
    }
    // Looked up again, because StartRiff may have added an element and so moved the others.
    Riff& riff = riffs.back();
    const uint32_t id = video ? VideoChunkId(format.codec) : kAudioChunkId;
    const uint64_t at = position;
    Bytes head;
    head.U32(id);
    head.U32(static_cast<uint32_t>(size));
    if (!Append(head.data.data(), head.data.size()) || !Append(data, size))
        return false;
    if (size & 1) {
        const uint8_t pad = 0;
        if (!Append(&pad, 1))
            return false;
    }
    (video ? riff.video : riff.audio).push_back({at + 8, static_cast<uint32_t>(size)});
    // The old index counts from the "movi" type code to the chunk's header, so the first chunk has
    // offset 4. The standard index entry above holds the absolute offset of the data instead.
    if (riffs.size() == 1)
        idx1.push_back({id, static_cast<uint32_t>(at - (riff.moviStart + 8)), static_cast<uint32_t>(size)});
    return true;
}

bool AviWriter::WriteFrame(const uint8_t* bottomUpBgr, size_t size)
{
    if (!save)
        return Fail("the movie is not open");
    // The caller's rows have no padding, unlike the stored ones.
    const size_t row = size_t(format.width) * 3;
    if (!bottomUpBgr || size != row * format.height)
        return Fail("a frame of " + std::to_string(size) + " bytes does not fit the movie's frame size");

    if (format.codec == AviCodec::Uncompressed) {
        const uint32_t stride = StoredStride(format.width);
        // Filled with 0 first, so the padding behind each row is defined. The row order is kept,
        // as both sides are bottom-up.
        scratch.assign(size_t(stride) * format.height, 0);
        for (uint32_t y = 0; y < format.height; ++y)
            std::memcpy(scratch.data() + size_t(y) * stride, bottomUpBgr + y * row, row);
    } else {
        Image32 picture(format.width, format.height);
        for (uint32_t y = 0; y < format.height; ++y) {
            // A picture has its top row first, so the rows are turned over before compressing.
            const uint8_t* in = bottomUpBgr + size_t(format.height - 1 - y) * row;
            uint32_t* out = picture.Row(y);
            for (uint32_t x = 0; x < format.width; ++x, in += 3)
                out[x] = Image32::Argb(255, in[2], in[1], in[0]);
        }
        std::string why;
        scratch.clear();
        if (JpegCodec::Encode(picture, format.jpegQuality, scratch, &why) != 0 || scratch.empty())
            return Fail("a frame could not be compressed: " + why);
    }
    // Keeps the size well within the 32-bit chunk and index fields.
    if (scratch.size() > UINT32_MAX / 2)
        return Fail("a frame is too large to be stored");
    if (!WriteChunk(true, scratch.data(), scratch.size()))
        return false;
    // Counted only once the chunk is written, as the headers report this number.
    ++frameCount;
    maxVideoChunk = std::max(maxVideoChunk, static_cast<uint32_t>(scratch.size()));
    return true;
}

bool AviWriter::WriteFrame(const Image32& picture)
{
    if (!save)
        return Fail("the movie is not open");
    if (picture.Width() != format.width || picture.Height() != format.height)
        return Fail("a picture of " + std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()) +
                    " does not fit the movie's frame size");
    // Brought into the packed bottom-up form that the other WriteFrame takes, so both share one
    // path to the file. Alpha is dropped.
    std::vector<uint8_t> frame(size_t(format.width) * format.height * 3);
    for (uint32_t y = 0; y < format.height; ++y) {
        const uint32_t* in = picture.Row(format.height - 1 - y);
        uint8_t* out = frame.data() + size_t(y) * format.width * 3;
        for (uint32_t x = 0; x < format.width; ++x, out += 3) {
            out[0] = static_cast<uint8_t>(Image32::BlueOf(in[x]));
            out[1] = static_cast<uint8_t>(Image32::GreenOf(in[x]));
            out[2] = static_cast<uint8_t>(Image32::RedOf(in[x]));
        }
    }
    return WriteFrame(frame.data(), frame.size());
}

bool AviWriter::WriteSound(const SoundFormat& sound, const void* samples, size_t size)
{
    if (!save)
        return Fail("the movie is not open");
    const bool plain = sound.formatTag == SoundFormat::kPcm && (sound.channels == 1 || sound.channels == 2) &&
                       (sound.bitsPerSample == 8 || sound.bitsPerSample == 16) && sound.samplesPerSec > 0 &&
                       sound.samplesPerSec <= 384000 && sound.blockAlign == sound.channels * sound.bitsPerSample / 8;
    if (!plain)
        return Fail("the sound is not in a format the movie can store");
    // A movie has one sound format, set by the first accepted call, even one that brings no
    // samples.
    if (hasSound && !(SoundFormat::Pcm(sound.channels, sound.samplesPerSec, sound.bitsPerSample) == soundFormat))
        return Fail("the sound changes its format within the movie");
    if (!hasSound) {
        soundFormat = SoundFormat::Pcm(sound.channels, sound.samplesPerSec, sound.bitsPerSample);
        hasSound = true;
    }
    // An incomplete sample frame at the end is dropped, not kept for the next call, so callers
    // should pass whole ones.
    size -= size % soundFormat.blockAlign;
    if (size > 0 && !samples)
        return Fail("no samples given");
    // At most one second of sound per chunk. At 44100 Hz with 4-byte sample frames that is 176400
    // bytes, so 400000 bytes become chunks of 176400, 176400 and 47200. Each piece is a whole
    // number of sample frames.
    const size_t perChunk = size_t(soundFormat.samplesPerSec) * soundFormat.blockAlign;
    const auto* bytes = static_cast<const uint8_t*>(samples);
    for (size_t done = 0; done < size;) {
        const size_t piece = std::min(perChunk, size - done);
        if (!WriteChunk(false, bytes + done, piece))
            return false;
        maxAudioChunk = std::max(maxAudioChunk, static_cast<uint32_t>(piece));
        soundBytes += piece;
        done += piece;
    }
    return true;
}

bool AviWriter::WriteStandardIndex(bool video)
{
    Riff& riff = riffs.back();
    const std::vector<IndexEntry>& entries = video ? riff.video : riff.audio;
    // A stream without chunks in this RIFF chunk gets neither an index nor a super index entry.
    if (entries.empty())
        return true;
    Bytes index;
    const uint32_t id = video ? AviFourCC('i', 'x', '0', '0') : AviFourCC('i', 'x', '0', '1');
    const size_t at = index.Begin(id);
    // The size of one entry in 32-bit units: offset and size.
    index.U16(2);
    index.U8(0);
    index.U8(kIndexOfChunks);
    index.U32(static_cast<uint32_t>(entries.size()));
    index.U32(video ? VideoChunkId(format.codec) : kAudioChunkId);
    // The base the 32-bit offsets below are added to; only this field needs 64 bits, however long
    // the file grows. The first chunk's data is at 20 from it: 12 bytes of list header and 8 of
    // chunk header.
    index.U64(riff.moviStart);
    index.U32(0);
    uint64_t duration = 0;
    for (const IndexEntry& entry : entries) {
        index.U32(static_cast<uint32_t>(entry.dataOffset - riff.moviStart));
        index.U32(entry.size);
        // Measured in the stream's own units: one per frame for video, sample frames for sound.
        duration += video ? 1 : entry.size / soundFormat.blockAlign;
    }
    index.End(at);
    (video ? videoSuper : audioSuper)
        .push_back({position, static_cast<uint32_t>(index.data.size()), static_cast<uint32_t>(duration)});
    // Must come after the super index entry is made, which takes position as the offset where this
    // index begins.
    return Append(index.data.data(), index.data.size());
}

bool AviWriter::FinishRiff()
{
    // The standard indexes belong inside the "movi" list, so they are appended before its size is
    // worked out.
    if (!WriteStandardIndex(true) || !WriteStandardIndex(false))
        return false;
    Riff& riff = riffs.back();
    const bool first = riffs.size() == 1;
    Bytes sizes;
    // The size excludes the 8 bytes of code and size field.
    sizes.U32(static_cast<uint32_t>(position - riff.moviStart - 8));
    if (!Patch(riff.moviStart + 4, sizes.data.data(), 4))
        return false;
    if (first) {
        // Kept apart from frameCount because the main header states only the frames of the first
        // RIFF chunk.
        firstRiffFrames = static_cast<uint32_t>(riff.video.size());
        Bytes index;
        const size_t at = index.Begin(AviFourCC('i', 'd', 'x', '1'));
        for (const Idx1Entry& entry : idx1) {
            index.U32(entry.id);
            // Each frame is stored complete, as a JPEG picture or as pixels, so playback can start
            // at any of them.
            index.U32(kKeyFrame);
            index.U32(entry.offset);
            index.U32(entry.size);
        }
        index.End(at);
        if (!Append(index.data.data(), index.data.size()))
            return false;
        idx1.clear();
        idx1.shrink_to_fit();
    }
    Bytes riffSize;
    // Taken last, so that "idx1", which follows the "movi" list, is included.
    riffSize.U32(static_cast<uint32_t>(position - riff.start - 8));
    if (!Patch(riff.start + 4, riffSize.data.data(), 4))
        return false;
    // The entries are in the standard indexes now.
    riff.video = {};
    // The Riff element itself stays in the list: the number of elements tells the first chunk from
    // later ones and enforces kMaxRiffChunks.
    riff.audio = {};
    return true;
}

// Relies on the counters and super indexes being final, so it must run after the last FinishRiff.
// The result fills the reserved area from offset 12 up to the first "movi" list.
std::vector<uint8_t> AviWriter::BuildHeaders() const
{
    const uint32_t streams = hasSound ? 2 : 1;
    // Room for the largest chunk with its 8-byte header.
    const uint32_t suggested = std::max(maxVideoChunk, maxAudioChunk) + 8;
    // An upper estimate that takes each frame to be as large as the largest: 100000 bytes at 25 /
    // 1 give 2500000 per second.
    const uint64_t frameBytesPerSec = uint64_t(maxVideoChunk) * format.rate / format.scale;
    const uint64_t bytesPerSec = frameBytesPerSec + (hasSound ? soundFormat.avgBytesPerSec : 0);

    Bytes out;
    // A stream's super index: its standard indexes, one per RIFF chunk, in room for the most there can be.
    auto putSuperIndex = [&out](uint32_t chunkId, const std::vector<SuperEntry>& entries) {
        const size_t at = out.Begin(AviFourCC('i', 'n', 'd', 'x'));
        // Four 32-bit units per entry: a 64-bit offset, the size and the duration.
        out.U16(4);
        out.U8(0);
        out.U8(kIndexOfIndexes);
        out.U32(static_cast<uint32_t>(entries.size()));
        out.U32(chunkId);
        out.Zeros(12);
        for (const SuperEntry& entry : entries) {
            out.U64(entry.offset);
            out.U32(entry.size);
            out.U32(entry.duration);
        }
        // Unused slots are written as zeros, so the super index has the same size for one RIFF
        // chunk as for the most allowed.
        out.Zeros(16 * (kMaxRiffChunks - entries.size()));
        out.End(at);
    };
    const size_t hdrl = out.Begin(kList, AviFourCC('h', 'd', 'r', 'l'));
    {
        const size_t avih = out.Begin(AviFourCC('a', 'v', 'i', 'h'));
        out.U32(static_cast<uint32_t>(uint64_t(1000000) * format.scale / format.rate));
        out.U32(static_cast<uint32_t>(std::min<uint64_t>(bytesPerSec, UINT32_MAX)));
        out.U32(0);
        out.U32(kHasIndex | kTrustChunkType);
        // The total over all RIFF chunks goes into the video stream header and "dmlh".
        out.U32(firstRiffFrames);
        out.U32(0);
        out.U32(streams);
        out.U32(suggested);
        out.U32(format.width);
        out.U32(format.height);
        out.Zeros(16);
        out.End(avih);
    }
    {
        const size_t strl = out.Begin(kList, AviFourCC('s', 't', 'r', 'l'));
        const size_t strh = out.Begin(AviFourCC('s', 't', 'r', 'h'));
        out.Code('v', 'i', 'd', 's');
        out.U32(AviCodecFourCC(format.codec));
        out.U32(0); // flags
        out.U16(0); // priority
        out.U16(0); // language
        out.U32(0); // initial frames
        out.U32(format.scale);
        out.U32(format.rate);
        out.U32(0);          // start
        out.U32(frameCount); // length
        out.U32(maxVideoChunk);
        out.U32(0xFFFFFFFFu); // quality: the default
        out.U32(0);           // sample size: frames vary
        out.U16(0);
        out.U16(0);
        // The right and bottom of the display rectangle, after 0 for left and top. Sides are at
        // most kAviMaxSide, which fits 16 bits.
        out.U16(static_cast<uint16_t>(format.width));
        out.U16(static_cast<uint16_t>(format.height));
        out.End(strh);
        const size_t strf = out.Begin(AviFourCC('s', 't', 'r', 'f'));
        out.U32(40);
        out.U32(format.width);
        out.U32(format.height); // positive: rows bottom-up
        out.U16(1);
        out.U16(24);
        const bool raw = format.codec == AviCodec::Uncompressed;
        out.U32(raw ? 0 : AviFourCC('M', 'J', 'P', 'G'));
        // The pixel limit checked in Open keeps these products within 32 bits.
        out.U32(raw ? StoredStride(format.width) * format.height : format.width * format.height * 3);
        out.Zeros(16);
        out.End(strf);
        putSuperIndex(VideoChunkId(format.codec), videoSuper);
        out.End(strl);
    }
    if (hasSound) {
        const size_t strl = out.Begin(kList, AviFourCC('s', 't', 'r', 'l'));
        const size_t strh = out.Begin(AviFourCC('s', 't', 'r', 'h'));
        out.Code('a', 'u', 'd', 's');
        out.U32(0);
        out.U32(0);
        out.U16(0);
        out.U16(0);
        out.U32(0);
        // Rate divided by scale gives sample frames per second: 176400 / 4 = 44100. The length
        // below is counted in the same unit.
        out.U32(soundFormat.blockAlign);
        out.U32(soundFormat.blockAlign * soundFormat.samplesPerSec);
        out.U32(0);
        out.U32(static_cast<uint32_t>(std::min<uint64_t>(GetSoundFrames(), UINT32_MAX)));
        out.U32(maxAudioChunk);
        out.U32(0xFFFFFFFFu);
        out.U32(soundFormat.blockAlign);
        out.Zeros(8);
        out.End(strh);
        const size_t strf = out.Begin(AviFourCC('s', 't', 'r', 'f'));
        uint8_t wave[SoundFormat::kByteSize];
        soundFormat.ToBytes(wave);
        out.data.insert(out.data.end(), wave, wave + sizeof wave);
        out.End(strf);
        putSuperIndex(kAudioChunkId, audioSuper);
        out.End(strl);
    }
    {
        const size_t odml = out.Begin(kList, AviFourCC('o', 'd', 'm', 'l'));
        const size_t dmlh = out.Begin(AviFourCC('d', 'm', 'l', 'h'));
        out.U32(frameCount);
        // Pads the chunk's data to 248 bytes.
        out.Zeros(244);
        out.End(dmlh);
        out.End(odml);
    }
    out.End(hdrl);
    // The rest of the area is filler.
    const size_t junk = out.Begin(AviFourCC('J', 'U', 'N', 'K'));
    // Begin has already added the filler's own 8-byte header to data, so this tops the area up to
    // exactly kHeaderArea.
    out.Zeros(kHeaderArea - out.data.size());
    out.End(junk);
    // Moved explicitly, since returning a member of a local object would otherwise copy it.
    return std::move(out.data);
}

bool AviWriter::Close()
{
    if (!save)
        return Fail("the movie is not open");
    // Has to precede BuildHeaders: it sets firstRiffFrames and adds the last super index entries.
    if (!FinishRiff())
        return false;
    const std::vector<uint8_t> headers = BuildHeaders();
    // A different length would run into the first "movi" list or leave a gap before it.
    if (headers.size() != kHeaderArea)
        return Fail("the headers of " + path + " do not fit their room");
    // Offset 12 is just behind the RIFF header, whose size FinishRiff has patched already.
    if (!Patch(12, headers.data(), headers.size()))
        return false;
    std::string why;
    const bool committed = save->Commit(&why);
    // Released whether or not the commit worked, so the writer counts as closed either way.
    save.reset();
    if (!committed)
        return Fail(why);
    return true;
}

void AviWriter::Discard()
{
    // Leaves the error text in place, so the reason can still be read; Open clears it.
    save.reset();
}
