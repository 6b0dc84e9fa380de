/*
 * Reads and writes a C runtime file along one of two paths, chosen in Open. A stream opened for
 * reading only serves Read and ReadLine from its own buffer, which Refill loads again when it is
 * used up; other modes go directly to the C runtime and use its position. The buffered path rests
 * on one rule: position lies between bufferStart and bufferStart + bufferLength, and the C runtime
 * stands at that upper end. Seek, SeekEnd and GetSize have to keep this rule, or later reads would
 * return bytes from the wrong place.
 */
#include "core/io/FileDataStream.h"

#include <algorithm>
#include <cstring>

FileDataStream::~FileDataStream()
{
    Close();
}

bool FileDataStream::Open(const char* newPath, const char* mode)
{
    path = newPath ? newPath : "";
    Close();
    if (newPath == nullptr || mode == nullptr)
        return false;
    file = std::fopen(newPath, mode);
    textMode = std::strchr(mode, 'b') == nullptr;
    // A mode with '+' can write too, so it stays unbuffered: "r" and "rb" are buffered, "r+b" and
    // "wb" are not. Write and WriteLine use this flag to refuse a read-only stream.
    buffered = file != nullptr && mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
    bufferStart = 0;
    bufferLength = 0;
    position = 0;
    if (buffered && !buffer)
        buffer = std::make_unique<uint8_t[]>(kReadBuffer);
    return file != nullptr;
}

void FileDataStream::Close()
{
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    buffered = false;
    bufferStart = 0;
    bufferLength = 0;
    position = 0;
}

// Expects a buffered stream whose position has reached the buffer's end. For a 100000-byte file
// read in sequence, the first call holds bytes 0 to 65535, the second starts at 65536 with 34464
// bytes, and the third sets bufferStart to 100000, holds nothing and returns false.
bool FileDataStream::Refill()
{
    // Only at the end of what the buffer holds, where the C runtime is.
    bufferStart += bufferLength;
    bufferLength = static_cast<uint32_t>(std::fread(buffer.get(), 1, kReadBuffer, file));
    position = bufferStart;
    return bufferLength > 0;
}

uint32_t FileDataStream::Read(void* target, uint32_t n)
{
    if (!file)
        return 0;
    if (buffered) {
        uint8_t* out = static_cast<uint8_t*>(target);
        uint32_t total = 0;
        while (total < n) {
            const uint64_t held = bufferStart + bufferLength - position;
            if (held == 0) {
                // Large reads past the buffer go straight to the caller.
                if (n - total >= kReadBuffer) {
                    const auto got = static_cast<uint32_t>(std::fread(out + total, 1, n - total, file));
                    // These bytes bypassed the buffer, so it is marked empty at the place the C
                    // runtime has reached: with 65536 bytes held from 0 and 70000 read directly,
                    // bufferStart and position both become 135536.
                    bufferStart += bufferLength + got;
                    bufferLength = 0;
                    position = bufferStart;
                    total += got;
                    break;
                }
                if (!Refill())
                    break;
                continue;
            }
            const auto take = static_cast<uint32_t>(std::min<uint64_t>(held, n - total));
            std::memcpy(out + total, buffer.get() + (position - bufferStart), take);
            position += take;
            total += take;
        }
        return total;
    }
    uint8_t* out = static_cast<uint8_t*>(target);
    uint32_t total = 0;
    while (total < n) {
        const size_t got = std::fread(out + total, 1, std::min(kChunk, n - total), file);
        if (got == 0)
            break;
        total += static_cast<uint32_t>(got);
    }
    return total;
}

uint32_t FileDataStream::Write(const void* source, uint32_t n)
{
    // A stream opened for reading only takes no bytes.
    if (!file || buffered)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint32_t total = 0;
    while (total < n) {
        // After a short write the rest is tried again; a call that takes nothing ends the loop, so
        // the result can be below n.
        const size_t put = std::fwrite(in + total, 1, std::min(kChunk, n - total), file);
        if (put == 0)
            break;
        total += static_cast<uint32_t>(put);
    }
    return total;
}

