#include "platform/fs/SafeSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

// The most links followed from a user's path (the system's own limit).
constexpr int kMaxLinks = 40;
constexpr const char* kTemporaryEnd = ".tmp";

// The folder part of path with its trailing "/" ("" for a bare name) and the
// file name.
void SplitTarget(const std::string& path, std::string& folder, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* FolderOrCurrent(const std::string& folder)
{
    return folder.empty() ? "." : folder.c_str();
}

// The file a user's path leads to: each symbolic link at the end of it
// replaced by what it names (a relative one from the link's own folder), so
// the save replaces that file and leaves the links alone. A link that names a
// file not there yet leads to that name. False for a loop of links.
bool FollowLinks(std::string& path)
{
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat info
        {
        };
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        char named[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), named, sizeof named);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof named)
            return false;
        std::string folder, name;
        SplitTarget(path, folder, name);
        path = named[0] == '/' ? std::string(named, static_cast<size_t>(length))
                               : folder + std::string(named, static_cast<size_t>(length));
    }
    return false;
}

// Whether a save may replace the user's existing file: the user may write it
// and it was not made read-only. A file without write permission for anyone
// is the mark of a file made read-only, and it holds for the superuser too,
// whom the permission bits alone would let through.
bool MayReplace(const std::string& path, const struct stat& info)
{
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// The process id in a temporary file's name ".<name>.<pid>.<serial>.tmp";
// 0 when the name is not one.
pid_t TemporaryOwner(const char* entry)
{
    const size_t length = std::strlen(entry);
    const size_t endLength = std::strlen(kTemporaryEnd);
    if (entry[0] != '.' || length <= endLength || std::strcmp(entry + length - endLength, kTemporaryEnd) != 0)
        return 0;
    // Back over the serial and the process id, each a run of digits after a ".".
    size_t at = length - endLength;
    long numbers[2] = {0, 0};
    for (long& number : numbers) {
        const size_t end = at;
        while (at > 0 && entry[at - 1] >= '0' && entry[at - 1] <= '9')
            --at;
        if (at == end || end - at > 9 || at < 2 || entry[at - 1] != '.')
            return 0;
        number = std::strtol(std::string(entry + at, end - at).c_str(), nullptr, 10);
        --at;
    }
    // A name of its own must come before them.
    if (at < 2 || numbers[1] <= 0)
        return 0;
    return static_cast<pid_t>(numbers[1]);
}

// Removes the temporary files that saves of processes no longer running left
// in folder (killed before their commit): only this user's regular files,
// and only those no save holds (every save keeps its file locked, which also
// covers a save of another machine on a shared folder).
void RemoveStaleTemporaries(const std::string& folder)
{
    DIR* dir = ::opendir(FolderOrCurrent(folder));
    if (!dir)
        return;
    const pid_t self = ::getpid();
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = TemporaryOwner(entry->d_name);
        if (owner <= 0 || owner == self)
            continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        const int file = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0)
            continue;
        struct stat info
        {
        };
        if (::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == user &&
            ::flock(file, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::close(file);
    }
    ::closedir(dir);
}

// Whether a nameless file can be named later: through the process's own
// view of its open files.
bool CanNameLater()
{
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

std::string TemporaryName(const std::string& folder, const std::string& name)
{
    static unsigned serial = 0;
    return folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(++serial) + kTemporaryEnd;
}

// Moves from to the new name to, failing when to exists.
bool RenameIfFree(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that kind of rename: a link fails the same way.
    if (::link(from, to) != 0)
        return false;
    ::unlink(from);
    return true;
}

} // namespace

SafeSave::SafeSave(std::string pathName, Target how) : path(pathName), target(std::move(pathName)), kind(how)
{
    if (kind == Target::UserFile && !FollowLinks(target)) {
        failed = refused = true;
        startError = ELOOP;
        return;
    }
    std::string folder, name;
    SplitTarget(target, folder, name);
    if (name.empty()) {
        failed = true;
        startError = EISDIR;
        return;
    }
    // The old file's permissions carry over; a new file gets the usual ones.
    mode_t mode = 0666;
    bool keepMode = false;
    struct stat old
    {
    };
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (exists && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
        keepMode = true;
    }

    RemoveStaleTemporaries(folder);
    errno = 0;
    Create(folder, name, mode);
    if (fd < 0) {
        startError = errno != 0 ? errno : EIO;
        failed = true;
        temporary.clear();
        return;
    }
    created = true;
    // open applies the process's umask; the old file's own bits win.
    if (keepMode)
        ::fchmod(fd, mode);
    // Held until the file is in place: a save that runs is never taken for
    // one that was killed.
    ::flock(fd, LOCK_EX | LOCK_NB);
    errno = 0;
    if (kind == Target::UserFile && exists && !MayReplace(target, old)) {
        failed = refused = true;
        startError = errno == EROFS ? EROFS : EACCES;
        Discard();
    }
}

void SafeSave::Create(const std::string& folder, const std::string& name, mode_t mode)
{
    if (CanNameLater()) {
        fd = Sys().open(FolderOrCurrent(folder), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0)
            return;
    }
    // A file system without nameless files.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryName(folder, name);
        fd = Sys().open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
}

bool SafeSave::NameTemporary(const std::string& folder, const std::string& name)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = TemporaryName(folder, name);
        if (::linkat(AT_FDCWD, self, AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    temporary.clear();
    return false;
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
    if (created && !temporary.empty())
        ::unlink(temporary.c_str());
    created = false;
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

bool SafeSave::SetPermissions(mode_t mode)
{
    if (failed || fd < 0)
        return false;
    return ::fchmod(fd, mode & 07777) == 0;
}

bool SafeSave::Commit(std::string* error)
{
    if (refused || !created) {
        if (error)
            *error = (refused ? "cannot write " : "cannot create ") + path;
        Discard();
        return false;
    }
    std::string folder, name;
    SplitTarget(target, folder, name);
    bool ok = !failed && Sys().fsync(fd) == 0;
    // A nameless file gets its hidden name now, while it is still open.
    if (ok && temporary.empty())
        ok = NameTemporary(folder, name);
    // The close is checked on its own: some file systems report a failed
    // write only here.
    const int closed = Sys().close(fd);
    fd = -1;
    if (ok && closed == 0) {
        if (kind == Target::NewFile)
            ok = RenameIfFree(temporary.c_str(), target.c_str());
        else
            ok = Sys().rename(temporary.c_str(), target.c_str()) == 0;
    } else {
        ok = false;
    }
    if (!ok) {
        failed = true;
        Discard();
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    created = false;
    temporary.clear();
    // The rename itself reaches the disk with the folder's own flush. The new
    // file is in place already, so a failure here changes nothing any more.
    const int folderFd = ::open(FolderOrCurrent(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

bool SafeSave::WriteFile(const std::string& path, const void* data, size_t size, std::string* error, Target target)
{
    SafeSave save(path, target);
    save.Write(data, size);
    return save.Commit(error);
}

bool SafeSave::IsRefusedAsReadOnly() const
{
    struct stat info
    {
    };
    return startError == EROFS || (startError == EACCES && ::stat(path.c_str(), &info) == 0);
}

const SafeSave::Calls* SafeSave::SetCallsForTests(const Calls* calls)
{
    const Calls* previous = g_calls;
    g_calls = calls;
    return previous;
}
