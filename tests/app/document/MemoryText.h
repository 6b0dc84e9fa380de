#pragma once

#include <cstdint>
#include <string>

#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"

// Property text in memory for the document's tests: write through `out`, then Rewind gives the text written and
// makes `in` read it from its start. Read gives `in` any text.
struct MemoryText
{
    MemoryText() { memory.Allocate(1u << 20); }

    std::string Rewind()
    {
        const uint32_t size = memory.Tell();
        std::string text(reinterpret_cast<const char*>(memory.GetData()), size);
        Read(text);
        return text;
    }
    void Read(const std::string& text) { reading.SetData(text.data(), static_cast<uint32_t>(text.size())); }

    MemoryDataStream memory;
    MemoryDataStream reading;
    PropertyStream out{&memory};
    PropertyStream in{&reading};
};
