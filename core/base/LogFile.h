#pragma once

#include <cstddef>
#include <cstdio>

// The program's one log writer: one line per event, stamped with the local
// time of day ("%02d:%02d:%02d %s\n"). A log that cannot be opened stays
// silent.
class LogFile
{
public:
    // One line: the 9 characters of the time and blank, the text, the line
    // feed and the terminator. Longer texts are cut to fit.
    static constexpr size_t kLineSize = 4096;
    static constexpr size_t kMaxText = kLineSize - 11;

    constexpr LogFile() = default;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    ~LogFile();

    // The program's log. It is never destroyed, so lines written by other
    // globals' destructors still arrive; the C runtime flushes and closes the
    // file when the process ends.
    static LogFile& Get();

    // Closes an open file, then creates path anew (the previous contents are
    // lost); "./log.txt" when path is null. Returns the file, null when it
    // could not be opened.
    std::FILE* Open(const char* path = nullptr);
    // Writes one stamped line (LogHost's time of day) and flushes it, unless
    // lines are being held (LogHost::HoldFlush).
    void Write(const char* text);
    // Writes out the lines the C runtime still holds (those held while LogHost::HoldFlush said so).
    void Flush();
    void Close();
    bool IsOpen() const { return file != nullptr; }

    // Writes one stamped line straight to the file, past the C runtime's buffer: async-signal-safe, for the crash
    // handler (lines the runtime still holds may come after it). Nothing when no log is open.
    static void WriteFromSignal(const char* text);

private:
    std::FILE* file = nullptr;
};
