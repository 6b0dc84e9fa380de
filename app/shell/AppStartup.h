#pragma once

#include <QSize>

#include <cstdint>
#include <functional>
#include <string>

#include "app/controls/UIValues.h"

class App;
class Control;

// The shell's part of the start-up that the program's entry and the tests
// share: the order is App::InitInstance's (app/shell/AppStartup.cpp).
namespace AppStartup {

// The name of the lock that only one running copy holds.
constexpr const char* kInstanceLockName = "BrellowTavikMutex";
// How long a second copy waits for it.
constexpr uint32_t kInstanceLockWaitMs = 1000;
// The smallest desktop the program runs on.
constexpr int kMinDesktopWidth = 800;
constexpr int kMinDesktopHeight = 600;
// The interface font and the line height the fixed layouts are built on.
constexpr const char* kUIFontFamily = UIValues::kFontFamily;
constexpr int kUIFontPixels = UIValues::kFontPixels;
constexpr int kUILineHeight = UIValues::kLineHeight;

// Tests: the desktop size start-up checks (empty: the primary screen's).
void SetDesktopSizeForTests(std::function<QSize()> size);
QSize DesktopSize();

// Start-up's step for the scene document: makes the scene, joins it to the
// control list after the view and answers it (null while the program has no
// scene document).
Control* CreateScene(App& app);

// The product's name and version.
constexpr const char* kProductName = "Brellow Tavik";
constexpr const char* kMakerName = "Quillmoor";
constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 3;

// The program's icon: its pictures at each size are read on a thread from the start-up's beginning on, and made
// the application's icon when the first window to show it is made (the main frame, or a message before it).
// Setting it does nothing when no reading was begun or the icon was set already.
void BeginReadingIcon();
void SetApplicationIcon();

// The font library's database of installed fonts (its configuration and every family's files, some 10 ms) is read
// on a thread from the start-up's beginning on, while the skin and the cursors are made; the interface font (14.)
// waits for the reading first, so that the main thread finds the database ready instead of reading it itself.
void BeginReadingFontDatabase();
void AwaitFontDatabase();

// Whether a session message bus may answer, from its address in the environment (DBUS_SESSION_BUS_ADDRESS) and
// the user's runtime folder (XDG_RUNTIME_DIR, where the bus of a login session has its socket "bus"); null or
// empty for one that is not set. Without one, no desktop can take the menus into its own menu bar, and asking for
// the bus only waits for the connection to fail.
bool MayHaveSessionBus(const char* address, const char* runtimeFolder);

// Keeps the menu bar in the frame, without asking the desktop for its own, when no session bus may answer.
void KeepMenuBarInFrameWithoutSessionBus();

// The session bus address the program sets for itself when the environment names none: the socket "bus" in the
// user's runtime folder, where a login session's bus listens and where the bus library looks first anyway. Empty
// with an address already set or without a runtime folder. Without an address, the library's next place to look is
// a helper program it starts (forking the whole program) to ask the display for a bus: the first window shown asks
// for the bus for the accessibility bridge, and that took some 50 ms of the start for a bus that is not there.
std::string SessionBusAddressToSet(const char* address, const char* runtimeFolder);

// Sets the address above, if any: before any other thread runs, as it changes the environment.
void LookForSessionBusInRuntimeFolderOnly();

// Arms the crash handler for the home folder: the report, the dump and the reporter live there, the log hears of
// the crash, and the reporter is told the program's file name.
void InstallCrashHandler(const std::string& homeFolder);

} // namespace AppStartup
