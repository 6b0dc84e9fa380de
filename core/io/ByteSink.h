#pragma once

// A write-only DataStream that collects what the writers give it in a
// growable byte array (the memory stream has a fixed size). Files are made in
// memory this way before a safe save writes them, and our utilities,
// benchmarks, fuzz targets and tests make model and clip files with it.

#include <cstdint>
#include <vector>

#include "core/io/DataStream.h"

class ByteSink : public DataStream
{
public:
    uint32_t Read(void*, uint32_t) override { return 0; }
    uint32_t Write(const void* data, uint32_t n) override
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
        return n;
    }
    uint32_t ReadLine(char*, uint32_t) override { return 0; }
    uint32_t WriteLine(const char*) override { return 0; }
    uint32_t Seek(uint32_t) override { return 0; }
    uint32_t SeekEnd() override { return 0; }
    uint32_t Tell() override { return static_cast<uint32_t>(bytes.size()); }
    bool IsOpen() const override { return true; }
    uint32_t GetSize() override { return static_cast<uint32_t>(bytes.size()); }

    std::vector<uint8_t> bytes;
};
