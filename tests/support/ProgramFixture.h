#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPoint>

#include <gtest/gtest.h>

#include "support/PrivateDisplay.h"

// Generous: the test command runs many programs side by side, sometimes under the sanitizers.
constexpr int kProgramWaitMs = 90000;
// A new document's frame is named after the program.
constexpr const char* kUntitledFrameTitle = "Brellow Tavik by Quillmoor - Untitled";
// The log line of the view's first picture on the screen.
constexpr const char* kFirstFramePresented = "Viewport: first frame presented";
// Reads of a place on the screen, kStillPauseMs apart, that must agree in a row before a test clicks there or judges
// the screen by it: together they span longer than the frame's settle after a size or move (250 ms), and a frame
// shown a moment ago may still be moved by the window manager (put in its border, maximised) after its first frame.
constexpr int kStillReads = 8;
constexpr int kStillPauseMs = 50;

// Whether the program is found on PATH.
bool OnPath(const char* program);

// A fresh scratch folder under the temporary folder, named from stem, for a whole program's run: a home with the
// bundled data in it (as "data"), the settings folder ("config") and the runtime folder ("runtime", the owner's
// alone). Empty when it cannot be made.
std::filesystem::path MakeProgramFolder(const std::string& stem);
// The lines of a program's log without their time stamps.
std::vector<std::string> ReadLogLines(const std::filesystem::path& log);

// The environment that lets the OpenGL device run on a private display (Mesa's processor renderer is allowed);
// under the leak checker it is off, since the OpenGL driver, unloaded as the program ends, leaves its start-up
// blocks without a name to tell them by (the program's own memory is checked by the software device's runs).
std::vector<std::string> HardwareEnvironment();

// The screen once it holds still: grabbed again (after pauseMs) up to attempts times, until a grab is the one
// before it, from the grab numbered atLeast on.
QImage GrabStill(const PrivateDisplay& display, int attempts, int pauseMs = 0, int atLeast = 0);
// The window that read gives once it has read the same window at the same place kStillReads times in a row; id 0
// when read gives none, the last read when it never holds still within kProgramWaitMs.
PrivateDisplay::ClientWindow ReadStill(const std::function<PrivateDisplay::ClientWindow()>& read);
// The window that find gives once it holds still (ReadStill), asked again while find gives none or what it gives
// changes while its place is read (a title that changes again); id 0 when none holds still within kProgramWaitMs.
PrivateDisplay::ClientWindow WaitForStill(const std::function<PrivateDisplay::ClientWindow()>& find);

// A whole program of ours (a path under the build folder) started as a user starts it on private X servers with a
// window manager, in a folder of its own: a home with the bundled data (its working folder, where its log goes),
// its settings and runtime folders; driven by xdotool as a user drives it. A parametrised fixture derives from
// testing::WithParamInterface too.
class ProgramFixture : public testing::Test
{
protected:
    // tools: what the test needs on PATH besides Xvfb, openbox and import; stem: the folder's name's start.
    ProgramFixture(std::string relativePath, std::vector<const char*> tools, std::string stem);

    void SetUp() override;
    void TearDown() override;

    // Starts the program on the display with the arguments. environment: entries before the test's own (the
    // settings and runtime folders, software OpenGL on X11); the OpenGL device is refused and the sound runs on
    // the null driver unless it names BRELLOW_SOFTWARE_GL and ALSOFT_DRIVERS.
    std::unique_ptr<ChildProcess> Start(const PrivateDisplay& display, const std::vector<std::string>& arguments,
                                        std::vector<std::string> environment = {});

    // The log's lines without their time stamps.
    std::vector<std::string> Log() const;
    // Waits until a log line holds the text; false when the program ended or the time ran out first.
    bool WaitForLog(ChildProcess& child, const std::string& text);
    // Whether the log tells that the OpenGL device was made.
    bool HardwareDeviceMade() const;

    // The client window with that title; id 0 when there is none in time.
    PrivateDisplay::ClientWindow WaitForWindow(const PrivateDisplay& display, const std::string& title);
    // The client window with that title once its place holds still (ReadStill); id 0 when there is none in time.
    PrivateDisplay::ClientWindow WaitForStillWindow(const PrivateDisplay& display, const std::string& title);
    // Waits until no client window has that title; false when one still has it when the time ran out.
    bool WaitForNoWindow(const PrivateDisplay& display, const std::string& title);
    std::vector<std::string> Titles(const PrivateDisplay& display) const;

    // Runs xdotool on the display: keys go where the keyboard focus is, as a user's; the pointer moves and clicks.
    bool Xdotool(const PrivateDisplay& display, const std::vector<std::string>& arguments);
    // Where the pointer is on the screen (xdotool getmouselocation); (-1, -1) when it cannot tell.
    QPoint MouseLocation(const PrivateDisplay& display);
    // Waits until the window manager names the window the active one; false when it does not in time.
    bool WaitForActive(const PrivateDisplay& display, uint32_t window);

    // Closes the window with that title as its close box does, again now and then while it is still there (a close
    // sent while a dialog is still being set up may go unseen); false when it stays.
    bool CloseWindow(const PrivateDisplay& display, const std::string& title);
    // Asks the window to close as its close box does and waits for the end of the program. A request the program
    // has not ended after within a while is sent again, as a user clicks the close box again.
    bool CloseAndWait(const PrivateDisplay& display, ChildProcess& child, uint32_t window,
                      const std::string& title = kUntitledFrameTitle);
    // Closes the main frame as its close box does and waits for the end: the program ends with zero, its log tells
    // the close, and the sanitizers found nothing.
    void CloseNormally(const PrivateDisplay& display, ChildProcess& child,
                       const std::string& title = kUntitledFrameTitle);

    std::string program;
    std::filesystem::path root;

private:
    std::string relativePath;
    std::vector<const char*> tools;
    std::string stem;
};
