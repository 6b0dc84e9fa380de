#pragma once

#include "core/io/DataStream.h"

#include <cstdio>
#include <string>

// A stream over a C runtime file. Reads and writes go in chunks of 4096 bytes.
class FileDataStream : public DataStream
{
public:
    static constexpr uint32_t kChunk = 4096;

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
    std::FILE* file = nullptr;
    std::string path;
    bool textMode = false;
};
