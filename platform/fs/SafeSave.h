#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A save that never leaves a broken file: the bytes go into a new temporary
// file beside the target (created exclusively, so no other file is touched),
// every write, the flush to the disk and the close are checked, and only then
// is the temporary file renamed over the target. On any failure the temporary
// file is removed and the target keeps its old bytes (or stays absent). The
// new file takes the old file's permissions when there was one.
//
// Every writer of the program's files (models, packages, pictures, and later
// landscapes, settings, price lists, movies and archives) saves through it.
class SafeSave
{
public:
    // The system calls a save makes, replaceable by tests to make one of them
    // fail (an injected fault, a disk that fills up part way).
    struct Calls
    {
        int (*open)(const char* path, int flags, mode_t mode);
        ssize_t (*write)(int fd, const void* data, size_t size);
        int (*fsync)(int fd);
        int (*close)(int fd);
        int (*rename)(const char* from, const char* to);
    };

    // Starts a save to path: creates the temporary file. A save that could
    // not start fails its Commit.
    explicit SafeSave(std::string path);
    SafeSave(const SafeSave&) = delete;
    SafeSave& operator=(const SafeSave&) = delete;
    // A save never committed removes its temporary file.
    ~SafeSave();

    // Appends bytes; false once any write has failed (later writes do nothing).
    bool Write(const void* data, size_t size);
    // Writes bytes over ones written before, from offset (a header whose sizes
    // are known only at the end); the next Write appends at the end again. The
    // bytes may reach past the end. False once any write has failed.
    bool WriteAt(uint64_t offset, const void* data, size_t size);
    // Flushes, closes and renames the temporary file over the target. False,
    // with error set ("cannot create <path>" when the temporary file could not
    // be made, "cannot write <path>" for anything after), when any step
    // failed; the temporary file is gone either way.
    bool Commit(std::string* error = nullptr);

    // The whole save of bytes in one call.
    static bool WriteFile(const std::string& path, const void* data, size_t size, std::string* error = nullptr);
    static bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error = nullptr)
    {
        return WriteFile(path, bytes.data(), bytes.size(), error);
    }

    // The temporary file's name for a target: beside it, hidden, marked with
    // the process id and a serial number.
    const std::string& GetTemporaryPath() const { return temporary; }

    // Replaces the system calls (null: the real ones) and answers the ones
    // installed before (null for the real ones). Tests only.
    static const Calls* SetCallsForTests(const Calls* calls);

private:
    void Discard();

    std::string target;
    std::string temporary;
    int fd = -1;
    bool failed = false;
    bool created = false;
};
