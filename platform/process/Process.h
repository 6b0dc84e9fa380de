#pragma once

#include <string>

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
};
