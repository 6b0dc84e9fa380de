/*
 * Maps a regular file read-only and holds the mapping until Close, the destructor or the next Open
 * ends it, so pointers taken from Data must not outlive that.
 */
#include "platform/fs/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MappedFile::~MappedFile()
{
    Close();
}

void MappedFile::Close()
{
    if (data && size)
        ::munmap(const_cast<uint8_t*>(data), size);
    data = nullptr;
    size = 0;
    open = false;
}

bool MappedFile::Open(const std::string& path, std::string* error)
{
    // The old mapping goes first, so a failed Open leaves the object closed.
    Close();
    auto failed = [&](const char* why) {
        if (error)
            *error = std::string(why) + " " + path;
        return false;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failed("cannot open");
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return failed("not a file:");
    }
    // mmap rejects a length of zero, so an empty file ends up open with null data and size 0.
    if (info.st_size > 0) {
        void* mapped = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED) {
            ::close(fd);
            return failed("cannot read");
        }
        data = static_cast<const uint8_t*>(mapped);
        size = static_cast<size_t>(info.st_size);
    }
    ::close(fd);
    open = true;
    return true;
}
