#include "reporter/ReportArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <strings.h>
#include <zip.h>

#include "platform/fs/SafeSave.h"

namespace {

// Report files are logs and dumps; anything larger is not mailed.
constexpr off_t kMaxFileBytes = off_t(1) << 30;

bool Exists(const std::string& path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0;
}

// The whole file, or false when it cannot be read (vanished, unreadable, not a file); more flags for the open.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes, int flags = 0)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileBytes) {
        ::close(fd);
        return false;
    }
    bytes.clear();
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    return true;
}

struct ZipSourceFree
{
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

} // namespace

std::string ReportArchive::ArchivePath(const std::string& programFolder, const std::string& argument)
{
    std::string name = ReportFileList::LastComponent(argument);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return programFolder + name + ".zip";
}

bool ReportArchive::IsCompressedName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = name.substr(dot + 1);
    for (const char* compressed : {"Z", "zip", "zoo", "arc", "lzh", "arj", "gz", "tgz"})
        if (::strcasecmp(extension.c_str(), compressed) == 0)
            return true;
    return false;
}

bool ReportArchive::BackupExistingFile(const std::string& path)
{
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    // Only an archive of ours is kept: a link in its place is no older report (the new archive replaces the link,
    // never the file it names).
    if (!S_ISREG(info.st_mode))
        return true;
    std::vector<uint8_t> bytes;
    if (!ReadWhole(path, bytes, O_NOFOLLOW))
        return false;
    for (int n = 1; n <= 9999; ++n) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%04d", n);
        const std::string candidate = path + suffix;
        if (Exists(candidate))
            continue;
        // A safe save of a new file: the copy appears whole or not at all, and a name that appears meanwhile is
        // never overwritten (the next number is tried).
        SafeSave copy(candidate, SafeSave::Target::NewFile);
        copy.Write(bytes.data(), bytes.size());
        if (copy.Commit())
            return true;
        if (!Exists(candidate))
            return false;
    }
    return false;
}

int ReportArchive::Build(const std::vector<ReportFile>& files, const std::string& path)
{
    // An older archive is replaced only once its copy is safe.
    if (!BackupExistingFile(path))
        return 0;

    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, ZipSourceFree> memory(zip_source_buffer_create(nullptr, 0, 0, &error));
    zip_error_fini(&error);
    if (!memory)
        return 0;
    zip_t* archive = nullptr;
    int count = 0;
    for (const ReportFile& file : files) {
        if (!file.send || !Exists(file.path))
            continue;
        std::vector<uint8_t> bytes;
        if (!ReadWhole(file.path, bytes))
            continue;
        const std::string name = ReportFileList::LastComponent(file.path);
        if (name.empty() || name == "." || name == "..")
            continue;
        if (!archive) {
            zip_source_keep(memory.get());
            zip_error_init(&error);
            archive = zip_open_from_source(memory.get(), ZIP_TRUNCATE, &error);
            zip_error_fini(&error);
            if (!archive) {
                zip_source_free(memory.get());
                return 0;
            }
        }
        // The entry owns a copy of the bytes (freed by the archive).
        void* copy = std::malloc(bytes.empty() ? 1 : bytes.size());
        if (!copy)
            continue;
        std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(copy));
        zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
        if (!source) {
            std::free(copy);
            continue;
        }
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 IsCompressedName(name) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        ++count;
    }
    if (!archive)
        return 0;
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return 0;
    }
    // The finished archive is in memory: read it out and save it in place.
    std::vector<uint8_t> bytes;
    zip_stat_t stat;
    if (zip_source_stat(memory.get(), &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        zip_source_open(memory.get()) != 0)
        return 0;
    bytes.resize(static_cast<size_t>(stat.size));
    const zip_int64_t read = zip_source_read(memory.get(), bytes.data(), bytes.size());
    zip_source_close(memory.get());
    if (read != static_cast<zip_int64_t>(bytes.size()))
        return 0;
    // The archive is the reporter's own file: a link in its place is replaced, never written through.
    return SafeSave::WriteFile(path, bytes, nullptr, SafeSave::Target::OwnFile) ? count : 0;
}
