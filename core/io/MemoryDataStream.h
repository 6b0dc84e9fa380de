#pragma once

#include "core/io/DataStream.h"

#include <memory>

// A stream over one heap block that it owns, or over the caller's bytes read in
// place (a view: SetView). The block never grows: writes beyond its end are
// dropped, and a view takes no writes at all. Every data file is handed out in
// this form.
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
    // Closes the stream, then reads the caller's bytes where they are (position
    // 0): no copy is made, so they must stay as they are while the stream reads
    // them. Writes are refused. Null bytes of size 0 are an empty view.
    bool SetView(const void* bytes, uint32_t size);

    // The block itself, for readers that decode in place: the stream's own
    // block (null when closed or a view) or, read-only, the bytes it reads.
    uint8_t* GetData() { return data.get(); }
    const uint8_t* GetData() const { return bytes; }

private:
    std::unique_ptr<uint8_t[]> data;
    // What reads see: the own block, or the caller's bytes of a view.
    const uint8_t* bytes = nullptr;
    uint32_t position = 0;
    uint32_t size = 0;
};
