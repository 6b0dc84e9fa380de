#pragma once

#include <string>

class QGuiApplication;

// The one Qt GUI application of a test suite that needs windows or OpenGL.
//
// Qt's xcb platform ends the whole process when it cannot reach the X server, so the suite asks first:
// with no display configured the GUI tests are skipped; with a display configured that cannot be reached
// (a server that is gone or refuses more clients) they fail with the reason, and the rest of the test
// program goes on.
namespace GuiApplication {
enum class Display
{
    Absent,      // no display configured: GUI tests are skipped
    Unreachable, // a display is configured but does not accept a connection: GUI tests fail
    Ready,
};

// Looks once (retrying for a few seconds, the server may be busy) and remembers the answer.
Display Probe(std::string* why = nullptr);

// Makes the application when the display is ready and none exists yet; a suite that made it ends it
// with Stop, so later suites of the same program see no GUI unless they ask for one.
void Start(const char* programName);
// What Start makes the application with (null: a QGuiApplication); the window suites make a QApplication
// through WidgetsApplication.
using Factory = QGuiApplication* (*)(int& argc, char** argv);
void SetFactory(Factory factory);
// The same with the application made by make (null: as Start without it).
void Start(const char* programName, Factory make);
void Stop();

// The state to act on in a test's SetUp, with the reason when it is not Ready.
Display Require(std::string& why);
} // namespace GuiApplication

// In SetUp: skips without a display, fails (with the reason) when the display cannot be reached.
#define BRELLOW_REQUIRE_GUI()                                                                                          \
    do {                                                                                                               \
        std::string guiWhy_;                                                                                           \
        switch (GuiApplication::Require(guiWhy_)) {                                                                    \
        case GuiApplication::Display::Absent:                                                                          \
            GTEST_SKIP() << "no display for a window: " << guiWhy_;                                                    \
        case GuiApplication::Display::Unreachable:                                                                     \
            GTEST_FAIL() << "the display cannot be reached: " << guiWhy_;                                              \
        case GuiApplication::Display::Ready:                                                                           \
            break;                                                                                                     \
        }                                                                                                              \
    } while (false)
