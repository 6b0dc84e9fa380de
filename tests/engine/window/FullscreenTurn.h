#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// Full-screen windows of test programs run side by side on one display would
// cover each other, and the OpenGL device's picture is read from the screen:
// the tests that show full-screen windows take turns, under a lock file named after the display.
class FullscreenTurn
{
public:
    FullscreenTurn()
    {
        std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        for (char& c : display)
            if (c == '/' || c == ':')
                c = '_';
        const std::string path = "/tmp/brellow-fullscreen" + display + ".lock";
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0)
            ::flock(fd, LOCK_EX);
    }
    ~FullscreenTurn()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FullscreenTurn(const FullscreenTurn&) = delete;
    FullscreenTurn& operator=(const FullscreenTurn&) = delete;

private:
    int fd = -1;
};
