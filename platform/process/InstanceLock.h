#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The lock that only one running copy of the program holds: a lock file named
// after the lock in the user's runtime folder ($XDG_RUNTIME_DIR, else the
// temporary folder with the user id in the file's name), locked with flock.
// The operating system drops the lock when the process ends, so a copy that
// crashed never keeps the next one out, and another user's copy has a lock of
// its own.
class InstanceLock
{
public:
    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    // Releases the lock when held.
    ~InstanceLock();

    // Takes the lock named name (letters, digits, '-' and '_'; other characters
    // become '_'), waiting for it up to timeoutMs milliseconds. True when this
    // object holds it; false when another holder kept it for the whole time or
    // the lock file cannot be made. A lock held already is kept (true).
    bool Acquire(std::string_view name, uint32_t timeoutMs);
    // Gives the lock up; nothing when it is not held.
    void Release();
    bool IsHeld() const { return fd >= 0; }

    // The file that stands for the lock of that name.
    static std::string LockFilePath(std::string_view name);

private:
    int fd = -1;
};
