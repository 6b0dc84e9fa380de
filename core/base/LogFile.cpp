#include "core/base/LogFile.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

#include <unistd.h>

#include "core/base/LogHost.h"

namespace {

// The open file's descriptor and the local time's offset from UTC when it was opened, for WriteFromSignal.
volatile int signalFd = -1;
volatile long signalTimeOffset = 0;

// Two decimal digits, as "%02d" gives for 0..99.
char* PutTwoDigits(char* out, int value)
{
    value = std::clamp(value, 0, 99);
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

} // namespace

LogFile& LogFile::Get()
{
    // Built in place and never destroyed (see the header).
    alignas(LogFile) static unsigned char storage[sizeof(LogFile)];
    static LogFile* const log = new (storage) LogFile();
    return *log;
}

LogFile::~LogFile()
{
    Close();
}

std::FILE* LogFile::Open(const char* path)
{
    Close();
    file = std::fopen(path ? path : "./log.txt", "w");
    if (file) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        signalTimeOffset = local.tm_gmtoff;
        signalFd = fileno(file);
    }
    return file;
}

void LogFile::Write(const char* text)
{
    if (text == nullptr)
        text = "";
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    LogHost::Get().GetTimeOfDay(hours, minutes, seconds);

    // "%02d:%02d:%02d %s\n" in a line of kLineSize bytes; an over-long text is
    // cut so that the line still ends with its line feed.
    char line[kLineSize];
    char* out = line;
    out = PutTwoDigits(out, hours);
    *out++ = ':';
    out = PutTwoDigits(out, minutes);
    *out++ = ':';
    out = PutTwoDigits(out, seconds);
    *out++ = ' ';
    const size_t length = strnlen(text, kMaxText);
    std::memcpy(out, text, length);
    out += length;
    *out++ = '\n';
    *out = '\0';

    if (!file)
        return;
    std::fwrite(line, 1, static_cast<size_t>(out - line), file);
    if (!LogHost::Get().HoldFlush())
        std::fflush(file);
}

void LogFile::Flush()
{
    if (file)
        std::fflush(file);
}

void LogFile::WriteFromSignal(const char* text)
{
    const int fd = signalFd;
    if (fd < 0 || text == nullptr)
        return;
    const long local = static_cast<long>(std::time(nullptr)) + signalTimeOffset;
    const long secondOfDay = ((local % 86400) + 86400) % 86400;
    char line[kLineSize];
    char* out = line;
    out = PutTwoDigits(out, static_cast<int>(secondOfDay / 3600));
    *out++ = ':';
    out = PutTwoDigits(out, static_cast<int>(secondOfDay / 60 % 60));
    *out++ = ':';
    out = PutTwoDigits(out, static_cast<int>(secondOfDay % 60));
    *out++ = ' ';
    const size_t length = strnlen(text, kMaxText);
    std::memcpy(out, text, length);
    out += length;
    *out++ = '\n';
    const ssize_t ignored = ::write(fd, line, static_cast<size_t>(out - line));
    (void)ignored;
}

void LogFile::Close()
{
    signalFd = -1;
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
}
