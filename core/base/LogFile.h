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
    // Writes one stamped line and flushes it, unless lines are being held
    // (see SetHoldFlush).
    void Write(const char* text);
    // Writes out the lines the C runtime still holds (those held while SetHoldFlush's query said so).
    void Flush();
    void Close();
    bool IsOpen() const { return file != nullptr; }

    // Writes one stamped line straight to the file, past the C runtime's buffer: async-signal-safe, for the crash
    // handler (lines the runtime still holds may come after it). Nothing when no log is open.
    static void WriteFromSignal(const char* text);

    // Asked on every write: when it answers true the line stays in the C
    // runtime's buffer. The application answers true while the walkthrough
    // runs and no fatal error is in progress. Null: always flush.
    static void SetHoldFlush(bool (*query)());
    // The local time of day used for the stamp; null: the system's local time.
    static void SetTimeOfDaySource(void (*source)(int& hours, int& minutes, int& seconds));

private:
    std::FILE* file = nullptr;
};
