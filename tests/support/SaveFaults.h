#pragma once

// Helpers of the safe-save tests: a fault injected into one step of every save
// while it lives, saves as on a file system without nameless files, the names
// a folder holds, and a run of code without the rights of root (so a
// read-only folder refuses it).

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/fs/SafeSave.h"

// The step of a save that fails while a SaveFault lives.
enum class SaveStep
{
    Create,     // the temporary file cannot be made
    Write,      // a write fails at once
    ShortWrite, // the disk fills up part way: some bytes go, then no room
    Flush,      // the flush to the disk fails
    Close,      // the close reports a failed write
    Rename,     // the temporary file cannot replace the target
};

// Opens as the system does, or, while a WithoutNamelessFiles lives, as a file system that has no nameless files.
inline bool g_namelessFilesRefused = false;
inline int OpenAsTheSystemDoes(const char* path, int flags, mode_t mode)
{
    if (g_namelessFilesRefused && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::open(path, flags, mode);
}

// While one lives (and is on), saves make their temporary files as on a file system without nameless files: with
// their hidden names beside the target from the start.
class WithoutNamelessFiles
{
public:
    explicit WithoutNamelessFiles(bool on = true) : was(g_namelessFilesRefused)
    {
        g_namelessFilesRefused = on;
        if (on)
            previous = SafeSave::SetCallsForTests(&kCalls);
        installed = on;
    }
    ~WithoutNamelessFiles()
    {
        if (installed)
            SafeSave::SetCallsForTests(previous);
        g_namelessFilesRefused = was;
    }
    WithoutNamelessFiles(const WithoutNamelessFiles&) = delete;
    WithoutNamelessFiles& operator=(const WithoutNamelessFiles&) = delete;

private:
    static int Rename(const char* from, const char* to) { return std::rename(from, to); }
    static constexpr SafeSave::Calls kCalls = {OpenAsTheSystemDoes, ::write, ::fsync, ::close, Rename};
    const SafeSave::Calls* previous = nullptr;
    bool installed = false;
    bool was = false;
};

class SaveFault
{
public:
    explicit SaveFault(SaveStep failing)
    {
        step = failing;
        written = false;
        previous = SafeSave::SetCallsForTests(&kCalls);
    }
    ~SaveFault() { SafeSave::SetCallsForTests(previous); }
    SaveFault(const SaveFault&) = delete;
    SaveFault& operator=(const SaveFault&) = delete;

private:
    static int Open(const char* path, int flags, mode_t mode)
    {
        if (step == SaveStep::Create) {
            errno = EACCES;
            return -1;
        }
        return OpenAsTheSystemDoes(path, flags, mode);
    }
    static ssize_t Write(int fd, const void* data, size_t size)
    {
        if (step == SaveStep::Write) {
            errno = EIO;
            return -1;
        }
        if (step == SaveStep::ShortWrite) {
            // Half of the first write fits; after that the disk is full.
            if (written) {
                errno = ENOSPC;
                return -1;
            }
            written = true;
            return ::write(fd, data, size > 1 ? size / 2 : size);
        }
        return ::write(fd, data, size);
    }
    static int Fsync(int fd)
    {
        if (step == SaveStep::Flush) {
            errno = EIO;
            return -1;
        }
        return ::fsync(fd);
    }
    static int Close(int fd)
    {
        const int closed = ::close(fd);
        if (step == SaveStep::Close) {
            errno = EIO;
            return -1;
        }
        return closed;
    }
    static int Rename(const char* from, const char* to)
    {
        if (step == SaveStep::Rename) {
            errno = EXDEV;
            return -1;
        }
        return std::rename(from, to);
    }

    static inline SaveStep step = SaveStep::Create;
    static inline bool written = false;
    static constexpr SafeSave::Calls kCalls = {Open, Write, Fsync, Close, Rename};
    const SafeSave::Calls* previous = nullptr;

public:
    // Every step in turn, for tables of cases.
    static constexpr SaveStep kEverySteps[] = {SaveStep::Create, SaveStep::Write, SaveStep::ShortWrite,
                                               SaveStep::Flush,  SaveStep::Close, SaveStep::Rename};
    static const char* Name(SaveStep s)
    {
        switch (s) {
        case SaveStep::Create:
            return "create";
        case SaveStep::Write:
            return "write";
        case SaveStep::ShortWrite:
            return "short write (disk full)";
        case SaveStep::Flush:
            return "flush";
        case SaveStep::Close:
            return "close";
        case SaveStep::Rename:
            return "rename";
        }
        return "?";
    }
};

// The names in folder (nothing of a failed save may stay behind).
inline std::set<std::string> FolderNames(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Runs body in a child process that, when this process is root, first takes
// the rights of the user "nobody" (root writes into read-only folders). The
// answer is body's; false when the child could not run it.
inline bool RunUnprivileged(const std::function<bool()>& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The whole check for a writer: save (which writes to target) fails at every
// step in turn and in a read-only folder, and each time the old file at
// target is there byte for byte with nothing beside it; then a save without a
// fault replaces it.
inline void CheckFailedSavesKeepTheOldFile(const std::filesystem::path& target, const std::function<bool()>& save)
{
    namespace fs = std::filesystem;
    const std::string old("an old file\0with a zero", 23);
    auto writeOld = [&] {
        std::FILE* file = std::fopen(target.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(old.data(), 1, old.size(), file);
        std::fclose(file);
    };
    auto read = [&] {
        std::string bytes;
        if (std::FILE* file = std::fopen(target.c_str(), "rb")) {
            char chunk[4096];
            std::size_t got = 0;
            while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
                bytes.append(chunk, got);
            std::fclose(file);
        }
        return bytes;
    };
    const fs::path folder = target.parent_path();
    const std::set<std::string> only{target.filename().string()};

    for (SaveStep step : SaveFault::kEverySteps) {
        SCOPED_TRACE(SaveFault::Name(step));
        writeOld();
        {
            SaveFault fault(step);
            EXPECT_FALSE(save());
        }
        EXPECT_EQ(read(), old);
        EXPECT_EQ(FolderNames(folder), only);
    }

    SCOPED_TRACE("read-only folder");
    // Without the rights of root, the save goes through in a folder open to all, over a file open to all...
    fs::permissions(folder, fs::perms::all);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    EXPECT_TRUE(RunUnprivileged(save));
    // ...and not in a read-only one.
    writeOld();
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(target,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder, readOnly);
    EXPECT_TRUE(RunUnprivileged([&] { return !save(); }));
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(read(), old);
    EXPECT_EQ(FolderNames(folder), only);

    EXPECT_TRUE(save());
    EXPECT_NE(read(), old);
    EXPECT_EQ(FolderNames(folder), only);
}
