#include "core/io/DirectorySource.h"

#include "core/io/FileDataStream.h"
#include "core/io/MemoryDataStream.h"
#include "core/text/PathUtils.h"
#include "core/text/StringList.h"
#include "core/text/TextUtils.h"
#include "platform/fs/DiskFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <utility>
#include <string>
#include <vector>

namespace {

// The data tree is never this deep; a deeper walk is cut here.
constexpr int kMaxListDepth = 32;

// Drops the carriage return of every CR LF pair in place; returns the new size.
uint32_t DropCarriageReturns(uint8_t* data, uint32_t size)
{
    uint32_t out = 0;
    for (uint32_t in = 0; in < size; ++in) {
        if (data[in] == '\r' && in + 1 < size && data[in + 1] == '\n')
            continue;
        data[out++] = data[in];
    }
    return out;
}

// The file a data name stands for. A relative name is the home folder's, never the current folder's: a file dialog
// makes the folder it offers the current one while it is open, and the view it covers may load a texture meanwhile.
std::string OnDisk(std::string_view name)
{
    return NativePath(MakeAbsolutePath(name));
}

// The entries of a folder that can be reached, sorted by name without case.
std::vector<DiskFiles::Entry> ReadFolder(const std::string& native)
{
    std::vector<DiskFiles::Entry> entries;
    DiskFiles::List(native, entries);
    std::erase_if(entries, [](const DiskFiles::Entry& entry) { return entry.kind == DiskFiles::Kind::None; });
    std::sort(entries.begin(), entries.end(), [](const DiskFiles::Entry& a, const DiskFiles::Entry& b) {
        const int byCase = CompareNoCase(a.name, b.name);
        return byCase != 0 ? byCase < 0 : a.name < b.name;
    });
    return entries;
}

// The folders a listing has entered, by their identity on the disk: a folder
// link that leads back into one of them (or to a folder listed already by
// another path) is not followed, so links cannot make the walk repeat itself.
using EnteredFolders = std::set<std::pair<uint64_t, uint64_t>>;

void ListFolder(int kind, const std::string& folder, bool recurse, int depth, EnteredFolders& entered, StringList& list)
{
    std::string native = OnDisk(folder);
    if (!native.empty() && native.back() == '/')
        native.pop_back();
    const DiskFiles::Entry self = DiskFiles::Stat(native.empty() ? "." : native);
    if (!entered.insert({self.device, self.inode}).second)
        return;
    for (const DiskFiles::Entry& entry : ReadFolder(native)) {
        if (entry.kind == DiskFiles::Kind::Folder) {
            if (recurse && depth < kMaxListDepth)
                ListFolder(kind, folder + entry.name + "\\", true, depth + 1, entered, list);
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
    const std::string native = OnDisk(name);
    const DiskFiles::Entry info = DiskFiles::Stat(native);
    if (info.kind != DiskFiles::Kind::File || info.size > std::numeric_limits<uint32_t>::max())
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
    return DiskFiles::IsReadableFile(OnDisk(name));
}

void DirectorySource::ListFiles(int kind, std::string_view folder, StringList& list)
{
    EnteredFolders entered;
    if (folder.empty())
        ListFolder(kind, "data\\", true, 0, entered, list);
    else
        ListFolder(kind, std::string(folder), false, 0, entered, list);
}
