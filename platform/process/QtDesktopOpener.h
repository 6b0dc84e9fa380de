#pragma once

#include <functional>
#include <string>

// Hands a web address or a file to the desktop's own opener (the browser, the file manager) as one argument,
// never through a shell. The opener is the desktop utilities' "xdg-open", found on the PATH; it is watched until it
// ends, so that one that is missing, or that ends with a failure (no program of the desktop takes the target),
// is told to the caller. Tests install a recording opener instead.
class QtDesktopOpener
{
public:
    QtDesktopOpener() = delete;

    using Opener = std::function<bool(const std::string& target)>;
    // Told once when the target was not opened: why, in a few words for the log.
    using Failed = std::function<void(const std::string& why)>;

    // Opens a web address ("https://...") or a local path (a file or a folder). False, with failed called before
    // it returns, when nothing took it (no opener, or an empty target); true when the opener started, and failed
    // is then called from the event loop should the opener end with a failure.
    static bool Open(const std::string& target, Failed failed = {});
    // Installs an opener in place of the desktop's (empty: the desktop's again) and answers the one before. An
    // installed opener answers at once: false counts as a failure.
    static Opener SetOpenerForTests(Opener opener);
    // The opener program started for each target (empty: "xdg-open" again); answers the one before.
    static std::string SetProgramForTests(std::string program);
};
