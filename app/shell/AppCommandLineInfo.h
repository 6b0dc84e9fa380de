#pragma once

#include <string_view>

#include "app/base/App.h"

// Reads the program's command line into the application's flags and file.
//
// An argument that begins with "-" (or "--") is a flag, the dashes removed. One
// that begins with "/" is a flag only when the rest is one of the three flag
// names (a path like "/home/u/garden.qdt" is a parameter). Flags are compared
// without regard to case: "software" forces the software device, "window"
// keeps the walkthrough inside the main window and "fps" shows the frame rate;
// other flags are ignored. A parameter that holds the landscape extension
// ".qdt" anywhere (case ignored) is the file to open, kept whole; other
// parameters are ignored.
class AppCommandLineInfo
{
public:
    explicit AppCommandLineInfo(App::CommandLine& commandLine) : target(commandLine) {}

    // Every argument after the program's name, and the whole line (the
    // arguments joined by blanks) for the log.
    void Parse(int argc, char** argv);
    // One argument, flag or parameter.
    void ParseArgument(std::string_view argument);
    // A flag (without its prefix) or a parameter.
    void ParseParam(std::string_view parameter, bool isFlag);

private:
    App::CommandLine& target;
};
