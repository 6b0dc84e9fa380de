#include "support/GuiApplication.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/file.h>
#include <unistd.h>

#include <xcb/xcb.h>

namespace GuiApplication {
namespace {
std::optional<Display> probed;
std::string probedWhy;
QGuiApplication* ownApp = nullptr;
Factory factory = nullptr;

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

Display Look(std::string& why)
{
    const std::string platform = Env("QT_QPA_PLATFORM");
    // Platforms that need no server (offscreen, minimal) cannot fail to connect.
    if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0)
        return Display::Ready;
    if (platform.rfind("wayland", 0) == 0)
        return Env("WAYLAND_DISPLAY").empty() ? (why = "WAYLAND_DISPLAY is not set", Display::Absent) : Display::Ready;
    const std::string display = Env("DISPLAY");
    if (display.empty()) {
        why = "DISPLAY is not set";
        return Display::Absent;
    }
    // A loaded server may be slow to take a new client: try for about ten seconds.
    int error = 0;
    for (int attempt = 0; attempt < 50; ++attempt) {
        xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
        error = xcb_connection_has_error(connection);
        xcb_disconnect(connection);
        if (error == 0)
            return Display::Ready;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    why = "no connection to the X server at " + display + " (xcb error " + std::to_string(error) + ")";
    return Display::Unreachable;
}
} // namespace

Display Probe(std::string* why)
{
    if (!probed)
        probed = Look(probedWhy);
    if (why)
        *why = probedWhy;
    return *probed;
}

// Test programs started side by side all connect at once, and an X server refuses connections beyond its
// listen backlog; Qt does not retry. The connections of the test programs on one display are therefore made
// one at a time, under a lock file named after the display.
class DisplayConnectLock
{
public:
    DisplayConnectLock()
    {
        std::string display = Env("DISPLAY");
        for (char& c : display)
            if (c == '/' || c == ':')
                c = '_';
        const std::string path = "/tmp/brellow-display" + display + ".lock";
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0)
            ::flock(fd, LOCK_EX);
    }
    ~DisplayConnectLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
    DisplayConnectLock(const DisplayConnectLock&) = delete;
    DisplayConnectLock& operator=(const DisplayConnectLock&) = delete;

private:
    int fd = -1;
};

#if defined(__SANITIZE_ADDRESS__)
#define BRELLOW_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRELLOW_LEAK_CHECKED 1
#endif
#endif

// Mesa's DRI driver keeps two small blocks of its start-up in its own globals. Ending the
// application closes the display and unloads the driver; LeakSanitizer then no longer sees those
// globals and reports the blocks as leaked by code it cannot name ("<unknown module>"), in every
// process that made a GL context. Under the leak checker the loaded drivers therefore stay in memory
// to the end of the process: nothing is hidden from the check, the driver's memory just stays
// reachable, as it is in a program linked to it.
namespace {
void KeepGraphicsDriversLoaded()
{
#ifdef BRELLOW_LEAK_CHECKED
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            const std::string path = info->dlpi_name ? info->dlpi_name : "";
            if (path.find("/dri/") != std::string::npos)
                static_cast<std::vector<std::string>*>(found)->push_back(path);
            return 0;
        },
        &drivers);
    // Already loaded (no load happens); the handle is never closed, so the driver stays.
    for (const std::string& path : drivers)
        ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}
} // namespace

void Start(const char* programName)
{
    Start(programName, factory);
}

void Start(const char* programName, Factory make)
{
    if (QCoreApplication::instance())
        return;
    DisplayConnectLock lock;
    if (Probe() != Display::Ready)
        return;
    static int argc = 1;
    static std::string name;
    static char* argv[] = {nullptr, nullptr};
    name = programName;
    argv[0] = name.data();
    ownApp = make ? make(argc, argv) : new QGuiApplication(argc, argv);
}

void SetFactory(Factory newFactory)
{
    factory = newFactory;
}

void Stop()
{
    if (ownApp)
        KeepGraphicsDriversLoaded();
    delete ownApp;
    ownApp = nullptr;
}

Display Require(std::string& why)
{
    const Display state = Probe(&why);
    if (state == Display::Ready && !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        why = "the suite started no GUI application (GuiApplication::Start in SetUpTestSuite)";
        return Display::Unreachable;
    }
    return state;
}
} // namespace GuiApplication
