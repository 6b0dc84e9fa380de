#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A save that never leaves a broken file: the bytes go into a new temporary
// file in the target's folder, every write, the flush to the disk and the
// close are checked, and only then does the file take the target's name (a
// rename over the old file). On any failure the temporary file is removed
// and the target keeps its old bytes (or stays absent). The new file takes
// the old file's permissions when there was one.
//
// The temporary file is made without a name where the system allows it and
// is named only at the commit, so a save killed part way leaves nothing
// behind. Where it needs a name from the start (".<name>.<pid>.<serial>.tmp",
// hidden, beside the target), a save first removes the ones of processes that
// no longer run from the folder.
//
// Every writer of the program's files (models, packages, pictures,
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

    // What the path names, and so what the save may replace.
    enum class Target
    {
        // A file of the user's: a symbolic link is followed to the file it
        // names (the link stays, the file it names gets the new bytes), and a
        // file the user may not write, or made read-only, is refused.
        UserFile,
        // A file of the program's own (a copy into its data folder, a report
        // archive): the name itself is replaced, so a link planted there is
        // replaced, never written through, and a read-only file is replaced
        // too.
        OwnFile,
        // A file that must be new: the commit fails when something has taken
        // the name meanwhile; nothing is ever replaced.
        NewFile,
    };

    // Starts a save to path: creates the temporary file. A save that could
    // not start, or that may not replace what the path names, fails its
    // Commit (and every write).
    explicit SafeSave(std::string path, Target target = Target::UserFile);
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
    // Gives the new file these permission bits instead of the old file's.
    bool SetPermissions(mode_t mode);
    // Flushes, closes and puts the file in place. False, with error set
    // ("cannot create <path>" when the temporary file could not be made,
    // "cannot write <path>" for a target the save may not replace and for
    // anything after), when any step failed; the temporary file is gone
    // either way.
    bool Commit(std::string* error = nullptr);

    // The whole save of bytes in one call.
    static bool WriteFile(const std::string& path, const void* data, size_t size, std::string* error = nullptr,
                          Target target = Target::UserFile);
    static bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error = nullptr,
                          Target target = Target::UserFile)
    {
        return WriteFile(path, bytes.data(), bytes.size(), error, target);
    }

    // The temporary file's name while it has one: empty when it was made
    // without a name (it is named only at the commit).
    const std::string& GetTemporaryPath() const { return temporary; }
    // Why the save could not start: 0 when it started, else the system's error code (EACCES when the target is a
    // file the save may not replace, EROFS on a read-only file system, the folder's error when the temporary file
    // could not be made).
    int GetStartError() const { return startError; }
    // Whether the save could not start because what it would write is read-only: a read-only file system, or a
    // file that is there but may not be replaced (made read-only, or in a folder the user may not write). A new
    // file in a folder the user may not write is a file that cannot be made, not a read-only one.
    bool IsRefusedAsReadOnly() const;

    // Replaces the system calls (null: the real ones) and answers the ones
    // installed before (null for the real ones). Tests only.
    static const Calls* SetCallsForTests(const Calls* calls);

private:
    // Makes the temporary file in folder: without a name, else with one.
    void Create(const std::string& folder, const std::string& name, mode_t mode);
    // Gives a nameless temporary file its hidden name; false when it cannot.
    bool NameTemporary(const std::string& folder, const std::string& name);
    void Discard();

    std::string path;   // as the caller named it, for messages
    std::string target; // what the commit replaces
    std::string temporary;
    Target kind;
    int fd = -1;
    int startError = 0;
    bool failed = false;
    bool created = false;
    bool refused = false;
};
