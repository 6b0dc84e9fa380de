/*
 * Gathers formatted text in a buffer and hands it to a file descriptor in pieces, through a small
 * printf-style formatter of its own. Write first empties a buffer that has reached its mark, then
 * lets Format append one piece. WriteCodeBytes and WriteStackDump build their output through Write
 * and fetch memory through ReadMemory, which answers false where a plain access would fault.
 * Nothing is flushed on destruction, so the owner must call Flush after the last Write. The
 * fallback pipe for memory reads is shared by all reports of the process.
 */
#include "platform/crash/CrashReport.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {

// Writes all of count bytes, retrying after interruptions; false when the file refused some.
bool WriteAll(int fd, const char* data, size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, data, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write that takes nothing counts as a refusal, since repeating it could loop forever.
        if (written == 0)
            return false;
        data += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// A small output cursor that never writes past its end (one place is kept for the terminator).
struct Output
{
    char* out;
    size_t size;
    size_t used = 0;

    void Put(char c)
    {
        // Characters that no longer fit are dropped silently: a size of 4 admits three characters
        // and the terminator.
        if (used + 1 < size)
            out[used++] = c;
    }
    void Pad(char c, int count)
    {
        for (int i = 0; i < count; ++i)
            Put(c);
    }
};

// The digits of value in the base, most significant first, into digits (at least 24 places); answers their count.
int Digits(char* digits, uint64_t value, unsigned base)
{
    // A 64-bit value has at most 20 decimal or 16 hexadecimal digits, so 24 places are enough for
    // both bases in use.
    char reversed[24];
    int count = 0;
    // The body runs at least once so that 0 yields the digit "0" and not an empty text.
    do {
        const unsigned digit = static_cast<unsigned>(value % base);
        reversed[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0);
    for (int i = 0; i < count; ++i)
        digits[i] = reversed[count - 1 - i];
    return count;
}

// Days since 1970-01-01 to a civil date of the proleptic Gregorian calendar.
void CivilFromDays(int64_t days, int& year, int& month, int& day)
{
    // The shift counts days from 0000-03-01, because years that begin in March have their leap day
    // last. Day 0 becomes 719468: era 4, day 135080 of the era, year 369 of the era, day 306 of
    // that year, month index 10, and so 1/1/1970.
    days += 719468;
    // Division truncates towards zero, so negative days are moved down first to get the era that
    // contains them.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// The probe pipe of ReadMemory: the kernel checks the source of a write and answers EFAULT for memory that cannot
// be read, instead of faulting.
int g_probe[2] = {-1, -1};

bool OpenProbe()
{
    // The pipe is opened on first need and stays open for later reads. Being non-blocking, it
    // makes a full or empty pipe fail instead of hanging the caller.
    if (g_probe[0] >= 0)
        return true;
    return ::pipe2(g_probe, O_CLOEXEC | O_NONBLOCK) == 0;
}

} // namespace

CrashReport::CrashReport(int file) : fd(file), gathered(buffer), flushAt(kFlushAt)
{
    buffer[0] = '\0';
}

CrashReport::CrashReport(int file, char* reserved, size_t size) : CrashReport(file)
{
    // A missing or too small buffer is ignored and the report's own one stays in use. The mark
    // leaves room for one full piece and its terminator behind any length below it.
    if (reserved && size > kMaxPiece + 1) {
        gathered = reserved;
        flushAt = size - kMaxPiece - 1;
    }
}

int CrashReport::Write(const char* format, ...)
{
    if (length >= flushAt)
        Flush();
    // The formatter writes its terminator too: a piece and its terminator always fit.
    va_list args;
    va_start(args, format);
    const size_t count = Format(gathered + length, kMaxPiece + 1, format, args);
    va_end(args);
    length += count;
    return static_cast<int>(count);
}

bool CrashReport::Flush()
{
    if (length == 0)
        return true;
    const bool ok = fd >= 0 && WriteAll(fd, gathered, length);
    // The buffer is emptied even when the file refused the text: that text is lost, but the
    // following Writes still find room.
    length = 0;
    ++flushes;
    return ok;
}

void CrashReport::WriteCodeBytes(uintptr_t address, size_t count)
{
    // Reading byte by byte keeps one unreadable address from hiding its readable neighbours.
    for (size_t i = 0; i < count; ++i) {
        unsigned char byte = 0;
        if (ReadMemory(address + i, &byte, 1))
            Write("%02x ", byte);
        else
            Write("?? ");
    }
}

void CrashReport::WriteStackDump(uintptr_t sp, uintptr_t top)
{
    Write("\n\nStack:\n");
    // The differences below are unsigned, so a top under sp would wrap to a huge size; it gives an
    // empty dump instead.
    if (top < sp)
        top = sp;
    if (top - sp > kMaxStackDump)
        top = sp + kMaxStackDump;
    // Whole words only.
    top = sp + (top - sp) / 4 * 4;
    // A range of 22 bytes was cut to 20 above and prints as one line of four words and one line of
    // a single word.
    for (uintptr_t line = sp; line < top; line += 16) {
        const size_t words = (top - line) >= 16 ? 4 : (top - line) / 4;
        unsigned char bytes[16];
        // The line is read completely before any of it is printed, so a failure never leaves half
        // a line in the report.
        if (!ReadMemory(line, bytes, words * 4)) {
            Write("Exception encountered during stack dump.\n");
            return;
        }
        Write("0x%016lx: ", static_cast<unsigned long>(line));
        for (size_t w = 0; w < words; ++w) {
            uint32_t word = 0;
            // The word is taken in the machine's byte order: bytes 78 56 34 12 print as 12345678,
            // while the text column keeps their order in memory.
            std::memcpy(&word, bytes + w * 4, 4);
            Write("%08x ", word);
        }
        for (size_t w = words; w < 4; ++w)
            Write("         ");
        char text[17];
        for (size_t b = 0; b < words * 4; ++b)
            text[b] = bytes[b] >= 32 && bytes[b] <= 126 ? static_cast<char>(bytes[b]) : '.';
        text[words * 4] = '\0';
        Write("%s\n", text);
    }
    Write("\n");
}

bool CrashReport::ReadMemory(uintptr_t address, void* out, size_t count)
{
    if (count == 0)
        return true;
    // Our own process may always read itself; the probe pipe stands in where the call is refused.
    iovec local{out, count};
    iovec remote{reinterpret_cast<void*>(address), count};
    const ssize_t got = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    if (got == static_cast<ssize_t>(count))
        return true;
    // A short copy or EFAULT means the memory itself cannot be read. Only other errors, such as a
    // refused call, go on to the pipe.
    if (got >= 0 || errno == EFAULT)
        return false;
    if (!OpenProbe())
        return false;
    auto* target = static_cast<char*>(out);
    while (count > 0) {
        // Each piece is read back before the next is written, so the pipe is empty again and has
        // room for 4096 bytes.
        const size_t piece = count < 4096 ? count : 4096;
        const ssize_t written = ::write(g_probe[1], reinterpret_cast<const void*>(address), piece);
        if (written <= 0)
            return false;
        const ssize_t read = ::read(g_probe[0], target, static_cast<size_t>(written));
        if (read != written)
            return false;
        target += written;
        address += static_cast<uintptr_t>(written);
        count -= static_cast<size_t>(written);
    }
    return true;
}

size_t CrashReport::FormatText(char* out, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const size_t count = Format(out, size, format, args);
    va_end(args);
    return count;
}

size_t CrashReport::Format(char* out, size_t size, const char* format, va_list args)
{
    // Without a single byte there is no place even for the terminator.
    if (size == 0)
        return 0;
    Output o{out, size};
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            o.Put(*p);
            continue;
        }
        ++p;
        bool left = false;
        bool zero = false;
        for (;; ++p) {
            if (*p == '-')
                left = true;
            else if (*p == '0')
                zero = true;
            else
                break;
        }
        int width = 0;
        while (*p >= '0' && *p <= '9')
            width = width * 10 + (*p++ - '0');
        bool wide = false;
        while (*p == 'l') {
            wide = true;
            ++p;
        }
        char digits[24];
        const char* text = digits;
        int count = 0;
        bool negative = false;
        switch (*p) {
        case '\0':
            // The format ended inside a conversion. Stepping back lets the loop's own increment
            // land on the terminator again instead of running past it.
            --p;
            continue;
        case '%':
            o.Put('%');
            continue;
        case 'c':
            digits[0] = static_cast<char>(va_arg(args, int));
            count = 1;
            break;
        case 's':
            text = va_arg(args, const char*);
            if (!text)
                text = "(null)";
            count = static_cast<int>(std::strlen(text));
            break;
        case 'd': {
            const int64_t value = wide ? va_arg(args, long) : va_arg(args, int);
            negative = value < 0;
            // Adding 1 before negating avoids overflow for the smallest 64-bit value, whose
            // magnitude has no signed form.
            const uint64_t magnitude =
                negative ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
            count = Digits(digits, magnitude, 10);
            break;
        }
        case 'u':
        case 'x': {
            const uint64_t value = wide ? va_arg(args, unsigned long) : va_arg(args, unsigned int);
            count = Digits(digits, value, *p == 'x' ? 16 : 10);
            break;
        }
        default:
            // Unknown conversions print as written.
            o.Put('%');
            o.Put(*p);
            continue;
        }
        const int shown = count + (negative ? 1 : 0);
        const int padding = width > shown ? width - shown : 0;
        // Blanks go before the sign and zeros after it: -42 prints as "  -42" with "%5d" and as
        // "-0042" with "%05d". The flag "-" overrides "0", and texts and characters are padded
        // with blanks only.
        if (!left && !(zero && *p != 's' && *p != 'c'))
            o.Pad(' ', padding);
        if (negative)
            o.Put('-');
        if (!left && zero && *p != 's' && *p != 'c')
            o.Pad('0', padding);
        for (int i = 0; i < count; ++i)
            o.Put(text[i]);
        if (left)
            o.Pad(' ', padding);
    }
    out[o.used] = '\0';
    return o.used;
}

size_t CrashReport::FormatFileTime(char* out, size_t size, int64_t utcSeconds, int64_t offsetSeconds)
{
    const int64_t local = utcSeconds + offsetSeconds;
    int64_t days = local / 86400;
    int64_t secondOfDay = local % 86400;
    // Times before 1970 leave a negative remainder, which borrows a day: -1 becomes second 86399
    // of day -1 and prints as 12/31/1969 23:59:58.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days, year, month, day);
    const int hour = static_cast<int>(secondOfDay / 3600);
    const int minute = static_cast<int>(secondOfDay / 60 % 60);
    // File times of the report have a resolution of two seconds.
    const int second = static_cast<int>(secondOfDay % 60) / 2 * 2;
    return FormatText(out, size, "%d/%d/%d %02d:%02d:%02d", month, day, year, hour, minute, second);
}
