/*
 * Keeps a stream in memory, reading through bytes and writing through data. Allocate and SetData
 * point both at an owned block, while SetView sets bytes alone, so the write methods find data
 * null and refuse. The methods keep position at or below size, which lets size - position be
 * computed without wrapping.
 */
#include "core/io/MemoryDataStream.h"

#include <algorithm>
#include <cstring>
#include <new>

MemoryDataStream::~MemoryDataStream() = default;

void MemoryDataStream::Close()
{
    data.reset();
    bytes = nullptr;
    position = 0;
    size = 0;
}

bool MemoryDataStream::Allocate(uint32_t newSize)
{
    Close();
    // Uninitialised on purpose: the caller fills the whole block.
    data.reset(new (std::nothrow) uint8_t[newSize == 0 ? 1 : newSize]);
    if (!data)
        return false;
    bytes = data.get();
    size = newSize;
    return true;
}

// The old block is freed before the copy, so source must not point into this stream's own block.
bool MemoryDataStream::SetData(const void* source, uint32_t newSize)
{
    if (!Allocate(newSize))
        return false;
    if (newSize > 0)
        std::memcpy(data.get(), source, newSize);
    return true;
}

bool MemoryDataStream::SetView(const void* source, uint32_t newSize)
{
    // Takes the place of a null source of size 0, so that bytes is not null and IsOpen reports the
    // empty view as open.
    static const uint8_t empty = 0;
    Close();
    if (!source && newSize > 0)
        return false;
    bytes = source ? static_cast<const uint8_t*>(source) : &empty;
    size = newSize;
    return true;
}

uint32_t MemoryDataStream::Read(void* buffer, uint32_t n)
{
    if (!bytes)
        return 0;
    const uint32_t count = std::min(n, size - position);
    if (count > 0)
        std::memcpy(buffer, bytes + position, count);
    position += count;
    return count;
}

uint32_t MemoryDataStream::Write(const void* buffer, uint32_t n)
{
    if (!data)
        return 0;
    const uint32_t count = std::min(n, size - position);
    if (count > 0)
        std::memcpy(data.get() + position, buffer, count);
    position += count;
    return count;
}

uint32_t MemoryDataStream::ReadLine(char* buffer, uint32_t max)
{
    if (max == 0)
        return 0;
    buffer[0] = '\0';
    if (!bytes || position >= size)
        return 0;

    const uint8_t* start = bytes + position;
    // One byte of the buffer is kept for the terminator. A longer line is handed out in pieces:
    // the position stops where the piece ends and the next call goes on from there.
    const uint32_t scan = std::min(max - 1, size - position);
    const void* lineFeed = std::memchr(start, '\n', scan);
    const uint32_t length = lineFeed ? static_cast<uint32_t>(static_cast<const uint8_t*>(lineFeed) - start) : scan;
    // An empty line stops line readers: the position stays on its line feed.
    if (length == 0)
        return 0;

    std::memcpy(buffer, start, length);
    buffer[length] = '\0';
    // A CR LF line end loses its carriage return; the length still counts it.
    if (buffer[length - 1] == '\r')
        buffer[length - 1] = '\0';
    // For "ab\r\n" the length is 3, the buffer holds "ab" and the position moves by 4.
    position += length + (lineFeed ? 1 : 0);
    return length;
}

uint32_t MemoryDataStream::WriteLine(const char* text)
{
    if (!data)
        return 0;
    const size_t length = std::strlen(text);
    // Within the block only: what does not fit is dropped.
    const uint32_t room = size - position;
    Write(text, static_cast<uint32_t>(std::min<size_t>(length, room)));
    Write("\n", 1);
    return static_cast<uint32_t>(length);
}

uint32_t MemoryDataStream::Seek(uint32_t newPosition)
{
    if (!bytes)
        return 0;
    // A target past the end stops at size. The result is the position reached, where
    // FileDataStream returns a status.
    position = std::min(newPosition, size);
    return position;
}

uint32_t MemoryDataStream::SeekEnd()
{
    return Seek(size);
}

uint32_t MemoryDataStream::Tell()
{
    return position;
}

bool MemoryDataStream::IsOpen() const
{
    return bytes != nullptr;
}

uint32_t MemoryDataStream::GetSize()
{
    return size;
}
