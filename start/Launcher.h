#pragma once

#include <functional>
#include <string>
#include <vector>

// The launcher between the user's shortcut and the main program: collects the program to open and
// its arguments, checks that OpenGL 3.3 is there, and opens the program, or offers the page with
// installation instructions when the check fails. It ends after its work (exit code 0).
class Launcher
{
public:
    static constexpr const char* kCaption = "OpenGL 3.3 Required";
    static constexpr const char* kQuestion = "OpenGL 3.3 must be available before you can use this program. Would "
                                             "you like to visit the website for installation instructions?";
    // Told instead of the question when the build names no page.
    static constexpr const char* kRequirement = "OpenGL 3.3 must be available before you can use this program.";

    // What the launcher asks of the system; tests install recording fakes.
    struct Services
    {
        // The runtime check.
        std::function<bool()> probe;
        // A yes/no question with the warning icon; true for Yes.
        std::function<bool(const std::string& caption, const std::string& text)> ask;
        // A message with the warning icon and OK.
        std::function<void(const std::string& caption, const std::string& text)> tell;
        // Starts a program with the argument vector (no shell).
        std::function<bool(const std::vector<std::string>& arguments)> start;
        // Hands a document or an address to the desktop's opener as one argument.
        std::function<bool(const std::string& target)> open;
    };

    // arguments without the launcher's name; ownFolder the launcher's folder with a trailing "/"
    // (a bare program name found there is started from there), ownName its file name (an argument
    // equal to it is left out); helpAddress the page offered when the check fails (empty: the requirement is told,
    // and no page offered).
    static int Run(const std::vector<std::string>& arguments, const std::string& ownFolder, const std::string& ownName,
                   const std::string& helpAddress, const Services& services);
};
