#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/power/ScreenSaverInhibitor.h"

// The desktop's answer to a hold on the screen saver: the desktop's inhibit
// interface over D-Bus (org.freedesktop.ScreenSaver on the session bus, whose
// cookie gives the hold back), else the desktop's own tool (xdg-screensaver
// "suspend" and "resume" with the id of one of the program's windows). Where
// neither answers (no session bus and no tool, or no window to name) a hold
// does nothing. The D-Bus interface is only asked while a Qt application
// object exists; the tool is started with an argument vector and waited for.
class QtScreenSaverInhibitor : public ScreenSaverInhibitor
{
public:
    struct Options
    {
        // The window the tool ties its hold to (an X window id; 0: none).
        // Empty: the application's focus window, else its first visible
        // top-level window.
        std::function<uint64_t()> windowId;
        // The D-Bus address of the bus that carries the inhibit interface;
        // empty: the desktop's session bus.
        std::string busAddress;
        // The tool run when the interface does not answer.
        std::string screenSaverProgram = "xdg-screensaver";
        // Milliseconds a D-Bus call may take before it counts as unanswered.
        int32_t callTimeout = 2000;
    };

    // How the current hold was taken.
    enum class Hold
    {
        None,
        InhibitInterface,
        ScreenSaverProgram,
    };

    QtScreenSaverInhibitor();
    explicit QtScreenSaverInhibitor(Options options);
    // Gives a hold that is still taken back.
    ~QtScreenSaverInhibitor() override;

    void Inhibit() override;
    void Uninhibit() override;

    Hold CurrentHold() const { return hold; }

private:
    bool InhibitOverDBus();
    void UninhibitOverDBus();
    // Runs the tool with the command and the window id; true when it ran and
    // ended with status 0.
    bool RunScreenSaverProgram(const char* command, uint64_t window) const;
    uint64_t WindowToName() const;

    Options options;
    Hold hold = Hold::None;
    uint32_t cookie = 0;
    uint64_t heldWindow = 0;
};
