#pragma once

#include "core/io/DataStream.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// A stream over a C runtime file. Reads and writes go in chunks of 4096 bytes.
//
// A stream opened for reading only ("r", "rb") reads through a buffer of its
// own: Tell, ReadLine and a Seek back into what was read cost no system call.
// The property reader asks the position before every key and goes back after
// every key that is not there; the C runtime answers both with a system call
// (lseek) each time.
class FileDataStream : public DataStream
{
public:
    static constexpr uint32_t kChunk = 4096;
    // The read buffer of a stream opened for reading only.
    static constexpr uint32_t kReadBuffer = 65536;

    FileDataStream() = default;
    ~FileDataStream() override;

    // Opens path with a C runtime mode ("rb", "wb", "r", ...); closes a file
    // that is open first. A mode without "b" is text mode: lines read with
    // ReadLine lose the carriage return of a CR LF end. Nothing else differs,
    // and line feeds are written as they are.
    bool Open(const char* path, const char* mode);

    void Close() override;
    uint32_t Read(void* buffer, uint32_t n) override;
    uint32_t Write(const void* buffer, uint32_t n) override;
    uint32_t ReadLine(char* buffer, uint32_t max) override;
    uint32_t WriteLine(const char* text) override;
    // Returns the C runtime's status: 0 on success.
    uint32_t Seek(uint32_t position) override;
    uint32_t SeekEnd() override;
    uint32_t Tell() override;
    bool IsOpen() const override;
    uint32_t GetSize() override;

    // The last path given to Open.
    const std::string& GetPath() const { return path; }

private:
    // Buffered reading: makes the next bytes available; false at the end.
    bool Refill();

    std::FILE* file = nullptr;
    std::string path;
    bool textMode = false;
    // Reading only: the buffer holds the file's bytes from bufferStart on,
    // bufferLength of them, and the C runtime's position is just past them.
    bool buffered = false;
    std::unique_ptr<uint8_t[]> buffer;
    uint64_t bufferStart = 0;
    uint32_t bufferLength = 0;
    // The stream's position (within the buffer or at its end).
    uint64_t position = 0;
};
