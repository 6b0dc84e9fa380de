#pragma once

#include <string>
#include <string_view>

// Facts about the running process that only the operating system knows.
class Process
{
public:
    Process() = delete;

    // The program's own file, resolved ("/opt/brellow/brellow"); empty when
    // it cannot be found.
    static std::string ProgramPath();
    // The folder of the program's file with a trailing "/"; empty when
    // unknown.
    static std::string ProgramFolder();

    // Whether a debugger (any tracer) is attached to the process now.
    static bool IsDebuggerAttached();
    // The tracer rule of IsDebuggerAttached over the text of /proc/self/status:
    // a "TracerPid:" line with a number other than 0. Text without the line
    // (or with a number that cannot be read) has no tracer.
    static bool StatusShowsTracer(std::string_view statusText);

    // The build stamp of the compiler's __DATE__ ("Nov  8 2005") and __TIME__
    // ("18:33:42") texts in the form "Tue Nov  8 18:33:42 2005": weekday,
    // month, day padded to two places with a blank, time and year. Texts that
    // are not in the compiler's form give an empty stamp.
    static std::string FormatBuildStamp(std::string_view date, std::string_view time);
};
