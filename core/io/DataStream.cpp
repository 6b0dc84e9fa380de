/*
 * Copies bytes between streams in chunks and stores strings behind a four-byte little-endian
 * length. All of it works from the streams' current positions through Read and Write, and nothing
 * is rewound after a failure.
 */
#include "core/io/DataStream.h"

#include <algorithm>
#include <cstring>

uint32_t DataStream::CopyTo(DataStream& destination, uint32_t n)
{
    if (!IsOpen() || !destination.IsOpen() || n == 0)
        return 0;
    uint8_t buffer[kCopyChunk];
    uint32_t copied = 0;
    for (;;) {
        const uint32_t got = Read(buffer, std::min(kCopyChunk, n - copied));
        if (got > 0) {
            // A short write reports 0 for the whole copy, even though earlier chunks have already
            // reached the destination.
            if (destination.Write(buffer, got) < got)
                return 0;
            copied += got;
        }
        // A read below a full chunk means the source ran out or the last piece was taken; the
        // second test ends a copy whose n is a multiple of the chunk.
        if (got < kCopyChunk || copied == n)
            return copied;
    }
}

uint32_t DataStream::CopyFrom(DataStream& source, uint32_t n)
{
    if (!IsOpen() || !source.IsOpen() || n == 0)
        return 0;
    uint8_t buffer[kCopyChunk];
    uint32_t copied = 0;
    for (;;) {
        const uint32_t got = source.Read(buffer, std::min(kCopyChunk, n - copied));
        if (got > 0) {
            // As in CopyTo, a short write discards the count but not the bytes already written.
            if (Write(buffer, got) < got)
                return 0;
            copied += got;
        }
        if (got < kCopyChunk || copied == n)
            return copied;
    }
}

uint32_t DataStream::WriteString(const char* text)
{
    if (!IsOpen())
        return 0;
    if (text == nullptr)
        text = "";
    const size_t textLength = std::strlen(text);
    // A length that does not fit the 32-bit word cannot be stored.
    if (textLength >= UINT32_MAX)
        return 0;
    // The length includes the terminator: "abc" stores 4, then four bytes, and the method returns
    // 8.
    const uint32_t length = static_cast<uint32_t>(textLength) + 1;
    const uint8_t word[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                             static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    const uint32_t head = Write(word, 4);
    return head + Write(text, length);
}

uint32_t DataStream::ReadString(std::string& text)
{
    if (!IsOpen())
        return 0;
    uint8_t word[4];
    // A missing length word leaves the caller's text unchanged.
    if (Read(word, 4) < 4)
        return 0;
    const uint32_t length = static_cast<uint32_t>(word[0]) | (static_cast<uint32_t>(word[1]) << 8) |
                            (static_cast<uint32_t>(word[2]) << 16) | (static_cast<uint32_t>(word[3]) << 24);

    // Read in pieces so that a damaged length word can only make the string as
    // long as the bytes that are really there.
    std::string bytes;
    bytes.reserve(std::min(length, kMaxStringLength));
    char chunk[kMaxStringLength];
    uint32_t total = 0;
    while (total < length) {
        const uint32_t want = std::min(kMaxStringLength, length - total);
        const uint32_t got = Read(chunk, want);
        bytes.append(chunk, got);
        total += got;
        if (got < want)
            break;
    }
    // Cuts the text at the first zero, normally the stored terminator. The returned total still
    // counts the bytes read after the length word, so "abc" gives 4.
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    text = std::move(bytes);
    return total;
}
