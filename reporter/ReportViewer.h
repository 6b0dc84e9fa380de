#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How the contents dialog shows a report file: as text when it looks like text, else as a hex
// dump of 16 bytes a line.
class ReportViewer
{
public:
    ReportViewer() = delete;

    // At most 65536 bytes of the file, and 32 zero bytes after them (the dump's padding); false
    // when the file is missing, cannot be read or is empty.
    static bool ReadStart(const std::string& path, std::vector<uint8_t>& buffer, size_t& count);

    // Over the first min(count, 100) bytes: a byte of 32 .. 126, tab, line feed, vertical tab,
    // form feed or carriage return is text; the fifth other byte makes the data not text.
    static bool LooksLikeText(const uint8_t* bytes, size_t count);

    // Lines "0x%08x: " of the offset, four little-endian 32-bit words "%08x ", the 16 bytes as
    // characters ("." below 32 and from 127), then a final empty line. The bytes shown are count
    // cut to a multiple of 16 plus 16: buffer must hold that many (zeros past count).
    static std::string HexDump(const uint8_t* buffer, size_t count);
};
