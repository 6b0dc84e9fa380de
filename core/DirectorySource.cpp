/*
 * Serves data files straight from disk folders under names written with backslashes. Open reads a
 * whole file into memory, Exists applies the same regular-file test plus read permission, and
 * ListFiles gathers names of one kind. Names are converted with NativePath just before each system
 * call, while the names handed back keep the backslash form. Nothing is cached, so each call sees
 * the disk as it is at that moment.
 */
#include "core/DirectorySource.h"

#include "core/FileDataStream.h"
#include "core/MemoryDataStream.h"
#include "core/PathUtils.h"
#include "core/StringList.h"
#include "core/TextUtils.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Folder links can form cycles; the data tree is never this deep.
constexpr int kMaxListDepth = 32;

bool StatRegularFile(const std::string& native, struct stat& info)
{
    return ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Drops the carriage return of every CR LF pair in place; returns the new size.
uint32_t DropCarriageReturns(uint8_t* data, uint32_t size)
{
    uint32_t out = 0;
    for (uint32_t in = 0; in < size; ++in) {
        // A lone carriage return is kept, also as the last byte: the 5 bytes "a\r\nb\r" become the
        // 4 bytes "a\nb\r".
        if (data[in] == '\r' && in + 1 < size && data[in + 1] == '\n')
            continue;
        data[out++] = data[in];
    }
    return out;
}

struct FolderEntry
{
    std::string name;
    bool folder;
};

// The entries of a folder (without "." and ".."), sorted by name without case.
std::vector<FolderEntry> ReadFolder(const std::string& native)
{
    std::vector<FolderEntry> entries;
    DIR* dir = ::opendir(native.empty() ? "." : native.c_str());
    if (!dir)
        return entries;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat info{};
        const std::string path = (native.empty() ? std::string() : native + "/") + entry->d_name;
        // stat follows links, so a link to a folder counts as a folder and a broken link is left
        // out.
        if (::stat(path.c_str(), &info) != 0)
            continue;
        entries.push_back({entry->d_name, S_ISDIR(info.st_mode)});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        const int byCase = CompareNoCase(a.name, b.name);
        // Names that differ only in case fall back on an exact comparison, so the order does not
        // depend on how the system lists them.
        return byCase != 0 ? byCase < 0 : a.name < b.name;
    });
    return entries;
}

void ListFolder(int kind, const std::string& folder, bool recurse, int depth, StringList& list)
{
    std::string native = NativePath(folder);
    // ReadFolder adds its own slash between folder and entry.
    if (!native.empty() && native.back() == '/')
        native.pop_back();
    for (const FolderEntry& entry : ReadFolder(native)) {
        if (entry.folder) {
            if (recurse && depth < kMaxListDepth)
                ListFolder(kind, folder + entry.name + "\\", true, depth + 1, list);
            continue;
        }
        if (FileKindOfPath(entry.name) == kind)
            list.Add(folder + entry.name);
    }
}

} // namespace

std::unique_ptr<MemoryDataStream> DirectorySource::Open(std::string_view name, bool binary)
{
    if (name.empty())
        return nullptr;
    const std::string native = NativePath(name);
    struct stat info{};
    // The size is tested before opening because the streams count in 32 bits; a larger file would
    // be cut short.
    if (!StatRegularFile(native, info) ||
        static_cast<uint64_t>(info.st_size) > std::numeric_limits<uint32_t>::max())
        return nullptr;

    FileDataStream file;
    if (!file.Open(native.c_str(), "rb"))
        return nullptr;
    const uint32_t size = file.GetSize();
    auto stream = std::make_unique<MemoryDataStream>();
    if (!stream->Allocate(size))
        return nullptr;
    uint32_t count = size == 0 ? 0 : file.Read(stream->GetData(), size);
    if (!binary)
        count = DropCarriageReturns(stream->GetData(), count);
    if (count != size) {
        // The stream's size is what actually came (the file shrank, or text
        // mode dropped carriage returns).
        auto exact = std::make_unique<MemoryDataStream>();
        if (!exact->SetData(stream->GetData(), count))
            return nullptr;
        stream = std::move(exact);
    }
    stream->Seek(0);
    return stream;
}

bool DirectorySource::Exists(std::string_view name)
{
    if (name.empty())
        return false;
    const std::string native = NativePath(name);
    struct stat info{};
    return StatRegularFile(native, info) && ::access(native.c_str(), R_OK) == 0;
}

void DirectorySource::ListFiles(int kind, std::string_view folder, StringList& list)
{
    // No folder given means the whole data tree; a named folder is listed without its subfolders.
    if (folder.empty())
        ListFolder(kind, "data\\", true, 0, list);
    else
        ListFolder(kind, std::string(folder), false, 0, list);
}
