#include "start/Launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include "start/StartCommandLine.h"

namespace {

bool IsProgram(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool Exists(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

int Launcher::Run(const std::vector<std::string>& arguments, const std::string& ownFolder, const std::string& ownName,
                  const std::string& helpAddress, const Services& services)
{
    StartCommandLine commandLine(ownName);
    for (const std::string& argument : arguments)
        commandLine.ParseParam(argument);

    if (!services.probe || !services.probe()) {
        if (helpAddress.empty()) {
            if (services.tell)
                services.tell(kCaption, kRequirement);
        } else if (services.ask && services.ask(kCaption, kQuestion) && services.open) {
            services.open(helpAddress);
        }
        return 0;
    }
    std::vector<std::string> program = commandLine.GetArguments();
    if (program.empty())
        return 0;
    // A bare name is the launcher's neighbour when there is one, else a program of the PATH.
    if (program[0].find('/') == std::string::npos && !ownFolder.empty() && IsProgram(ownFolder + program[0]))
        program[0] = ownFolder + program[0];
    const bool bare = program[0].find('/') == std::string::npos;
    // A document (not a program) goes to the desktop's opener; failures are not reported.
    if (!bare && Exists(program[0]) && !IsProgram(program[0])) {
        if (services.open)
            services.open(program[0]);
    } else if (services.start) {
        services.start(program);
    }
    return 0;
}
