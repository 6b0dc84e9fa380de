#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts other programs with one argument vector, never through a shell: every argument reaches
// the program exactly as given (a name holding ";" or blanks stays one argument). A program name
// without "/" is looked for on the PATH.
class Spawn
{
public:
    Spawn() = delete;

    // Starts the program arguments[0] with the arguments and returns at once; the child's id in
    // pid (when given). False (with error) when it cannot be started.
    static bool Start(const std::vector<std::string>& arguments, pid_t* pid = nullptr, std::string* error = nullptr);
    // Starts it and waits for its end: its exit code, or -1 when it could not be started or did not
    // exit normally.
    static int Run(const std::vector<std::string>& arguments, std::string* error = nullptr);
    // Waits for a child started by Start: its exit code, or -1.
    static int Wait(pid_t pid);
};
