#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Little-endian fields of the picture file headers, read from and written to byte buffers
// whatever the host's byte order. Readers check the buffer's length before they read a field.
class ByteOrder
{
public:
    static uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
    static uint32_t U32(const uint8_t* p)
    {
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
               (static_cast<uint32_t>(p[3]) << 24);
    }
    static int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

    static void Put16(std::vector<uint8_t>& out, uint32_t v)
    {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    static void Put32(std::vector<uint8_t>& out, uint32_t v)
    {
        Put16(out, v & 0xFFFF);
        Put16(out, v >> 16);
    }
};
