#pragma once

#include <cstdint>
#include <string>

// A byte stream: the one interface through which files, data files and
// in-memory buffers are read and written. Every operation of a stream that is
// not open does nothing and returns 0 (or false). Counts and positions are
// unsigned 32-bit, as in the stored formats.
class DataStream
{
public:
    // The largest string ReadString is meant for (terminator included); longer
    // stored strings are still read, bounded by the bytes actually present.
    static constexpr uint32_t kMaxStringLength = 4096;
    // CopyTo / CopyFrom move data through a stack buffer of this size.
    static constexpr uint32_t kCopyChunk = 2048;

    DataStream() = default;
    DataStream(const DataStream&) = delete;
    DataStream& operator=(const DataStream&) = delete;
    virtual ~DataStream() = default;

    virtual void Close() {}
    // Returns the number of bytes read into buffer (at most n).
    virtual uint32_t Read(void* buffer, uint32_t n) = 0;
    // Returns the number of bytes written (at most n).
    virtual uint32_t Write(const void* buffer, uint32_t n) = 0;
    // Reads one line into buffer (at most max - 1 bytes, zero-terminated,
    // line feed removed); returns its length. 0 at the end of the data.
    virtual uint32_t ReadLine(char* buffer, uint32_t max) = 0;
    // Writes text and one line feed; returns the text's length.
    virtual uint32_t WriteLine(const char* text) = 0;
    virtual uint32_t Seek(uint32_t position) = 0;
    virtual uint32_t SeekEnd() = 0;
    virtual uint32_t Tell() = 0;
    virtual bool IsOpen() const = 0;
    virtual uint32_t GetSize() = 0;

    // Copies up to n bytes from this stream into destination; 0 when the
    // destination takes less than was read.
    uint32_t CopyTo(DataStream& destination, uint32_t n);
    // Copies up to n bytes from source into this stream.
    uint32_t CopyFrom(DataStream& source, uint32_t n);
    // Writes a 4-byte little-endian length (text length + 1) and the text with
    // its terminating zero; returns the bytes written.
    uint32_t WriteString(const char* text);
    // Reads a string written by WriteString; returns the bytes read after the
    // length word (0, with text unchanged, when no length word is there).
    uint32_t ReadString(std::string& text);
};
