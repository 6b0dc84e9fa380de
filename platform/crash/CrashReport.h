#pragma once

#include <cstddef>
#include <cstdint>

// The text of the crash report ("ERRORLOG.TXT") and the means to write it from a signal handler: everything here is
// async-signal-safe (no allocation, no locks, no stdio; only write(2), read(2) and plain arithmetic), so it works on
// the alternate stack of a crashed program whose heap may be broken.
//
// Text is gathered in a buffer and written to the file in pieces: once the buffer holds its size less kMaxPiece
// characters or more, the next Write first hands it to the file and empties it, so any amount of text arrives
// without loss. The buffer is the report's own 8192 bytes (a piece at 7168 characters), or a larger one the caller
// reserved beforehand, which takes a whole report in one piece.
class CrashReport
{
public:
    static constexpr size_t kBufferSize = 8192;
    static constexpr size_t kFlushAt = 7168;
    // The most one Write adds (the formatter's limit).
    static constexpr size_t kMaxPiece = 1024;
    // The stack dump reads at most this much above the stack pointer.
    static constexpr size_t kMaxStackDump = 0x3000;

    // A report into the open file descriptor fd (not owned).
    explicit CrashReport(int fd);
    // The same, gathered in the caller's buffer of size bytes (more than kMaxPiece; not owned).
    CrashReport(int fd, char* buffer, size_t size);
    CrashReport(const CrashReport&) = delete;
    CrashReport& operator=(const CrashReport&) = delete;

    // Appends formatted text (at most kMaxPiece characters, the rest is cut) and answers how many characters were
    // added. The formatter knows %s, %c, %d, %u, %x and %%, with the flag "-" (left-aligned) or "0" (zero-padded),
    // a width, and the length "l" for 64-bit values; null strings print "(null)".
    int Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes what the buffer holds and empties it; false when the file refused some of it.
    bool Flush();
    // The number of times the buffer went to the file.
    int GetFlushCount() const { return flushes; }
    size_t GetBuffered() const { return length; }

    // "%02x " for each of count bytes from address; a byte that cannot be read is "?? " and the next is tried.
    void WriteCodeBytes(uintptr_t address, size_t count);
    // The stack from sp up to top (exclusive), at most kMaxStackDump bytes: lines of four 32-bit words, each line
    // "0x%016lx: " with its address, the words "%08x ", nine blanks for each word a short last line lacks, the
    // line's bytes as characters (32 to 126 as themselves, others ".") and a line end; a blank line after the last.
    // Memory that cannot be read ends the dump with "Exception encountered during stack dump.".
    void WriteStackDump(uintptr_t sp, uintptr_t top);

    // Copies count bytes from address into out when all of them can be read; false (out unchanged in part)
    // otherwise. Works for any address, mapped or not.
    static bool ReadMemory(uintptr_t address, void* out, size_t count);

    // The formatter on its own: writes at most size - 1 characters and a terminator into out (size > 0); answers
    // the length written.
    static size_t Format(char* out, size_t size, const char* format, __builtin_va_list args);
    static size_t FormatText(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The local date and time of a time in seconds since 1970 (UTC) shifted by offsetSeconds, as
    // "%d/%d/%d %02d:%02d:%02d" (month, day, year, hour, minute, second) with the seconds rounded down to even.
    static size_t FormatFileTime(char* out, size_t size, int64_t utcSeconds, int64_t offsetSeconds);

private:
    int fd;
    char* gathered;
    size_t flushAt;
    size_t length = 0;
    int flushes = 0;
    char buffer[kBufferSize];
};
