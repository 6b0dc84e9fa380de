#pragma once

#include "core/io/FileSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DataStream;

// One packed file of a package.
struct PackageEntry
{
    std::string name;    // relative to the home folder: "data\shader\model.fx"
    uint32_t offset = 0; // of the file's first byte from the start of the package
    uint32_t size = 0;
    uint32_t extra = 0;
    bool flag = false;
};

// A ".dat" package: data files packed into one file behind a sorted entry
// table. Layout (little-endian): a 12-byte header ("!!!!", version 100, entry
// count), then per entry a 16-byte header ("$$$$", flag byte, size, offset,
// extra byte, name length) and the zero-ended name; the files' bytes lie at
// their offsets. Entry headers, names and file bytes are scrambled (see
// Scramble) so that the content is not readable at a glance.
//
// The package keeps its stream open for the whole run: an open is one seek
// and one read. Every count, size and offset is checked against the bytes
// the package has before anything is allocated or read; what fails the checks
// is logged and skipped.
class DataPackage : public FileSource
{
public:
    static constexpr uint32_t kVersion = 100;
    static constexpr uint32_t kHeaderSize = 12;
    static constexpr uint32_t kEntryHeaderSize = 16;
    static constexpr uint32_t kMaxNameLength = 256;

    DataPackage();
    ~DataPackage() override;

    // Opens the package file (kept open) and reads its entry table.
    bool Load(std::string_view path);
    // Reads the entry table from a stream the package then keeps (a file, or
    // memory in tests). False for a bad header, an entry table that ends early
    // or holds a bad marker or an over-long name; the entries read until then
    // are kept, sorted. Entries whose name lacks its terminator or whose bytes
    // lie beyond the end are skipped.
    bool Load(std::unique_ptr<DataStream> stream, std::string_view path);

    // The packed file named name (normalised with ResolveDataPath, case
    // ignored), unscrambled; null when the package lacks it or its bytes do
    // not all come. The binary flag is ignored: packed text keeps its
    // carriage returns (line readers drop them).
    std::unique_ptr<MemoryDataStream> Open(std::string_view name, bool binary) override;
    // Looks name up exactly as given, without ResolveDataPath.
    bool Exists(std::string_view name) override;
    // Files of the kind, all or those directly in folder (normalised), each
    // added as MakeAbsolutePath of its name.
    void ListFiles(int kind, std::string_view folder, StringList& list) override;

    const std::string& GetPath() const { return path; }
    const std::vector<PackageEntry>& GetEntries() const { return entries; }
    int32_t GetEntryCount() const { return entryCount; }
    // The entry of name (case ignored, exactly as given), or null.
    const PackageEntry* FindEntry(std::string_view name) const;

    // The scramble: bytes XOR a key stream of the program's linear-congruential
    // generator (214013, 2531011), each key byte bits 16..23 of the next seed.
    // Applying it twice restores the bytes, so the packer uses it too.
    static void Scramble(uint8_t* bytes, uint32_t count, uint32_t seed);
    // The scrambled part of an entry header is its first 14 bytes (marker to
    // extra byte); the name length stays plain. Seeded by the entry's
    // position in the stored table.
    static void ScrambleEntryHeader(uint8_t* header, uint32_t index);
    static void ScrambleName(uint8_t* bytes, uint32_t count, uint32_t index);
    // A packed file's bytes, seeded by its offset.
    static void ScrambleData(uint8_t* bytes, uint32_t count, uint32_t offset);
    // The unscrambling step a packed file passes through once read.
    static void UnscrambleData(MemoryDataStream& stream, uint32_t size, uint32_t offset);

private:
    void SortEntries();

    std::string path;
    std::unique_ptr<DataStream> file;
    std::vector<PackageEntry> entries;
    // The entries' names in lower case, in the entries' order: a look-up folds
    // the wanted name once and compares plain bytes.
    std::vector<std::string> foldedNames;
    int32_t entryCount = 0;
};
