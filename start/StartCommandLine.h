#pragma once

#include <string>
#include <vector>

// Collects the launcher's parameters, one call a parameter in order: the program to open and its
// arguments, each kept whole (a parameter beginning with "/" is a path, not a flag), and the same
// joined into one line for the log, a parameter without ".exe" followed by a blank. "startapp.exe"
// and the launcher's own name are left out.
class StartCommandLine
{
public:
    explicit StartCommandLine(std::string ownName = std::string());

    void ParseParam(const std::string& parameter);

    // The parameters joined as described above.
    const std::string& GetText() const { return text; }
    // The program (first) and its arguments.
    const std::vector<std::string>& GetArguments() const { return arguments; }

private:
    std::string ownName;
    std::string text;
    std::vector<std::string> arguments;
};
