/*
 * Takes one hold on the screen saver, by D-Bus if that answers and otherwise by running a program
 * for a window. Inhibit records in hold which way worked, together with the cookie or window id
 * needed to undo it, and Uninhibit picks the matching way back from that record. Both ways block
 * the calling thread: the D-Bus calls up to their timeout, the program until it ends.
 */
#include "platform/power/QtScreenSaverInhibitor.h"

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#ifdef BRELLOW_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

// POSIX leaves this declaration to the program; the child is started with this environment.
extern char** environ;

namespace {

#ifdef BRELLOW_HAVE_QTDBUS
constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
// Desktops publish the interface at one of these paths.
constexpr const char* kPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};
QDBusConnection Bus(const std::string& address)
{
    if (address.empty())
        return QDBusConnection::sessionBus();
    // One named connection per address (connecting again answers it).
    const QString name = QStringLiteral("brellow-screensaver:") + QString::fromStdString(address);
    return QDBusConnection::connectToBus(QString::fromStdString(address), name);
}
#endif

} // namespace

QtScreenSaverInhibitor::QtScreenSaverInhibitor() : QtScreenSaverInhibitor(Options{}) {}

QtScreenSaverInhibitor::QtScreenSaverInhibitor(Options inhibitorOptions) : options(std::move(inhibitorOptions)) {}

QtScreenSaverInhibitor::~QtScreenSaverInhibitor()
{
    // In a destructor this virtual call resolves to this class's own Uninhibit, and it does
    // nothing when no hold is taken.
    Uninhibit();
}

void QtScreenSaverInhibitor::Inhibit()
{
    // A second hold would overwrite the cookie of the first, which could then no longer be given
    // back.
    if (hold != Hold::None)
        return;
    if (InhibitOverDBus()) {
        hold = Hold::InhibitInterface;
        return;
    }
    const uint64_t window = WindowToName();
    if (window != 0 && RunScreenSaverProgram("suspend", window)) {
        // Kept because the focus may have moved to another window by the time of "resume".
        heldWindow = window;
        hold = Hold::ScreenSaverProgram;
    }
}

void QtScreenSaverInhibitor::Uninhibit()
{
    switch (hold) {
    case Hold::None:
        return;
    case Hold::InhibitInterface:
        UninhibitOverDBus();
        break;
    case Hold::ScreenSaverProgram:
        RunScreenSaverProgram("resume", heldWindow);
        break;
    }
    hold = Hold::None;
    cookie = 0;
    heldWindow = 0;
}

bool QtScreenSaverInhibitor::InhibitOverDBus()
{
#ifdef BRELLOW_HAVE_QTDBUS
    // D-Bus needs the application's event loop objects.
    if (!QCoreApplication::instance())
        return false;
    QDBusConnection bus = Bus(options.busAddress);
    if (!bus.isConnected())
        return false;
    for (const char* path : kPaths) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kInterface, "Inhibit");
        call << QStringLiteral("Brellow") << QStringLiteral("The walkthrough is running");
        const QDBusMessage reply = bus.call(call, QDBus::Block, options.callTimeout);
        // An error reply, which a timeout also produces, moves on to the next path. Only a first
        // argument that converts to a number counts as a cookie.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            bool isNumber = false;
            cookie = reply.arguments().first().toUInt(&isNumber);
            if (isNumber)
                return true;
        }
    }
#endif
    return false;
}

void QtScreenSaverInhibitor::UninhibitOverDBus()
{
#ifdef BRELLOW_HAVE_QTDBUS
    if (!QCoreApplication::instance())
        return;
    QDBusConnection bus = Bus(options.busAddress);
    if (!bus.isConnected())
        return;
    // The path that granted the cookie is not recorded, so the paths are tried in the same order
    // until one replies without an error.
    for (const char* path : kPaths) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kInterface, "UnInhibit");
        call << cookie;
        const QDBusMessage reply = bus.call(call, QDBus::Block, options.callTimeout);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return;
    }
#endif
}

bool QtScreenSaverInhibitor::RunScreenSaverProgram(const char* command, uint64_t window) const
{
    if (options.screenSaverProgram.empty())
        return false;
    std::string program = options.screenSaverProgram;
    std::string verb = command;
    std::string id = std::to_string(window);
    // posix_spawnp takes pointers to non-const characters and a null at the end, hence the local
    // strings, which outlive the call.
    std::vector<char*> arguments{program.data(), verb.data(), id.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments.data(), environ) != 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait with EINTR; waiting again collects the child, which would
    // otherwise stay a zombie.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    // A program that could not be executed may only show here, as exit status 127.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Prefers the caller's function, even when it answers 0, then the focus window, then the first
// visible top-level one. 0 makes Inhibit skip the program.
uint64_t QtScreenSaverInhibitor::WindowToName() const
{
    if (options.windowId)
        return options.windowId();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    if (QWindow* focus = QGuiApplication::focusWindow())
        return static_cast<uint64_t>(focus->winId());
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible())
            return static_cast<uint64_t>(window->winId());
    }
    return 0;
}
