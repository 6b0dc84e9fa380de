/*
 * Reads the start of a file, judges whether it is text and formats bytes as a hex dump. ReadStart
 * comes first: its zero padding is what lets HexDump read past count.
 */
#include "reporter/ReportViewer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

bool ReportViewer::ReadStart(const std::string& path, std::vector<uint8_t>& buffer, size_t& count)
{
    constexpr size_t kMaxRead = 65536;
    count = 0;
    buffer.assign(kMaxRead + 32, 0);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // read may return fewer bytes than asked for, so it repeats until the limit, the end or an
    // error; bytes read before an error still count.
    while (count < kMaxRead) {
        const ssize_t got = ::read(fd, buffer.data() + count, kMaxRead - count);
        if (got <= 0)
            break;
        count += static_cast<size_t>(got);
    }
    ::close(fd);
    return count > 0;
}

bool ReportViewer::LooksLikeText(const uint8_t* bytes, size_t count)
{
    int allowance = 5;
    const size_t examined = std::min<size_t>(count, 100);
    for (size_t i = 0; i < examined; ++i) {
        const uint8_t c = bytes[i];
        if ((c >= 32 && c <= 126) || (c >= 9 && c <= 13))
            continue;
        if (--allowance == 0)
            return false;
    }
    return true;
}

std::string ReportViewer::HexDump(const uint8_t* buffer, size_t count)
{
    // A count of 20 gives 32, and 32 gives 48: a full last row is followed by one of padding. At
    // 65536 the dump reads 65552 bytes, within the 65568 ReadStart provides.
    const size_t shown = count - count % 16 + 16;
    std::string out;
    char line[128];
    for (size_t at = 0; at < shown; at += 16) {
        int length = std::snprintf(line, sizeof line, "0x%08zx: ", at);
        out.append(line, static_cast<size_t>(length));
        for (size_t word = 0; word < 4; ++word) {
            const uint8_t* p = buffer + at + 4 * word;
            // Built byte by byte, so 01 02 03 04 prints as 04030201 on any machine.
            const uint32_t value =
                uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
            length = std::snprintf(line, sizeof line, "%08x ", value);
            out.append(line, static_cast<size_t>(length));
        }
        for (size_t i = 0; i < 16; ++i) {
            const uint8_t c = buffer[at + i];
            out += (c < 32 || c >= 127) ? '.' : static_cast<char>(c);
        }
        out += '\n';
    }
    out += '\n';
    return out;
}
