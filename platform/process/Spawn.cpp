#include "platform/process/Spawn.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

bool Spawn::Start(const std::vector<std::string>& arguments, pid_t* pid, std::string* error)
{
    if (arguments.empty() || arguments[0].empty()) {
        if (error)
            *error = "no program to start";
        return false;
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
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
