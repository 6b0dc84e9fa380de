/*
 * Finds a movie's frames and sound by walking its nested chunks and keeps only offsets and sizes
 * into the caller's bytes. Open goes through the RIFF chunks: ReadHeaderList and ReadStreamList
 * pick the video and sound streams, then ReadMovieList collects the chunks whose ids carry those
 * stream numbers, so the headers have to come before the movie lists. DecodeFrame and ReadSound
 * later read the recorded ranges straight from the caller's memory. The walkers work with 64-bit
 * offsets and clamp list ends to the enclosing range, which lets them read sizes from the file
 * without wrapping.
 */
#include "platform/avi/AviReader.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/codecs/JpegCodec.h"

namespace {

constexpr uint32_t kRiff = AviFourCC('R', 'I', 'F', 'F');
constexpr uint32_t kList = AviFourCC('L', 'I', 'S', 'T');
// Lists nest only a few deep in a movie ("movi" holding "rec " lists); deeper nesting is damage.
constexpr int kMaxDepth = 4;

bool IsDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

// Lower-case ASCII of a four-character code, so "mjpg" and "MJPG" compare equal.
uint32_t LowerFourCC(uint32_t code)
{
    uint32_t out = 0;
    // The bytes stay in their places and non-letters pass unchanged, so the space in "DIB " is
    // kept.
    for (int i = 0; i < 4; ++i) {
        uint8_t c = static_cast<uint8_t>(code >> (8 * i));
        if (c >= 'A' && c <= 'Z')
            c = static_cast<uint8_t>(c - 'A' + 'a');
        out |= uint32_t(c) << (8 * i);
    }
    return out;
}

} // namespace

// Does no bounds check of its own: the caller must have made sure that at + 4 lies within the
// bytes. Assembling the value byte by byte also makes it independent of alignment and of the
// machine's byte order.
uint32_t AviReader::U32(uint64_t at) const
{
    return uint32_t(bytes[at]) | (uint32_t(bytes[at + 1]) << 8) | (uint32_t(bytes[at + 2]) << 16) |
           (uint32_t(bytes[at + 3]) << 24);
}

