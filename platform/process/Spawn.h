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
    // Starts it with its standard output into output (its error output stays this process's) and waits for its end,
    // at most timeoutMs: its exit code, or -1 when it could not be started, did not exit normally, or ran out of time
    // (it is then killed).
    static int RunCapturing(const std::vector<std::string>& arguments, std::string& output, int timeoutMs,
                            std::string* error = nullptr);
    // The same in two halves, so that the program runs while this process does other work: StartCapturing starts it
    // with its standard output into a pipe (false, with error, when it cannot be started); FinishCapturing reads the
    // pipe to its end and waits for the program, at most timeoutMs from now, and closes the pipe.
    static bool StartCapturing(const std::vector<std::string>& arguments, pid_t& pid, int& outputFd,
                               std::string* error = nullptr);
    static int FinishCapturing(pid_t pid, int outputFd, std::string& output, int timeoutMs,
                               const std::string& name = std::string(), std::string* error = nullptr);
};
