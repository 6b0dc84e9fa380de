/*
 * Starts an X server and a window manager as child processes, waits until each shows it is ready,
 * and talks to the server over short-lived xcb connections. The server reports its display number
 * through a pipe, and that name is then handed to the window manager, to the screen grabber and to
 * each connection. Programs under test run as child processes whose output is collected through a
 * non-blocking pipe. That pipe is emptied whenever the child is polled, so a caller has to keep
 * polling or waiting while the child writes much.
 */
#include "support/PrivateDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include <xcb/xcb.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Spawns program with the arguments and the environment given, its standard output and error into outFd (or
// left as they are when -1), closing inheritFd's other end handled by the caller. Answers the pid or -1.
int Spawn(const std::string& program, const std::vector<std::string>& arguments,
          const std::vector<std::string>& environment, const std::string& folder, int outFd, int keepFd)
{
    // The pointers are taken once args is complete, since a growing vector would move its strings
    // and leave them dangling. The list ends with a null, as exec demands.
    std::vector<char*> argv;
    std::vector<std::string> args;
    args.push_back(program);
    args.insert(args.end(), arguments.begin(), arguments.end());
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::map<std::string, std::string> merged;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const size_t equals = entry.find('=');
        if (equals != std::string::npos)
            merged[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    // An entry without '=' removes that variable: "NAME=x" sets it, a bare "NAME" erases what was
    // inherited. Later entries win over earlier ones of the same name.
    for (const std::string& entry : environment) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos)
            merged.erase(entry);
        else
            merged[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    std::vector<std::string> envs;
    for (const auto& [key, value] : merged)
        envs.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : envs)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // The working folder: posix_spawn has no portable way to change it, so the child is forked by hand.
    const pid_t pid = ::fork();
    // The argument and environment lists are finished before the fork, so the child builds no
    // strings of its own. Another thread could have held the allocator's lock at the moment of the
    // fork.
    if (pid < 0)
        return -1;
    // A pid proves the fork, not the program: a folder that cannot be entered shows later as exit
    // code 126, and a program that cannot be executed as 127.
    if (pid == 0) {
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(126);
        // The copies made by dup2 survive exec even when outFd itself is marked close-on-exec. The
        // child also gets a process group of its own, so a Ctrl-C in the terminal does not reach
        // it directly.
        if (outFd >= 0) {
            ::dup2(outFd, 1);
            ::dup2(outFd, 2);
        }
        // Everything else the test program holds open stays behind.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd)
                ::close(fd);
        ::setpgid(0, 0);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// Asks politely first and polls for 100 x 20 ms, about two seconds, before it kills. The waitpid
// calls also collect the dead child, which would otherwise stay as a zombie. Setting pid to -1
// makes a second call do nothing.
void Stop(int& pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

// The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE here means that the
// request failed.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

std::vector<uint32_t> WindowList(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    std::vector<uint32_t> out;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    // A property that is not set comes back with format 0 and gives an empty list. The length is
    // in bytes, so 12 bytes are three window ids.
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        out.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return out;
}

std::string TextProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    // Takes any property type with 8-bit units, so both UTF-8 and older text properties can be
    // read. The limit of 4096 counts 32-bit units, which is 16384 bytes.
    std::string out;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
    if (reply && reply->format == 8)
        out.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                   static_cast<size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return out;
}

// Owns one xcb connection for a scope. A null screen is the sign of a failed connection;
// xcb_connect hands out an object even then, and it must still be disconnected. The screen belongs
// to the connection's setup data and must not be used after it.
struct Connection
{
    explicit Connection(const std::string& display) : connection(xcb_connect(display.c_str(), nullptr))
    {
        if (xcb_connection_has_error(connection) == 0)
            screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    }
    ~Connection() { xcb_disconnect(connection); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* connection;
    xcb_screen_t* screen = nullptr;
};

} // namespace

PrivateDisplay::PrivateDisplay(int width, int height)
{
    // The window manager needs the server's name, so it is tried only after the server has
    // reported. The step that fails leaves its reason in why.
    ready = StartServer(width, height) && StartWindowManager();
}

PrivateDisplay::~PrivateDisplay()
{
    // The window manager is a client of the server, so it ends first.
    Stop(windowManagerPid);
    Stop(serverPid);
}

bool PrivateDisplay::StartServer(int width, int height)
{
    // The server is told the number of the write end and must inherit it, so this pipe is made
    // without close-on-exec and the write end is passed to Spawn as the descriptor to keep.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        why = "no pipe";
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    serverPid = Spawn(
        "Xvfb",
        {"-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-maxclients", "512"},
        {}, "", ::open("/dev/null", O_WRONLY | O_CLOEXEC), pipeFds[1]);
    ::close(pipeFds[1]);
    // The parent's copy of the write end is already closed, so the read below sees the end of the
    // pipe if the server dies early. A missing Xvfb is noticed that way, as its fork still
    // succeeds.
    if (serverPid <= 0) {
        ::close(pipeFds[0]);
        why = "Xvfb could not be started";
        return false;
    }
    // The server writes its display number once it takes connections.
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        // Short polls of 100 ms let the deadline be checked while nothing arrives.
        pollfd p{pipeFds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buffer[32];
            const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            number.append(buffer, static_cast<size_t>(got));
            // The number may come in pieces, so reading goes on to the newline. "99\n" is then
            // trimmed to "99" and gives the name ":99".
            if (number.find('\n') != std::string::npos)
                break;
        }
    }
    ::close(pipeFds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    if (number.empty()) {
        why = "Xvfb did not report its display";
        return false;
    }
    name = ":" + number;
    return true;
}

bool PrivateDisplay::StartWindowManager()
{
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    windowManagerPid = Spawn("openbox", {"--sm-disable"}, {"DISPLAY=" + name}, "", quiet, -1);
    ::close(quiet);
    if (windowManagerPid <= 0) {
        why = "openbox could not be started";
        return false;
    }
    // The window manager is ready once it names its check window on the root.
    Connection c(name);
    if (!c.screen) {
        why = "no connection to " + name;
        return false;
    }
    const xcb_atom_t check = Atom(c.connection, "_NET_SUPPORTING_WM_CHECK");
    // The pid alone does not show that openbox runs, so the property on the root window is polled
    // for up to 30 seconds.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        if (!WindowList(c.connection, c.screen->root, check).empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why = "openbox did not start on " + name;
    return false;
}

QImage PrivateDisplay::Grab() const
{
    char path[] = "/tmp/brellow-grab-XXXXXX.png";
    // The 4 is the length of ".png", which mkstemps leaves in place; the ending tells import which
    // format to write.
    const int fd = ::mkstemps(path, 4);
    if (fd < 0)
        return {};
    ::close(fd);
    ChildProcess import("import", {"-display", name, "-window", "root", path}, {}, "");
    QImage image;
    if (import.Wait(60000) && import.ExitCode() == 0)
        image.load(QString::fromLocal8Bit(path));
    std::remove(path);
    // One fixed pixel format lets two grabs be compared directly. A null image stays null.
    return image.convertToFormat(QImage::Format_RGB32);
}

std::vector<PrivateDisplay::ClientWindow> PrivateDisplay::ClientWindows() const
{
    std::vector<ClientWindow> out;
    Connection c(name);
    if (!c.screen)
        return out;
    const xcb_atom_t list = Atom(c.connection, "_NET_CLIENT_LIST");
    const xcb_atom_t netName = Atom(c.connection, "_NET_WM_NAME");
    for (uint32_t id : WindowList(c.connection, c.screen->root, list)) {
        ClientWindow window;
        window.id = id;
        window.title = TextProperty(c.connection, id, netName);
        // Clients that do not set the newer name property are read through the classic one.
        if (window.title.empty())
            window.title = TextProperty(c.connection, id, XCB_ATOM_WM_NAME);
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(c.connection, xcb_get_geometry(c.connection, id), nullptr);
        // The geometry's position is relative to the parent, which is a frame once the window
        // manager has wrapped the window. Translating the window's own corner to the root gives
        // its place on the screen.
        xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
            c.connection, xcb_translate_coordinates(c.connection, id, c.screen->root, 0, 0), nullptr);
        // A window may vanish between the list and these requests. It is still listed then, with
        // an empty rectangle, so callers that need its place must check the width.
        if (geometry && origin)
            window.rect = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        std::free(geometry);
        std::free(origin);
        out.push_back(window);
    }
    return out;
}

bool PrivateDisplay::Close(uint32_t window) const
{
    Connection c(name);
    if (!c.screen)
        return false;
    // This is the usual WM_DELETE_WINDOW request, which the client may answer in its own time. A
    // true result means that the server accepted the message, not that the window is gone.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom(c.connection, "WM_PROTOCOLS");
    event.data.data32[0] = Atom(c.connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // The connection closes as this returns: a request only flushed may be dropped with it when the server sees
    // the close first, so the answer to the checked request proves the server has handled it.
    const xcb_void_cookie_t sent =
        xcb_send_event_checked(c.connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_generic_error_t* error = xcb_request_check(c.connection, sent);
    const bool delivered = error == nullptr;
    std::free(error);
    return delivered;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment, const std::string& folder)
{
    // Both ends close on exec, so children started elsewhere meanwhile do not hold the pipe open.
    // The read end is made non-blocking so that draining returns at once when nothing is waiting.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    pid = Spawn(program, arguments, environment, folder, pipeFds[1], -1);
    ::close(pipeFds[1]);
    outputFd = pipeFds[0];
    ::fcntl(outputFd, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess()
{
    // Kill comes before the close because reaping still reads the last output from the pipe.
    Kill();
    if (outputFd >= 0)
        ::close(outputFd);
}

void ChildProcess::Drain()
{
    if (outputFd < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(outputFd, buffer, sizeof buffer);
        // Zero is the end of the pipe; a negative answer is usually just an empty pipe. Both end
        // this round.
        if (got <= 0)
            break;
        output.append(buffer, static_cast<size_t>(got));
    }
}

// Turns the wait status into the exit code and collects what is left in the pipe. A signal is
// mapped below -100, apart from the -1 of an unknown status: SIGKILL, 9, gives -109.
void ChildProcess::Reap(int status)
{
    if (WIFEXITED(status))
        exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        exitCode = -WTERMSIG(status) - 100;
    pid = -1;
    Drain();
}

bool ChildProcess::Running()
{
    if (pid <= 0)
        return false;
    // Reading on each poll keeps a talkative child from blocking on a full pipe, which would keep
    // it from ever ending.
    Drain();
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
        Reap(status);
        return false;
    }
    return true;
}

// The state is looked at before the clock, so a timeout of 0 still polls once. On false the child
// goes on running and can be waited for again. A child that was never started gives true, with the
// exit code still at -1.
bool ChildProcess::Wait(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Running()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Ends the child without notice and blocks until it is collected. Output written before the kill
// is still kept, and a child that had already ended by itself keeps its real status.
void ChildProcess::Kill()
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Reap(status);
}