uint16_t AviReader::U16(uint64_t at) const
{
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Drops the chunks found so far, so that a failed Open leaves no frames or sound to ask for. The
// constant false lets callers fail and return in one statement.
bool AviReader::Fail(const std::string& why)
{
    error = why;
    frames.clear();
    sound.clear();
    hasSound = false;
    return false;
}

uint64_t AviReader::GetFrameDuration() const
{
    // The division rounds down: 25 / 1 gives 40000 microseconds, 30000 / 1001 gives 33366.
    return format.rate ? uint64_t(1000000) * format.scale / format.rate : 0;
}

bool AviReader::Open(const uint8_t* data, size_t size)
{
    *this = AviReader();
    bytes = data;
    length = data ? size : 0;
    // The first 12 bytes are the "RIFF" code, a size and the form type; the length test must come
    // first because U32 reads unchecked.
    if (length < 12 || U32(0) != kRiff || U32(8) != AviFourCC('A', 'V', 'I', ' '))
        return Fail("not an AVI movie");

    // The RIFF chunks one after the other: the first "AVI " and, past 1 GiB, "AVIX" chunks.
    bool headers = false;
    for (uint64_t riff = 0; riff + 12 <= length;) {
        if (U32(riff) != kRiff)
            break;
        const uint32_t type = U32(riff + 8);
        // A stored size that reaches past the data is cut to it, so a truncated movie is still
        // walked up to its end.
        const uint64_t end = std::min<uint64_t>(riff + 8 + uint64_t(U32(riff + 4)), length);
        const bool first = riff == 0;
        if (!first && type != AviFourCC('A', 'V', 'I', 'X'))
            break;
        for (uint64_t at = riff + 12; at + 8 <= end;) {
            const uint32_t id = U32(at);
            const uint64_t chunkEnd = at + 8 + uint64_t(U32(at + 4));
            // A list has 4 more bytes than a plain chunk, its type, and these must be inside the
            // range before they are read.
            if (id == kList && at + 12 <= end) {
                const uint32_t list = U32(at + 8);
                const uint64_t listEnd = std::min(chunkEnd, end);
                // Just one header list counts, and only in the first RIFF chunk. Movie lists met
                // before it are skipped, since the stream numbers are not known yet.
                if (list == AviFourCC('h', 'd', 'r', 'l') && first && !headers) {
                    if (!ReadHeaderList(at + 12, listEnd))
                        return false;
                    headers = true;
                } else if (list == AviFourCC('m', 'o', 'v', 'i') && headers) {
                    ReadMovieList(at + 12, listEnd, 0);
                }
            }
            // Chunks start at even offsets, and the padding byte is not part of the stored size: a
            // chunk at 100 with 5 bytes of data ends at 113 and the next starts at 114. The 8
            // header bytes guarantee progress even for a size of 0.
            at = chunkEnd + (chunkEnd & 1);
        }
        // Uses the stored size rather than the clamped end; if that points past the data, the loop
        // simply stops.
        const uint64_t next = riff + 8 + uint64_t(U32(riff + 4));
        riff = next + (next & 1);
    }
    if (!headers)
        return Fail("the movie has no headers");
    if (frames.empty())
        return Fail("the movie has no frames");
    // Sound that does not fill one whole sample frame counts as no sound.
    if (hasSound && GetSoundBytes() == 0)
        hasSound = false;
    return true;
}

bool AviReader::ReadHeaderList(uint64_t begin, uint64_t end)
{
    uint32_t stream = 0;
    for (uint64_t at = begin; at + 8 <= end;) {
        const uint64_t chunkEnd = at + 8 + uint64_t(U32(at + 4));
        if (U32(at) == kList && at + 12 <= end && U32(at + 8) == AviFourCC('s', 't', 'r', 'l')) {
            if (!ReadStreamList(at + 12, std::min(chunkEnd, end), stream))
                return false;
            // Counts each stream list, also one that ReadStreamList passed over, because the two
            // digits in the movie's chunk ids refer to this position.
            ++stream;
        }
        at = chunkEnd + (chunkEnd & 1);
    }
    if (videoStream < 0)
        return Fail("the movie has no video stream");
    return true;
}

bool AviReader::ReadStreamList(uint64_t begin, uint64_t end, uint32_t stream)
{
    // An offset of 0 means "not found"; a real one is at least 8 because it lies behind a chunk
    // header.
    uint64_t strh = 0, strhSize = 0, strf = 0, strfSize = 0;
    for (uint64_t at = begin; at + 8 <= end;) {
        const uint32_t size = U32(at + 4);
        const uint64_t chunkEnd = at + 8 + uint64_t(size);
        // The part of the chunk that is inside the list; the minimum sizes below are tested
        // against this and not against the stored size.
        const uint64_t whole = std::min(chunkEnd, end) - (at + 8);
        if (U32(at) == AviFourCC('s', 't', 'r', 'h') && !strh) {
            strh = at + 8;
            strhSize = whole;
        } else if (U32(at) == AviFourCC('s', 't', 'r', 'f') && !strf) {
            strf = at + 8;
            strfSize = whole;
        }
        at = chunkEnd + (chunkEnd & 1);
    }
    // Too short for the fields read below. Answering true skips the stream without giving up the
    // movie.
    if (!strh || strhSize < 32)
        return true;
    const uint32_t type = U32(strh);
    if (type == AviFourCC('v', 'i', 'd', 's') && videoStream < 0) {
        if (!strf || strfSize < 40)
            return Fail("the video stream has no frame format");
        const uint32_t handler = U32(strh + 4);
        const uint32_t scale = U32(strh + 20);
        const uint32_t rate = U32(strh + 24);
        const int32_t width = static_cast<int32_t>(U32(strf + 4));
        const int32_t height = static_cast<int32_t>(U32(strf + 8));
        const uint16_t bits = U16(strf + 14);
        const uint32_t compression = U32(strf + 16);
        // Widened before negating, because the lowest 32-bit value has no positive counterpart in
        // 32 bits.
        const int64_t rows = height < 0 ? -int64_t(height) : int64_t(height);
        if (width <= 0 || rows == 0 || uint64_t(width) > kAviMaxSide || uint64_t(rows) > kAviMaxSide ||
            uint64_t(width) * uint64_t(rows) > kAviMaxPixels)
            return Fail("the movie's frame size cannot be played");
        if (rate == 0 || scale == 0)
            return Fail("the movie has a frame rate of 0");
        // The frame format's code decides first. The stream's handler is asked only when that code
        // is not 0, so frames marked as plain pixels are not taken for JPEG because of their
        // handler.
        const uint32_t lower = LowerFourCC(compression);
        if (lower == AviFourCC('m', 'j', 'p', 'g') ||
            (compression != 0 && LowerFourCC(handler) == AviFourCC('m', 'j', 'p', 'g'))) {
            format.codec = AviCodec::MotionJpeg;
        } else if ((compression == 0 || compression == AviFourCC('D', 'I', 'B', ' ')) && (bits == 24 || bits == 32)) {
            format.codec = AviCodec::Uncompressed;
        } else {
            return Fail("the movie's frames are stored in a form that cannot be played");
        }
        format.width = static_cast<uint32_t>(width);
        format.height = static_cast<uint32_t>(rows);
        format.rate = rate;
        format.scale = scale;
        // Keeps its sign, which tells DecodeFrame the row order: positive is bottom-up, negative
        // top-down.
        bitmapHeight = height;
        bitCount = bits;
        videoStream = static_cast<int>(stream);
    } else if (type == AviFourCC('a', 'u', 'd', 's') && soundStream < 0) {
        // Set before the format is checked, so an unplayable first sound stream makes the movie
        // silent instead of handing over to a later one.
        soundStream = static_cast<int>(stream);
        if (!strf || strfSize < 16)
            return true;
        const SoundFormat read = SoundFormat::FromBytes16(bytes + strf);
        const bool plain = read.formatTag == SoundFormat::kPcm && (read.channels == 1 || read.channels == 2) &&
                           (read.bitsPerSample == 8 || read.bitsPerSample == 16) && read.samplesPerSec > 0 &&
                           read.samplesPerSec <= 384000;
        if (plain) {
            // Built anew from the three checked values, so the block size and byte rate stored in
            // the file are not carried over.
            soundFormat = SoundFormat::Pcm(read.channels, read.samplesPerSec, read.bitsPerSample);
            hasSound = true;
        }
    }
    return true;
}

// Adds chunks in file order, which becomes frame order. It relies on videoStream, soundStream and
// hasSound being final.
void AviReader::ReadMovieList(uint64_t begin, uint64_t end, int depth)
{
    for (uint64_t at = begin; at + 8 <= end;) {
        const uint32_t id = U32(at);
        const uint32_t size = U32(at + 4);
        const uint64_t chunkEnd = at + 8 + uint64_t(size);
        if (id == kList) {
            // A list nested too deep is stepped over as a whole; this bounds the recursion
            // whatever the file holds.
            if (depth < kMaxDepth && at + 12 <= end)
                ReadMovieList(at + 12, std::min(chunkEnd, end), depth + 1);
        } else if (chunkEnd <= end && IsDigit(bytes[at]) && IsDigit(bytes[at + 1])) {
            // "NNxx": the stream number NN, then the kind of data.
            const int stream = (bytes[at] - '0') * 10 + (bytes[at + 1] - '0');
            const uint8_t k0 = bytes[at + 2], k1 = bytes[at + 3];
            // Both endings are accepted whatever the codec. A chunk of size 0 is recorded too,
            // since it stands for a repeated frame.
            if (stream == videoStream && k0 == 'd' && (k1 == 'c' || k1 == 'b'))
                frames.push_back({at + 8, size});
            else if (stream == soundStream && hasSound && k0 == 'w' && k1 == 'b')
                sound.push_back({at + 8, size});
        } else if (chunkEnd > end) {
            // A chunk cut short by the end of the file (or of its list): nothing whole follows.
            break;
        }
        at = chunkEnd + (chunkEnd & 1);
    }
}

const uint8_t* AviReader::GetFrameData(uint32_t index, size_t& size) const
{
    if (index >= frames.size()) {
        size = 0;
        return nullptr;
    }
    size = frames[index].size;
    return bytes + frames[index].offset;
}

bool AviReader::DecodeFrame(uint32_t index, Image32& picture, std::string* why) const
{
    auto failed = [why](const std::string& text) {
        if (why)
            *why = text;
        return false;
    };
    if (index >= frames.size())
        return failed("no frame " + std::to_string(index));
    const Chunk& chunk = frames[index];
    const uint8_t* data = bytes + chunk.offset;
    // An empty frame relies on the caller passing the picture of the frame before; only its size
    // can be checked here.
    if (chunk.size == 0) {
        if (picture.Width() == format.width && picture.Height() == format.height)
            return true;
        return failed("frame " + std::to_string(index) + " repeats a frame not shown");
    }
    if (format.codec == AviCodec::MotionJpeg) {
        ImageLimits limits;
        limits.MaxSide = kAviMaxSide;
        limits.MaxPixels = kAviMaxPixels;
        // Decoded into a local picture, so the caller's one is untouched if decoding fails or the
        // size is wrong.
        Image32 decoded;
        std::string text;
        if (JpegCodec::Decode(data, chunk.size, limits, decoded, &text) != 0)
            return failed("frame " + std::to_string(index) + " cannot be decoded: " + text);
        if (decoded.Width() != format.width || decoded.Height() != format.height)
            return failed("frame " + std::to_string(index) + " is not of the movie's size");
        picture = std::move(decoded);
        return true;
    }
    const uint32_t pixelBytes = bitCount / 8;
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 units, so 12
    // bytes instead of 9.
    const uint64_t stride = (uint64_t(format.width) * bitCount + 31) / 32 * 4;
    if (uint64_t(chunk.size) < stride * format.height)
        return failed("frame " + std::to_string(index) + " is too short");
    if (picture.Width() != format.width || picture.Height() != format.height)
        picture = Image32(format.width, format.height);
    const bool bottomUp = bitmapHeight > 0;
    for (uint32_t y = 0; y < format.height; ++y) {
        // With 480 bottom-up rows, picture row 0 comes from stored row 479.
        const uint8_t* in = data + stride * (bottomUp ? format.height - 1 - y : y);
        uint32_t* out = picture.Row(y);
        // Stored as blue, green, red; the fourth byte of a 32-bit pixel is skipped and the result
        // made opaque.
        for (uint32_t x = 0; x < format.width; ++x, in += pixelBytes)
            out[x] = Image32::Argb(255, in[2], in[1], in[0]);
    }
    return true;
}

uint64_t AviReader::GetSoundBytes() const
{
    if (!hasSound)
        return 0;
    uint64_t total = 0;
    for (const Chunk& chunk : sound)
        total += chunk.size;
    // Cut on the sum and not per chunk, so a sample frame split between two chunks survives: with
    // 4-byte sample frames, chunks of 6 and 5 bytes give 8.
    return total - total % soundFormat.blockAlign;
}

std::vector<uint8_t> AviReader::ReadSound() const
{
    std::vector<uint8_t> out;
    const uint64_t total = GetSoundBytes();
    out.reserve(static_cast<size_t>(total));
    for (const Chunk& chunk : sound) {
        // Whole chunks until total is reached; only the leftover bytes at the end are dropped.
        const size_t take = static_cast<size_t>(std::min<uint64_t>(chunk.size, total - out.size()));
        out.insert(out.end(), bytes + chunk.offset, bytes + chunk.offset + take);
    }
    return out;
}
