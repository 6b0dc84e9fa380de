/*
 * Collects files in memory and lays them out as one package. Add checks a file and stores it under
 * its normalised name; AddTree walks the disk and hands what it reads to Add, so both share the
 * same name checks. Build sorts the entries, works out the sizes, then fills table and data in one
 * pass, and Write saves the result. Neither Build nor Write changes the collected list, so more
 * files can be added and the package built again.
 */
#include "core/io/PackageWriter.h"

#include "core/io/DataPackage.h"
#include "core/text/TextUtils.h"
#include "platform/fs/DiskFiles.h"
#include "platform/fs/SafeSave.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

void SetError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

// Stores the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01. Going
// byte by byte also needs no alignment, as Build writes at header + 5 and header + 9.
void PutU32(uint8_t* bytes, uint32_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes.clear();
    uint8_t chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        // Checked after each chunk, so an oversized file is given up early rather than read into
        // memory whole.
        if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
            std::fclose(file);
            return false;
        }
    }
    // fread returns 0 for the end and for an error alike; ferror tells a complete file from a
    // broken-off read.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// Turns "./data/default/" into "data\default", so spellings that differ in slashes, a leading ".\"
// or trailing separators meet as one name in the duplicate check.
std::string DataName(std::string_view path)
{
    std::string name(path);
    std::replace(name.begin(), name.end(), '/', '\\');
    while (name.size() >= 2 && name[0] == '.' && name[1] == '\\')
        name.erase(0, 2);
    while (!name.empty() && name.back() == '\\')
        name.pop_back();
    return name;
}

} // namespace

bool PackageWriter::Add(std::string_view name, std::vector<uint8_t> bytes, std::string* error, bool flag, uint8_t extra)
{
    File file;
    file.name = DataName(name);
    if (file.name.empty()) {
        SetError(error, "empty file name");
        return false;
    }
    if (file.name.size() + 1 > DataPackage::kMaxNameLength || file.name.find('\0') != std::string::npos) {
        SetError(error, "name too long or not text: " + file.name);
        return false;
    }
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
        SetError(error, "file too large: " + file.name);
        return false;
    }
    // Comes after the other checks, so a name refused by them is not left reserved. The set
    // ignores case: "A.jpg" is refused after "a.jpg".
    if (!names.insert(file.name).second) {
        SetError(error, "file added twice: " + file.name);
        return false;
    }
    file.bytes = std::move(bytes);
    file.flag = flag;
    file.extra = extra;
    files.push_back(std::move(file));
    return true;
}

bool PackageWriter::AddTree(const std::string& root, std::string_view folder, std::string* error)
{
    // The record of entered folders lasts for one call. A second call over the same tree walks it
    // again and fails at the first file whose name was already added.
    std::set<std::pair<uint64_t, uint64_t>> entered;
    return AddTree(root, folder, entered, error);
}

bool PackageWriter::AddTree(const std::string& root, std::string_view folder,
                            std::set<std::pair<uint64_t, uint64_t>>& entered, std::string* error)
{
    const std::string base = root.empty() ? std::string(".") : root;
    const std::string relative = DataName(folder);
    std::string onDisk = base + "/" + relative;
    std::replace(onDisk.begin(), onDisk.end(), '\\', '/');

    const DiskFiles::Entry info = DiskFiles::Stat(onDisk);
    if (info.kind == DiskFiles::Kind::None) {
        SetError(error, "cannot read " + onDisk);
        return false;
    }
    if (info.kind == DiskFiles::Kind::File) {
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(onDisk, bytes)) {
            SetError(error, "cannot read " + onDisk);
            return false;
        }
        return Add(relative, std::move(bytes), error);
    }
    if (info.kind != DiskFiles::Kind::Folder)
        return true;
    // A folder link back into the walk (or a second path to a folder packed
    // already) would pack the same files again, or forever.
    if (!entered.insert({info.device, info.inode}).second)
        return true;

    std::vector<DiskFiles::Entry> children;
    if (!DiskFiles::List(onDisk, children)) {
        SetError(error, "cannot list " + onDisk);
        return false;
    }
    // The first failure ends the walk, but files added before it stay in the list.
    for (const DiskFiles::Entry& child : children) {
        const std::string path = relative.empty() ? child.name : relative + "\\" + child.name;
        if (!AddTree(root, path, entered, error))
            return false;
    }
    return true;
}

bool PackageWriter::Build(std::vector<uint8_t>& package, std::string* error) const
{
    std::vector<const File*> sorted;
    sorted.reserve(files.size());
    for (const File& file : files)
        sorted.push_back(&file);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const File* a, const File* b) { return CompareNoCase(a->name, b->name) < 0; });

    // Summed in 64 bits so that the size check below sees the true total instead of a wrapped one.
    // The caller's package is left untouched until that check has passed.
    uint64_t tableEnd = DataPackage::kHeaderSize;
    for (const File* file : sorted)
        tableEnd += DataPackage::kEntryHeaderSize + file->name.size() + 1;
    uint64_t total = tableEnd;
    for (const File* file : sorted)
        total += file->bytes.size();
    if (total > std::numeric_limits<uint32_t>::max() || sorted.size() > 0x7FFFFFFFu) {
        SetError(error, "package would exceed 4 GiB");
        return false;
    }

    package.assign(static_cast<std::size_t>(total), 0);
    uint8_t* out = package.data();
    std::memcpy(out, "!!!!", 4);
    PutU32(out + 4, DataPackage::kVersion);
    PutU32(out + 8, static_cast<uint32_t>(sorted.size()));

    std::size_t at = DataPackage::kHeaderSize;
    // Offsets count from the package's start: with a table ending at 100 and files of 10 and 5
    // bytes, they are 100 and 110. An empty file shares its offset with the file after it.
    uint32_t offset = static_cast<uint32_t>(tableEnd);
    for (uint32_t index = 0; index < sorted.size(); ++index) {
        const File& file = *sorted[index];
        const auto nameLength = static_cast<uint16_t>(file.name.size() + 1);
        uint8_t* header = out + at;
        std::memcpy(header, "$$$$", 4);
        header[4] = file.flag ? 1 : 0;
        PutU32(header + 5, static_cast<uint32_t>(file.bytes.size()));
        PutU32(header + 9, offset);
        header[13] = file.extra;
        header[14] = static_cast<uint8_t>(nameLength);
        header[15] = static_cast<uint8_t>(nameLength >> 8);
        // Has to run after the header's fields are set, since it works on them in place. The index
        // is the entry's place in the sorted table, not the order of adding.
        DataPackage::ScrambleEntryHeader(header, index);
        at += DataPackage::kEntryHeaderSize;

        uint8_t* name = out + at;
        std::memcpy(name, file.name.c_str(), nameLength);
        DataPackage::ScrambleName(name, nameLength, index);
        at += nameLength;

        if (!file.bytes.empty()) {
            std::memcpy(out + offset, file.bytes.data(), file.bytes.size());
            // Takes the same offset that the entry header stores, so it must run before offset
            // moves on to the next file.
            DataPackage::ScrambleData(out + offset, static_cast<uint32_t>(file.bytes.size()), offset);
        }
        offset += static_cast<uint32_t>(file.bytes.size());
    }
    return true;
}

bool PackageWriter::Write(const std::string& path, std::string* error) const
{
    // The package is built in memory first, so one that cannot be built never reaches the disk.
    // Build has already set error in that case.
    std::vector<uint8_t> package;
    if (!Build(package, error))
        return false;
    std::string failure;
    if (!SafeSave::WriteFile(path, package, &failure)) {
        SetError(error, failure);
        return false;
    }
    return true;
}
