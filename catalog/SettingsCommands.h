#pragma once

#include <memory>

// The commands of the show/hide, snap and terrain settings dialogs and of "Create movie...": one handler each,
// installed in the command-handler registry for the life of this object (the program holds one for its run; a test
// makes its own).
class SettingsCommands
{
public:
    // "Please enable a Liveview Camera in the Liveview Walkthrough Settings before creating a movie."
    static constexpr int kNoCameraMessage = 6501;

    SettingsCommands();
    ~SettingsCommands();
    SettingsCommands(const SettingsCommands&) = delete;
    SettingsCommands& operator=(const SettingsCommands&) = delete;

    // "Create movie...": refused (the message above) while camera playback is off or the chosen camera path cannot
    // play; otherwise the movie's path is asked for and the walkthrough records one pass of the path into it. A path
    // that cannot be created is told (3503) and nothing else changes. True when the recording started.
    static bool CreateMovie();

private:
    struct Handlers;
    std::unique_ptr<Handlers> handlers;
};
