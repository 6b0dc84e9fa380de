#include "platform/fs/SafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

int RealOpen(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

const SafeSave::Calls kRealCalls = {RealOpen, ::write, ::fsync, ::close, ::rename};
const SafeSave::Calls* g_calls = nullptr;

const SafeSave::Calls& Sys()
{
    return g_calls ? *g_calls : kRealCalls;
}

// The folder part of path with its trailing "/" ("" for a bare name) and the
// file name.
void SplitTarget(const std::string& path, std::string& folder, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

SafeSave::SafeSave(std::string path) : target(std::move(path))
{
    std::string folder, name;
    SplitTarget(target, folder, name);
    if (name.empty()) {
        failed = true;
        return;
    }
    // The old file's permissions carry over; a new file gets the usual ones.
    mode_t mode = 0666;
    bool keepMode = false;
    struct stat old
    {
    };
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
        keepMode = true;
    }

    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(++serial) + ".tmp";
        fd = Sys().open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        failed = true;
        temporary.clear();
        return;
    }
    created = true;
    // open applies the process's umask; the old file's own bits win.
    if (keepMode)
        ::fchmod(fd, mode);
}

SafeSave::~SafeSave()
{
    Discard();
}

void SafeSave::Discard()
{
    if (fd >= 0) {
        Sys().close(fd);
        fd = -1;
    }
    if (created) {
        ::unlink(temporary.c_str());
        created = false;
    }
}

bool SafeSave::Write(const void* data, size_t size)
{
    if (failed || fd < 0)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t written = Sys().write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A write that takes nothing (or fails) means the disk is full or
        // gone: the file can never be complete.
        if (written <= 0) {
            failed = true;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool SafeSave::WriteAt(uint64_t offset, const void* data, size_t size)
{
    if (failed || fd < 0)
        return false;
    // The write itself goes through the same (replaceable) call as appends.
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        failed = true;
        return false;
    }
    const bool written = Write(data, size);
    if (::lseek(fd, 0, SEEK_END) < 0)
        failed = true;
    return written && !failed;
}

bool SafeSave::Commit(std::string* error)
{
    if (!created) {
        if (error)
            *error = "cannot create " + target;
        Discard();
        return false;
    }
    bool ok = !failed && Sys().fsync(fd) == 0;
    // The close is checked on its own: some file systems report a failed
    // write only here.
    const int closed = Sys().close(fd);
    fd = -1;
    ok = ok && closed == 0 && Sys().rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        failed = true;
        Discard();
        if (error)
            *error = "cannot write " + target;
        return false;
    }
    created = false;
    // The rename itself reaches the disk with the folder's own flush. The new
    // file is in place already, so a failure here changes nothing any more.
    std::string folder, name;
    SplitTarget(target, folder, name);
    const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

bool SafeSave::WriteFile(const std::string& path, const void* data, size_t size, std::string* error)
{
    SafeSave save(path);
    save.Write(data, size);
    return save.Commit(error);
}

const SafeSave::Calls* SafeSave::SetCallsForTests(const Calls* calls)
{
    const Calls* previous = g_calls;
    g_calls = calls;
    return previous;
}
