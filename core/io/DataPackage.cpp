/*
 * Reads a package's entry table once, then serves single files from the stream it keeps open. Load
 * unscrambles and checks the entries one by one, and SortEntries arranges them beside a parallel
 * list of folded names. FindEntry searches that list, and Open uses the entry it finds to seek,
 * read and unscramble the file's bytes into a new memory stream. Opens share the one stream
 * position, so they must not overlap.
 */
#include "core/io/DataPackage.h"

#include "core/base/Program.h"
#include "core/io/DataStream.h"
#include "core/io/FileDataStream.h"
#include "core/io/MemoryDataStream.h"
#include "core/math/Random.h"
#include "core/text/PathUtils.h"
#include "core/text/StringList.h"
#include "core/text/TextUtils.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kTableSeed = 0x9E3779B9u;
constexpr uint32_t kDataSeed = 0x7F4A7C15u;
constexpr uint32_t kScrambledHeaderBytes = 14;

// Built byte by byte because fields may lie at odd offsets, such as the size at byte 5, and the
// host's byte order must not matter. The casts come before the shifts so that a high top byte does
// not overflow a signed int.
uint32_t ReadU32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

uint16_t ReadU16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// ASCII letters only, as the case-blind compare of data names: byte order of
// the folded names is the order CompareNoCase gives the names themselves.
inline char FoldChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// FindEntry folds the wanted name with the same FoldChar; if the two folds differed, the binary
// search would miss stored names.
std::string FoldName(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        c = FoldChar(c);
    return folded;
}

} // namespace

// Defined here, where DataStream is a complete type: the header only forward-declares it, and the
// unique_ptr member needs the full type to delete its stream.
DataPackage::DataPackage() = default;
DataPackage::~DataPackage() = default;

// The seed advances once per byte, so a key byte depends on its distance from the start. A block
// must therefore be processed from its first byte, though it may stop early.
void DataPackage::Scramble(uint8_t* bytes, uint32_t count, uint32_t seed)
{
    for (uint32_t i = 0; i < count; ++i) {
        seed = NextRandomSeed(seed);
        bytes[i] ^= static_cast<uint8_t>(seed >> 16);
    }
}

// Headers take even numbers and names odd ones: entry 3 uses 6 for its header and 7 for its name,
// so no two blocks of the table share a seed.
void DataPackage::ScrambleEntryHeader(uint8_t* header, uint32_t index)
{
    Scramble(header, kScrambledHeaderBytes, kTableSeed ^ (index * 2u));
}

void DataPackage::ScrambleName(uint8_t* bytes, uint32_t count, uint32_t index)
{
    Scramble(bytes, count, kTableSeed ^ (index * 2u + 1u));
}

// The offset is part of the key, so a packed file moved to another place in the package has to be
// scrambled anew.
void DataPackage::ScrambleData(uint8_t* bytes, uint32_t count, uint32_t offset)
{
    Scramble(bytes, count, kDataSeed ^ offset);
}

void DataPackage::UnscrambleData(MemoryDataStream& stream, uint32_t size, uint32_t offset)
{
    if (stream.GetData())
        ScrambleData(stream.GetData(), std::min(size, stream.GetSize()), offset);
}

bool DataPackage::Load(std::string_view packagePath)
{
    auto stream = std::make_unique<FileDataStream>();
    const std::string native = NativePath(packagePath);
    if (!stream->Open(native.c_str(), "rb")) {
        // The tables are emptied on this path too, so entries of an earlier load can no longer be
        // found.
        path.assign(packagePath);
        entries.clear();
        foldedNames.clear();
        entryCount = 0;
        Program::Log("Package %s: cannot be opened", path.c_str());
        return false;
    }
    return Load(std::move(stream), packagePath);
}

