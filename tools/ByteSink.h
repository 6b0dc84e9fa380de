#pragma once

// A write-only DataStream that collects what the writers give it in a
// growable byte array (the engine's memory stream has a fixed size). Used
// where model and clip files are made in memory: our tools, benchmarks,
// fuzz targets and tests.

#include <cstdint>
#include <vector>

#include "core/DataStream.h"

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
