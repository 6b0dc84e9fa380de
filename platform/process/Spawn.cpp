/*
 * Starts child programs with posix_spawnp, collects their exit codes and, on request, reads their
 * standard output through a pipe. A plain run is Start followed by Wait; a capturing run is
 * StartCapturing followed by FinishCapturing, with the child's id and the pipe's read end held by
 * the caller in between. A child that was started has to be waited for once, or it stays behind as
 * a zombie.
 */
#include "platform/process/Spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

bool Spawn::Start(const std::vector<std::string>& arguments, pid_t* pid, std::string* error)
{
    if (arguments.empty() || arguments[0].empty()) {
        if (error)
            *error = "no program to start";
        return false;
    }
    // The pointers lead into the caller's strings without copying, so the arguments must stay
    // unchanged until the spawn call returns. The closing null marks the end of the list.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // The error number is the return value itself, so the message is made from result and not from
    // errno.
    const int result = ::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (result != 0) {
        if (error)
            *error = "cannot start " + arguments[0] + ": " + std::strerror(result);
        return false;
    }
    if (pid)
        *pid = child;
    return true;
}

int Spawn::Wait(pid_t pid)
{
    int status = 0;
    // A signal handled during the wait interrupts it with EINTR and the wait starts again; any
    // other error, such as a child already waited for, gives -1.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Spawn::Run(const std::vector<std::string>& arguments, std::string* error)
{
    pid_t pid = 0;
    if (!Start(arguments, &pid, error))
        return -1;
    return Wait(pid);
}

bool Spawn::StartCapturing(const std::vector<std::string>& arguments, pid_t& pid, int& outputFd, std::string* error)
{
    if (arguments.empty() || arguments[0].empty()) {
        if (error)
            *error = "no program to start";
        return false;
    }
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of other programs started meanwhile; a stray copy of
    // the write end would hold back the end of the output. The duplicate made on the child's
    // standard output does not carry the flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        if (error)
            *error = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // The parent closes its own write end once the spawn returns, whether or not it worked: while
    // that end stayed open, the reader would never see the output end.
    const int result = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (result != 0) {
        ::close(pipeFds[0]);
        if (error)
            *error = "cannot start " + arguments[0] + ": " + std::strerror(result);
        return false;
    }
    pid = child;
    outputFd = pipeFds[0];
    return true;
}

int Spawn::FinishCapturing(pid_t pid, int outputFd, std::string& output, int timeoutMs, const std::string& name,
                           std::string* error)
{
    output.clear();
    // The output is read until the child closes it (it ends), or the time runs out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool timedOut = false;
    for (;;) {
        // The time left is worked out anew each round, so many small reads share one deadline:
        // with 100 ms given and output arriving after 40, the next poll waits at most 60.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd readable{outputFd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left));
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(outputFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means that every write end is closed; a read error also ends the loop, keeping what
        // was read so far.
        if (n <= 0)
            break;
        output.append(buffer, static_cast<size_t>(n));
    }
    ::close(outputFd);
    // The wait after the kill removes the dead child's entry. Output read before the deadline
    // stays in output.
    if (timedOut) {
        ::kill(pid, SIGKILL);
        Wait(pid);
        if (error)
            *error = (name.empty() ? std::string("the program") : name) + " did not end in time";
        return -1;
    }
    return Wait(pid);
}

int Spawn::RunCapturing(const std::vector<std::string>& arguments, std::string& output, int timeoutMs,
                        std::string* error)
{
    output.clear();
    pid_t pid = 0;
    int outputFd = -1;
    if (!StartCapturing(arguments, pid, outputFd, error))
        return -1;
    return FinishCapturing(pid, outputFd, output, timeoutMs, arguments[0], error);
}
