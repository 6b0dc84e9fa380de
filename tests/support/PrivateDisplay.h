#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

// A private X server (Xvfb) with a small window manager (openbox) for one test that runs a whole program: the
// program is alone on it, so no other test's windows take its focus, and it is activated and maximised as on a
// desktop. The server picks a free display number itself. Both processes end with the object.
class PrivateDisplay
{
public:
    // A server with one screen of width x height pixels at 24 bits.
    PrivateDisplay(int width, int height);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Both the server and the window manager run; otherwise Why says what failed.
    bool IsReady() const { return ready; }
    const std::string& Why() const { return why; }
    // ":<number>", for DISPLAY.
    const std::string& Name() const { return name; }

    // The whole screen, grabbed by ImageMagick's `import` (null image when it fails).
    QImage Grab() const;

    // A top-level window of a client (the window manager's frames left out).
    struct ClientWindow
    {
        uint32_t id = 0;
        std::string title;
        // The window's own area on the screen.
        QRect rect;
    };
    // The client windows the window manager lists, in its order.
    std::vector<ClientWindow> ClientWindows() const;
    // Asks the client window to close (the window manager's close button does the same).
    bool Close(uint32_t window) const;

private:
    bool StartServer(int width, int height);
    bool StartWindowManager();

    int serverPid = -1;
    int windowManagerPid = -1;
    bool ready = false;
    std::string name;
    std::string why;
};

// A program started with an argument vector, an environment and a working folder (no shell).
class ChildProcess
{
public:
    // environment: "NAME=value" entries added to (or replacing those of) this process's environment.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, const std::string& folder);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid > 0; }
    int Pid() const { return pid; }
    // Waits up to timeoutMs for the end; true when it ended (its status is then known).
    bool Wait(int timeoutMs);
    bool Running();
    // Exit code when it ended normally, else -1 (killed by a signal: -signal - 100).
    int ExitCode() const { return exitCode; }
    // Everything it wrote to stderr and stdout so far (read when it ended).
    const std::string& Output() const { return output; }
    void Kill();

private:
    void Reap(int status);
    void Drain();

    int pid = -1;
    int outputFd = -1;
    int exitCode = -1;
    std::string output;
};
