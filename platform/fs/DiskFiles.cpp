/*
 * Answers questions about paths and makes small changes to the disk through POSIX calls, keeping
 * no state of its own between them. Stat and List both go through Fill, which follows links, so a
 * single lookup and a listing classify an entry alike. Failures come back as false, an empty
 * string or kind None, without a message. CopyFile hands its bytes to a SafeSave, whose commit
 * decides whether the target changes.
 */
#include "platform/fs/DiskFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fs/SafeSave.h"

namespace {

DiskFiles::Kind KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return DiskFiles::Kind::File;
    if (S_ISDIR(mode))
        return DiskFiles::Kind::Folder;
    return DiskFiles::Kind::Other;
}

void Fill(const std::string& path, DiskFiles::Entry& entry)
{
    struct stat info
    {
    };
    // On failure the entry keeps its defaults, so a broken link in a listing still has its name,
    // with kind None and size 0.
    if (::stat(path.c_str(), &info) != 0)
        return;
    entry.kind = KindOf(info.st_mode);
    entry.size = static_cast<uint64_t>(info.st_size);
    entry.device = static_cast<uint64_t>(info.st_dev);
    entry.inode = static_cast<uint64_t>(info.st_ino);
}

} // namespace

DiskFiles::Entry DiskFiles::Stat(const std::string& path)
{
    Entry entry;
    if (!path.empty())
        Fill(path, entry);
    return entry;
}

bool DiskFiles::IsReadableFile(const std::string& path)
{
    return IsFile(path) && ::access(path.c_str(), R_OK) == 0;
}

bool DiskFiles::List(const std::string& folder, std::vector<Entry>& entries)
{
    entries.clear();
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    // Folders "a" and "a/" both give "a/x"; an empty folder leaves the bare name, which resolves
    // in the same current folder that "." opened.
    const std::string prefix = folder.empty() ? std::string() : (folder.back() == '/' ? folder : folder + "/");
    while (const dirent* found = ::readdir(dir)) {
        if (std::strcmp(found->d_name, ".") == 0 || std::strcmp(found->d_name, "..") == 0)
            continue;
        Entry entry;
        entry.name = found->d_name;
        Fill(prefix + entry.name, entry);
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

bool DiskFiles::MakeFolder(const std::string& path)
{
    return !path.empty() && ::mkdir(path.c_str(), 0777) == 0;
}

std::string DiskFiles::CurrentFolder()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        // ERANGE means the path did not fit, so the buffer doubles from 4096 bytes; the last size
        // tried is 2 MiB.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    std::string folder(buffer.data());
    // The root is already "/" and gets no second slash.
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    return folder;
}

bool DiskFiles::SetCurrentFolder(const std::string& path)
{
    return !path.empty() && ::chdir(path.c_str()) == 0;
}

bool DiskFiles::Touch(const std::string& path)
{
    // Without O_CREAT a missing file fails here instead of being made.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::futimens(fd, nullptr) == 0;
    ::close(fd);
    return ok;
}

bool DiskFiles::Remove(const std::string& path)
{
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool DiskFiles::CopyFile(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty())
        return false;
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    struct stat info
    {
    };
    if (::fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(source);
        return false;
    }
    // The copy replaces the name itself: a link planted there is replaced,
    // never written through, and the file it names keeps its bytes and rights.
    SafeSave save(to, SafeSave::Target::OwnFile);
    struct stat old
    {
    };
    // lstat looks at the name itself, so a link's target never lends its permissions. An old mode
    // of 0444 becomes 0644.
    if (::lstat(to.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        save.SetPermissions((old.st_mode & 07777) | S_IRUSR | S_IWUSR);
    bool read = true;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(source, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            read = got == 0;
            break;
        }
        if (!save.Write(chunk, static_cast<size_t>(got)))
            break;
    }
    ::close(source);
    // A read error skips the commit, and the save's destructor then drops the temporary file.
    // After a failed write, read is still true, but Commit itself returns false.
    return read && save.Commit();
}
