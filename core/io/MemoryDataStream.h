#pragma once

#include "core/io/DataStream.h"

#include <memory>

// A stream over one heap block that it owns. The block never grows: writes
// beyond its end are dropped. Every data file is handed out in this form.
class MemoryDataStream : public DataStream
{
public:
    MemoryDataStream() = default;
    ~MemoryDataStream() override;

    void Close() override;
    uint32_t Read(void* buffer, uint32_t n) override;
    uint32_t Write(const void* buffer, uint32_t n) override;
    uint32_t ReadLine(char* buffer, uint32_t max) override;
    uint32_t WriteLine(const char* text) override;
    uint32_t Seek(uint32_t position) override;
    uint32_t SeekEnd() override;
    uint32_t Tell() override;
    bool IsOpen() const override;
    uint32_t GetSize() override;

    // Closes the stream, then allocates an uninitialised block of size bytes
    // (position 0). Returns false, leaving the stream closed, when the memory
    // cannot be had.
    bool Allocate(uint32_t size);
    // Allocate, then copy the bytes in.
    bool SetData(const void* bytes, uint32_t size);

    // The block itself (null when closed), for readers that decode in place.
    uint8_t* GetData() { return data.get(); }
    const uint8_t* GetData() const { return data.get(); }

private:
    std::unique_ptr<uint8_t[]> data;
    uint32_t position = 0;
    uint32_t size = 0;
};
