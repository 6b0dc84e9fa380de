/*
 * Holds a named lock between processes as an exclusive flock on a file whose path is derived from
 * the name. Acquire polls until its deadline and keeps the descriptor while the lock is held; the
 * file itself stays after Release. The kernel drops the lock once the descriptor is closed, so a
 * process that dies does not block the next.
 */
#include "platform/process/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// How often a held lock is asked for again while waiting.
constexpr std::chrono::milliseconds kRetry(10);

// "a/b" becomes "a_b", so a name cannot add a folder to the path.
std::string FileName(std::string_view name)
{
    std::string out;
    for (char c : name) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        out += plain ? c : '_';
    }
    return out.empty() ? std::string("_") : out;
}

} // namespace

InstanceLock::~InstanceLock()
{
    Release();
}

std::string InstanceLock::LockFilePath(std::string_view name)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/')
        return std::string(runtime) + "/" + FileName(name) + ".lock";
    const char* temporary = std::getenv("TMPDIR");
    const std::string folder = temporary && *temporary == '/' ? temporary : "/tmp";
    // The user id keeps users apart in a shared folder.
    return folder + "/" + FileName(name) + "-" + std::to_string(::getuid()) + ".lock";
}

bool InstanceLock::Acquire(std::string_view name, uint32_t timeoutMs)
{
    if (fd >= 0)
        return true;
    const std::string path = LockFilePath(name);
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (::flock(file, LOCK_EX | LOCK_NB) == 0) {
            fd = file;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            break;
        // Never sleeps past the deadline; a timeout of 0 makes one try unless a signal interrupts
        // nothing but that try.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kRetry, deadline - now));
    }
    ::close(file);
    return false;
}

void InstanceLock::Release()
{
    if (fd < 0)
        return;
    ::flock(fd, LOCK_UN);
    ::close(fd);
    fd = -1;
}
