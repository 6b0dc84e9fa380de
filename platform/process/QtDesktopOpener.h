#pragma once

#include <functional>
#include <string>

// Hands a web address or a file to the desktop's own opener (the browser, the file manager) as one argument,
// never through a shell. Tests install a recording opener instead.
class QtDesktopOpener
{
public:
    QtDesktopOpener() = delete;

    using Opener = std::function<bool(const std::string& target)>;

    // Opens a web address ("https://...") or a local path (a file or a folder); false when nothing took it.
    static bool Open(const std::string& target);
    // Installs an opener in place of the desktop's (empty: the desktop's again) and answers the one before.
    static Opener SetOpenerForTests(Opener opener);
};
