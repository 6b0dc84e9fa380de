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
    return file != nullptr;
}

void FileDataStream::Close()
{
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
}

uint32_t FileDataStream::Read(void* buffer, uint32_t n)
{
    if (!file)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t total = 0;
    while (total < n) {
        const size_t got = std::fread(out + total, 1, std::min(kChunk, n - total), file);
        if (got == 0)
            break;
        total += static_cast<uint32_t>(got);
    }
    return total;
}

uint32_t FileDataStream::Write(const void* buffer, uint32_t n)
{
    if (!file)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    uint32_t total = 0;
    while (total < n) {
        const size_t put = std::fwrite(in + total, 1, std::min(kChunk, n - total), file);
        if (put == 0)
            break;
        total += static_cast<uint32_t>(put);
    }
    return total;
}

uint32_t FileDataStream::ReadLine(char* buffer, uint32_t max)
{
    if (max == 0)
        return 0;
    buffer[0] = '\0';
    if (!file)
        return 0;
    // fgets takes an int count; larger buffers are read in their first 2 GiB.
    const int count = static_cast<int>(std::min<uint32_t>(max, INT32_MAX));
    if (std::fgets(buffer, count, file) == nullptr) {
        buffer[0] = '\0';
        return 0;
    }
    size_t length = std::strlen(buffer);
    char* lineFeed = std::strchr(buffer, '\n');
    if (lineFeed) {
        *lineFeed = '\0';
        length = static_cast<size_t>(lineFeed - buffer);
    }
    if (textMode && lineFeed && length > 0 && buffer[length - 1] == '\r')
        buffer[--length] = '\0';
    return static_cast<uint32_t>(length);
}

uint32_t FileDataStream::WriteLine(const char* text)
{
    if (!file)
        return 0;
    const size_t length = std::strlen(text);
    std::fwrite(text, 1, length, file);
    std::fputc('\n', file);
    return static_cast<uint32_t>(length);
}

uint32_t FileDataStream::Seek(uint32_t position)
{
    if (!file)
        return 0;
    return static_cast<uint32_t>(std::fseek(file, static_cast<long>(position), SEEK_SET));
}

uint32_t FileDataStream::SeekEnd()
{
    if (!file)
        return 0;
    return static_cast<uint32_t>(std::fseek(file, 0, SEEK_END));
}

uint32_t FileDataStream::Tell()
{
    if (!file)
        return 0;
    const long position = std::ftell(file);
    return position < 0 ? 0 : static_cast<uint32_t>(position);
}

bool FileDataStream::IsOpen() const
{
    return file != nullptr;
}

uint32_t FileDataStream::GetSize()
{
    if (!file)
        return 0;
    const long position = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    const long end = std::ftell(file);
    if (position >= 0)
        std::fseek(file, position, SEEK_SET);
    return end < 0 ? 0 : static_cast<uint32_t>(end);
}