uint32_t FileDataStream::ReadLine(char* line, uint32_t max)
{
    if (max == 0)
        return 0;
    line[0] = '\0';
    if (!file)
        return 0;
    // fgets takes an int count; larger buffers are read in their first 2 GiB.
    const int count = static_cast<int>(std::min<uint32_t>(max, INT32_MAX));
    if (buffered) {
        // As fgets: up to count - 1 bytes, the line feed included when it
        // comes first; nothing read at the end of the file.
        uint32_t copied = 0;
        const auto room = static_cast<uint32_t>(count - 1);
        bool ended = false;
        while (copied < room && !ended) {
            uint64_t held = bufferStart + bufferLength - position;
            if (held == 0) {
                if (!Refill())
                    break;
                held = bufferLength;
            }
            const uint8_t* from = buffer.get() + (position - bufferStart);
            const auto take = static_cast<uint32_t>(std::min<uint64_t>(held, room - copied));
            const void* lineFeedAt = std::memchr(from, '\n', take);
            const uint32_t used =
                lineFeedAt ? static_cast<uint32_t>(static_cast<const uint8_t*>(lineFeedAt) - from) + 1 : take;
            std::memcpy(line + copied, from, used);
            copied += used;
            position += used;
            ended = lineFeedAt != nullptr;
        }
        line[copied] = '\0';
        if (copied == 0 && count > 1)
            return 0;
    } else if (std::fgets(line, count, file) == nullptr) {
        line[0] = '\0';
        return 0;
    }
    size_t length = std::strlen(line);
    char* lineFeed = std::strchr(line, '\n');
    if (lineFeed) {
        *lineFeed = '\0';
        length = static_cast<size_t>(lineFeed - line);
    }
    // In text mode "ab\r\n" gives "ab" and 2; in binary mode the carriage return stays and the
    // result is 3. Without a line feed, as in a line cut short by max, a trailing carriage return
    // is kept.
    if (textMode && lineFeed && length > 0 && line[length - 1] == '\r')
        line[--length] = '\0';
    // A blank line returns 0 just as the end of the file does, but its line feed has been
    // consumed, so Tell moves on.
    return static_cast<uint32_t>(length);
}

uint32_t FileDataStream::WriteLine(const char* text)
{
    if (!file || buffered)
        return 0;
    const size_t length = std::strlen(text);
    std::fwrite(text, 1, length, file);
    std::fputc('\n', file);
    return static_cast<uint32_t>(length);
}

uint32_t FileDataStream::Seek(uint32_t target)
{
    if (!file)
        return 0;
    // The C runtime is not moved here, which keeps it at the buffer's end as Refill needs. The end
    // itself counts as inside: the next read finds nothing held and refills.
    if (buffered && target >= bufferStart && target <= bufferStart + bufferLength) {
        position = target;
        return 0;
    }
    const int result = std::fseek(file, static_cast<long>(target), SEEK_SET);
    if (buffered && result == 0) {
        bufferStart = target;
        bufferLength = 0;
        position = target;
    }
    return static_cast<uint32_t>(result);
}

uint32_t FileDataStream::SeekEnd()
{
    if (!file)
        return 0;
    const int result = std::fseek(file, 0, SEEK_END);
    if (buffered && result == 0) {
        const long end = std::ftell(file);
        bufferStart = end < 0 ? 0 : static_cast<uint64_t>(end);
        bufferLength = 0;
        position = bufferStart;
    }
    return static_cast<uint32_t>(result);
}

uint32_t FileDataStream::Tell()
{
    if (!file)
        return 0;
    if (buffered)
        return static_cast<uint32_t>(position);
    const long at = std::ftell(file);
    return at < 0 ? 0 : static_cast<uint32_t>(at);
}

bool FileDataStream::IsOpen() const
{
    return file != nullptr;
}

uint32_t FileDataStream::GetSize()
{
    if (!file)
        return 0;
    // The C runtime's position is kept (for a buffered stream: just past the
    // buffer, where it stays).
    const long at = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    const long end = std::ftell(file);
    // Refill reads from wherever the C runtime stands, so without this step back a buffered stream
    // would take bytes from the end of the file as if they followed the buffer.
    if (at >= 0)
        std::fseek(file, at, SEEK_SET);
    return end < 0 ? 0 : static_cast<uint32_t>(end);
}