bool DataPackage::Load(std::unique_ptr<DataStream> stream, std::string_view packagePath)
{
    path.assign(packagePath);
    file = std::move(stream);
    entries.clear();
    foldedNames.clear();
    entryCount = 0;
    if (!file || !file->IsOpen())
        return false;

    const uint32_t fileSize = file->GetSize();
    // The caller may hand over a stream that stands anywhere, while the reads below rely on
    // starting at the header.
    file->Seek(0);
    uint8_t header[kHeaderSize];
    if (file->Read(header, kHeaderSize) != kHeaderSize || std::memcmp(header, "!!!!", 4) != 0 ||
        ReadU32(header + 4) != kVersion) {
        Program::Log("Package %s: not a package of version %u", path.c_str(), kVersion);
        return false;
    }

    // A negative count reads as none; storage grows only with the entries the
    // bytes can hold (each takes at least a header and a terminator).
    const int32_t storedCount = static_cast<int32_t>(ReadU32(header + 8));
    const uint32_t count = storedCount < 0 ? 0u : static_cast<uint32_t>(storedCount);
    // A package of 46 bytes has room for (46 - 12) / 17 = 2 entries, so a stored count of a
    // million reserves just two. The subtraction relies on the full header having been read.
    const uint32_t room = (fileSize - kHeaderSize) / (kEntryHeaderSize + 1);
    entries.reserve(std::min(count, room));

    bool complete = true;
    uint8_t name[kMaxNameLength];
    // The index counts skipped entries as well, because it seeds the scramble. Faults that lose
    // the place of the next header end the loop; faults found after the name was read skip one
    // entry only.
    for (uint32_t index = 0; index < count; ++index) {
        uint8_t entryHeader[kEntryHeaderSize];
        if (file->Read(entryHeader, kEntryHeaderSize) != kEntryHeaderSize) {
            Program::Log("Package %s: entry table ends early (%u of %u entries)", path.c_str(), index, count);
            complete = false;
            break;
        }
        ScrambleEntryHeader(entryHeader, index);
        if (std::memcmp(entryHeader, "$$$$", 4) != 0) {
            Program::Log("Package %s: bad marker of entry %u", path.c_str(), index);
            complete = false;
            break;
        }
        const uint16_t nameLength = ReadU16(entryHeader + 14);
        // Checked before the read, since the name buffer holds exactly kMaxNameLength bytes.
        if (nameLength > kMaxNameLength) {
            Program::Log("Package %s: name of entry %u is %u bytes long", path.c_str(), index,
                         static_cast<unsigned>(nameLength));
            complete = false;
            break;
        }
        if (file->Read(name, nameLength) != nameLength) {
            Program::Log("Package %s: entry table ends early (%u of %u entries)", path.c_str(), index, count);
            complete = false;
            break;
        }
        ScrambleName(name, nameLength, index);

        PackageEntry entry;
        entry.flag = entryHeader[4] > 0;
        entry.size = ReadU32(entryHeader + 5);
        entry.offset = ReadU32(entryHeader + 9);
        entry.extra = entryHeader[13];
        // The buffer is reused and may hold the tail of an earlier name, so the assignment below
        // needs a terminator within this name's own bytes. Testing for zero length first keeps the
        // index from wrapping.
        if (nameLength == 0 || name[nameLength - 1] != 0) {
            Program::Log("Package %s: name of entry %u is not terminated", path.c_str(), index);
            continue;
        }
        entry.name.assign(reinterpret_cast<const char*>(name));
        if (entry.name.empty()) {
            Program::Log("Package %s: entry %u has no name", path.c_str(), index);
            continue;
        }
        // Compared by subtraction because offset plus size can wrap: in a 1000-byte package,
        // offset 900 with size 4294967295 would sum to 899 and pass, whereas here the size is held
        // against 100.
        if (entry.offset > fileSize || entry.size > fileSize - entry.offset) {
            Program::Log("Package %s: %s lies beyond the end of the package", path.c_str(), entry.name.c_str());
            continue;
        }
        entries.push_back(std::move(entry));
    }

    // Lookups are binary searches; the entries read before a failure stay usable.
    SortEntries();
    // Counts the entries kept, which can be fewer than the header's count even when Load returns
    // true.
    entryCount = static_cast<int32_t>(entries.size());
    return complete;
}

void DataPackage::SortEntries()
{
    // Sorted by folded name, each name folded once; equal names keep their
    // stored order, so a look-up finds the first of them.
    std::vector<std::pair<std::string, uint32_t>> order;
    order.reserve(entries.size());
    for (uint32_t i = 0; i < entries.size(); ++i)
        order.emplace_back(FoldName(entries[i].name), i);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PackageEntry> sorted;
    sorted.reserve(entries.size());
    foldedNames.clear();
    foldedNames.reserve(entries.size());
    // Each index occurs once, so moving from its entry is fine. Both lists are filled in the same
    // step, which keeps position i of foldedNames the name of entry i, as FindEntry requires.
    for (auto& [folded, index] : order) {
        sorted.push_back(std::move(entries[index]));
        foldedNames.push_back(std::move(folded));
    }
    entries = std::move(sorted);
}

// The pointer leads into the entries and holds until the next Load rebuilds them.
const PackageEntry* DataPackage::FindEntry(std::string_view name) const
{
    // No stored name is longer than a name field holds.
    char folded[kMaxNameLength];
    // The field's 256 bytes include the terminator, so 255 characters is the longest stored name;
    // the test also bounds the folded buffer.
    if (name.empty() || name.size() >= kMaxNameLength)
        return nullptr;
    for (size_t i = 0; i < name.size(); ++i)
        folded[i] = FoldChar(name[i]);
    const std::string_view key(folded, name.size());
    const auto it =
        std::lower_bound(foldedNames.begin(), foldedNames.end(), key,
                         [](const std::string& stored, std::string_view wanted) { return stored < wanted; });
    // The search gives the first name not less than the key: with "b" and "d" stored, "c" lands on
    // "d", so equality must be tested.
    if (it == foldedNames.end() || *it != key)
        return nullptr;
    return &entries[static_cast<size_t>(it - foldedNames.begin())];
}

std::unique_ptr<MemoryDataStream> DataPackage::Open(std::string_view name, bool /*binary*/)
{
    if (!file || name.empty())
        return nullptr;
    const PackageEntry* entry = FindEntry(ResolveDataPath(name));
    if (!entry)
        return nullptr;

    auto stream = std::make_unique<MemoryDataStream>();
    if (!stream->Allocate(entry->size))
        return nullptr;
    file->Seek(entry->offset);
    // The position is compared because a failed seek would otherwise deliver another file's bytes.
    // An empty file needs no read.
    if (file->Tell() != entry->offset || (entry->size > 0 && file->Read(stream->GetData(), entry->size) != entry->size))
        return nullptr;
    UnscrambleData(*stream, entry->size, entry->offset);
    stream->Seek(0);
    return stream;
}

bool DataPackage::Exists(std::string_view name)
{
    // Answers from the table alone, so true does not promise that Open can read the bytes.
    return !name.empty() && FindEntry(name) != nullptr;
}

void DataPackage::ListFiles(int kind, std::string_view folder, StringList& list)
{
    const std::string wanted = folder.empty() ? std::string() : ResolveDataPath(folder);
    for (const PackageEntry& entry : entries) {
        const std::string name = ResolveDataPath(entry.name);
        if (!folder.empty()) {
            const PathParts parts = SplitPath(name);
            // The whole folder text must match, so files in deeper folders are left out. Both
            // sides went through ResolveDataPath first.
            if (!EqualsNoCase(parts.drive + parts.folder, wanted))
                continue;
        }
        if (FileKindOfPath(name) == kind)
            list.Add(MakeAbsolutePath(name));
    }
}
