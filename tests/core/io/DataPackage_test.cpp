/*
 * Checks the package format from both ends: what PackageWriter builds must load back unchanged,
 * and hand-built, cut or altered bytes must load only as far as they hold together. A package is a
 * 12-byte header, then a table of entries, then the file data; each entry is a 16-byte header and
 * a name, both scrambled by the entry's index. SamplePackage gives well-formed packages and
 * RawPackage gives tables with chosen faults. Loading sorts the entries by name without case, and
 * look-ups rely on that order. The fixture sets a made-up home folder, so absolute names can be
 * tested without files on disk.
 */
#include "core/io/DataPackage.h"

#include "core/io/MemoryDataStream.h"
#include "core/io/PackageWriter.h"
#include "core/text/StringList.h"
#include "support/ObjectTableFixture.h"
#include "support/SaveFaults.h"
#include "tests/core/DataTestSupport.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The length is passed along because some files hold zero bytes, at which a plain C string would
// end.
std::string Text(MemoryDataStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// The stream takes a 32-bit length, so the size is narrowed; the packages built here are far
// smaller than that limit.
std::unique_ptr<DataStream> InMemory(const std::vector<uint8_t>& bytes)
{
    auto stream = std::make_unique<MemoryDataStream>();
    stream->SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return stream;
}

// The files every round-trip test packs.
const std::map<std::string, std::string>& SampleFiles()
{
    // Static, so the returned reference stays valid. The set has text with carriage returns, zero
    // bytes, an empty file and names in mixed case. The map orders by byte value, which puts
    // Zebra.wav before the lower-case names, so the writer receives the files in another order
    // than the table needs.
    static const std::map<std::string, std::string> files = {
        {"data\\shader\\model.fx", "technique T\r\n{\r\n}\r\n"},
        {"data\\default\\default.jpg", std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 12)},
        {"data\\default\\empty.txt", ""},
        {"data\\plant\\Rose Bush.ism", std::string(5000, '\x11')},
        {"data\\plant\\plants.inf", "Name\tCategories\nRose Bush.ism\tShrubs\n"},
        {"data\\Zebra.wav", "RIFF"},
    };
    return files;
}

std::vector<uint8_t> SamplePackage()
{
    PackageWriter writer;
    // This function returns a value, so fatal assertions cannot be used; a refused name is
    // reported and the build goes on.
    for (const auto& [name, bytes] : SampleFiles())
        EXPECT_TRUE(writer.Add(name, Bytes(bytes)));
    std::vector<uint8_t> package;
    EXPECT_TRUE(writer.Build(package));
    return package;
}

// Hand-built packages for damaged tables: each entry as stored, before scrambling.
struct RawEntry
{
    std::string name; // stored bytes, terminator included when wanted
    uint32_t size = 0;
    // Counted from the start of the package and not from the data area, so 12 points just past the
    // package header, into the table.
    uint32_t offset = 0;
    // Exactly four bytes of this are stored, without a terminator.
    const char* marker = "$$$$";
    // Set apart from the real size, it claims more name bytes than are stored.
    int nameLength = -1; // -1: the name's size
};

// Writes what it is told without checking: the count need not match the entries, and a dataBytes
// of 0 makes the package end right after the table.
std::vector<uint8_t> RawPackage(const std::vector<RawEntry>& entries, int32_t count, uint32_t dataBytes = 64,
                                uint32_t version = 100)
{
    std::vector<uint8_t> out(12);
    std::memcpy(out.data(), "!!!!", 4);
    for (int i = 0; i < 4; ++i) {
        out[4 + i] = static_cast<uint8_t>(version >> (8 * i));
        // The cast to unsigned lets a negative count be stored byte by byte: -5 becomes FB FF FF
        // FF.
        out[8 + i] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
    }
    for (uint32_t index = 0; index < entries.size(); ++index) {
        const RawEntry& entry = entries[index];
        // Layout by byte: marker at 0, flag at 4, size at 5, offset at 9, extra at 13 and name
        // length at 14, with the low byte of each number first. Size and offset start at odd
        // places, so they are written one byte at a time.
        uint8_t header[16];
        std::memcpy(header, entry.marker, 4);
        header[4] = 1;
        for (int i = 0; i < 4; ++i) {
            header[5 + i] = static_cast<uint8_t>(entry.size >> (8 * i));
            header[9 + i] = static_cast<uint8_t>(entry.offset >> (8 * i));
        }
        header[13] = 7;
        // A name of 300 letters and its zero has the length 301, stored as 2D 01.
        const auto length = static_cast<uint16_t>(entry.nameLength < 0 ? entry.name.size() : entry.nameLength);
        header[14] = static_cast<uint8_t>(length);
        header[15] = static_cast<uint8_t>(length >> 8);
        // Scrambling depends on the entry's place in the table, so the header and the name must be
        // given the same index, and all header fields must be filled in by now.
        DataPackage::ScrambleEntryHeader(header, index);
        out.insert(out.end(), header, header + 16);
        std::vector<uint8_t> name(entry.name.begin(), entry.name.end());
        DataPackage::ScrambleName(name.data(), static_cast<uint32_t>(name.size()), index);
        out.insert(out.end(), name.begin(), name.end());
    }
    // Filler only: tests on these packages look at names, sizes and offsets, not at contents.
    out.resize(out.size() + dataBytes, 0x5A);
    return out;
}

class DataPackageTest : public ObjectTableFixture
{
protected:
    // The base fixture is set up first here and taken down last below, so the home folder is
    // changed only while the base is in place.
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        SetHomeFolder("/opt/brellow/");
    }
    void TearDown() override
    {
        SetHomeFolder("");
        ObjectTableFixture::TearDown();
    }
};

TEST_F(DataPackageTest, RoundTripsEveryFileWhateverTheCase)
{
    DataPackage package;
    ASSERT_TRUE(package.Load(InMemory(SamplePackage()), "mem.dat"));
    EXPECT_EQ(package.GetEntryCount(), static_cast<int32_t>(SampleFiles().size()));
    for (const auto& [name, bytes] : SampleFiles()) {
        std::string upper = name;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        for (const std::string& asked : {name, upper, "/opt/brellow/" + name, ".\\" + name}) {
            auto stream = package.Open(asked, false);
            ASSERT_TRUE(stream) << asked;
            EXPECT_EQ(Text(*stream), bytes) << asked; // text keeps its carriage returns
            EXPECT_EQ(stream->Tell(), 0u);
        }
    }
    EXPECT_FALSE(package.Open("data\\shader\\missing.fx", true));
    EXPECT_FALSE(package.Open("", true));
}

TEST_F(DataPackageTest, EntryTableIsSortedWithoutCase)
{
    DataPackage package;
    ASSERT_TRUE(package.Load(InMemory(SamplePackage()), "mem.dat"));
    const auto& entries = package.GetEntries();
    // Strictly less, so this also shows that no name is stored twice.
    for (std::size_t i = 1; i < entries.size(); ++i)
        EXPECT_LT(CompareNoCase(entries[i - 1].name, entries[i].name), 0);
    // Offsets point past the table, one file after the other.
    uint32_t next = entries.empty() ? 0 : entries.front().offset;
    // There are no gaps: each offset is the previous offset plus the previous size. The empty file
    // adds 0, so it shares its offset with the file after it.
    for (const PackageEntry& entry : entries) {
        EXPECT_EQ(entry.offset, next);
        next += entry.size;
    }
}

TEST_F(DataPackageTest, NothingReadableWithoutUnscrambling)
{
    const std::vector<uint8_t> package = SamplePackage();
    // The marker comes from the entry headers, shader from a name, and technique and JFIF from
    // file contents, so the searches cover all three scrambled parts. The first four bytes stay
    // plain.
    const std::string raw(package.begin(), package.end());
    EXPECT_EQ(raw.find("$$$$"), std::string::npos);
    EXPECT_EQ(raw.find("shader"), std::string::npos);
    EXPECT_EQ(raw.find("technique"), std::string::npos);
    EXPECT_EQ(raw.find("JFIF"), std::string::npos);
    EXPECT_EQ(raw.substr(0, 4), "!!!!");
}

TEST_F(DataPackageTest, ExistsTakesTheNameAsGiven)
{
    DataPackage package;
    ASSERT_TRUE(package.Load(InMemory(SamplePackage()), "mem.dat"));
    EXPECT_TRUE(package.Exists("DATA\\SHADER\\MODEL.FX"));
    EXPECT_FALSE(package.Exists(".\\data\\shader\\model.fx"));
    EXPECT_TRUE(package.Open(".\\data\\shader\\model.fx", true));
    EXPECT_FALSE(package.Exists("data/shader/model.fx"));
    EXPECT_FALSE(package.Exists(""));
}

TEST_F(DataPackageTest, ListFilesByKindAndFolder)
{
    DataPackage package;
    ASSERT_TRUE(package.Load(InMemory(SamplePackage()), "mem.dat"));
    StringList list;
    package.ListFiles(FileKindModel, "", list);
    // A listed name is the home folder followed by the name as stored, with the slashes of each
    // left as they are.
    EXPECT_EQ(list, StringList({"/opt/brellow/data\\plant\\Rose Bush.ism"}));
    list.clear();
    package.ListFiles(FileKindPicture, "/opt/brellow/DATA/Default/", list);
    // The folder may be asked for by its full path, in other case and with forward slashes.
    EXPECT_EQ(list, StringList({"/opt/brellow/data\\default\\default.jpg"}));
    list.clear();
    package.ListFiles(FileKindText, "data\\", list); // only files directly in the folder
    EXPECT_TRUE(list.empty());
    package.ListFiles(FileKindNone, "data\\", list);
    // The only file directly in data is Zebra.wav, which is a sound, so neither text nor the kind
    // None gives anything.
    EXPECT_TRUE(list.empty());
    package.ListFiles(FileKindSound, "data\\", list);
    EXPECT_EQ(list, StringList({"/opt/brellow/data\\Zebra.wav"}));
}

TEST_F(DataPackageTest, LoadsFromDiskAndKeepsTheFileOpen)
{
    ScratchFolder folder;
    folder.MakeFolder("data");
    PackageWriter writer;
    ASSERT_TRUE(writer.Add("data/a.txt", Bytes("alpha")));
    ASSERT_TRUE(writer.Add("data/b.txt", Bytes("beta")));
    ASSERT_TRUE(writer.Write(folder.Path("data/packed.dat")));
    DataPackage package;
    // The path is found whatever its case, even where the disk tells cases apart.
    ASSERT_TRUE(package.Load(folder.Path("DATA/Packed.DAT")));
    // Both are opened before either is read, and they are read in reverse, so neither stream may
    // depend on where the other left the package file.
    auto a = package.Open("data\\a.txt", true);
    auto b = package.Open("data\\b.txt", true);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Text(*b), "beta");
    EXPECT_EQ(Text(*a), "alpha");
    DataPackage missing;
    EXPECT_FALSE(missing.Load(folder.Path("data/none.dat")));
    EXPECT_FALSE(missing.Open("data\\a.txt", true));
}

TEST_F(DataPackageTest, WriterRejectsBadNames)
{
    PackageWriter writer;
    std::string error;
    EXPECT_TRUE(writer.Add("data\\a.jpg", {}, &error));
    // Names are compared after slashes and case are evened out, so this is data\a.jpg again.
    EXPECT_FALSE(writer.Add("DATA/A.JPG", {}, &error));
    EXPECT_NE(error.find("twice"), std::string::npos);
    EXPECT_FALSE(writer.Add("", {}, &error));
    EXPECT_TRUE(writer.Add(std::string(255, 'n'), {}, &error));
    EXPECT_FALSE(writer.Add(std::string(256, 'm'), {}, &error));
    // These are the first name and the one of 255 characters, the longest allowed; a refused name
    // leaves no entry behind.
    EXPECT_EQ(writer.Count(), 2u);
}

TEST_F(DataPackageTest, WriterPacksAFolderTree)
{
    ScratchFolder folder;
    folder.Write("data/default/default.jpg", "jpeg");
    folder.Write("data/default/sub/deep.txt", "deep\r\n");
    PackageWriter writer;
    // Stored names are relative to the first argument and keep the second, so they begin with
    // data\default and use backslashes.
    ASSERT_TRUE(writer.AddTree(folder.Path(), "data/default"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.Build(bytes));
    DataPackage package;
    ASSERT_TRUE(package.Load(InMemory(bytes), "tree.dat"));
    ASSERT_EQ(package.GetEntryCount(), 2);
    EXPECT_EQ(package.GetEntries()[0].name, "data\\default\\default.jpg");
    EXPECT_EQ(package.GetEntries()[1].name, "data\\default\\sub\\deep.txt");
    auto deep = package.Open("data\\default\\sub\\deep.txt", false);
    ASSERT_TRUE(deep);
    EXPECT_EQ(Text(*deep), "deep\r\n");
}

TEST_F(DataPackageTest, WriterPacksEachFileOnceThroughFolderLinks)
{
    ScratchFolder folder;
    folder.Write("data/default/a.jpg", "A");
    folder.Write("data/default/sub/b.txt", "B");
    // Both links lead back to data/default, so a walk that followed them blindly would pack a.jpg
    // again as self\a.jpg, self\self\a.jpg and so on.
    std::filesystem::create_directory_symlink(".", folder.root / "data/default/self");
    std::filesystem::create_directory_symlink("..", folder.root / "data/default/sub/up");
    PackageWriter writer;
    std::string error;
    ASSERT_TRUE(writer.AddTree(folder.Path(), "data/default", &error)) << error;
    EXPECT_EQ(writer.Count(), 2u);
}

TEST_F(DataPackageTest, WriterSavesAndAFailedSaveKeepsTheOldPackage)
{
    ScratchFolder folder;
    PackageWriter writer;
    ASSERT_TRUE(writer.Add("data\\a.txt", {'a', 'b'}));
    const std::filesystem::path path = folder.root / "pack.dat";
    CheckFailedSavesKeepTheOldFile(path, [&] { return writer.Write(path.string()); });
    std::vector<uint8_t> expected;
    ASSERT_TRUE(writer.Build(expected));
    // The file ends up holding exactly the bytes that Build gives, so Write adds nothing of its
    // own.
    EXPECT_EQ(folder.Read("pack.dat"), std::string(expected.begin(), expected.end()));
    std::string error;
    {
        // The fault lives in its own block, so it is over before the message is compared.
        SaveFault fault(SaveStep::ShortWrite);
        EXPECT_FALSE(writer.Write(path.string(), &error));
    }
    EXPECT_EQ(error, "cannot write " + path.string());
}

TEST_F(DataPackageTest, HeaderMustBeVersion100)
{
    LogCapture log;
    // These are the versions next to 100 on either side. The rest of the package is well formed,
    // so the version alone is the reason for the refusal.
    for (uint32_t version : {99u, 101u}) {
        DataPackage package;
        EXPECT_FALSE(package.Load(InMemory(RawPackage({{"a\0"s, 1, 12}}, 1, 64, version)), "v.dat"));
        EXPECT_EQ(package.GetEntryCount(), 0);
        EXPECT_FALSE(package.Open("a", true));
    }
    std::vector<uint8_t> notPackage = RawPackage({}, 0);
    notPackage[0] = '?';
    DataPackage package;
    EXPECT_FALSE(package.Load(InMemory(notPackage), "v.dat"));
    EXPECT_FALSE(package.Load(InMemory({'!', '!', '!'}), "short.dat"));
    EXPECT_FALSE(package.Load(std::make_unique<MemoryDataStream>(), "closed.dat"));
    // Five loads are refused above but four lines are logged, so one of the refusals is silent.
    EXPECT_EQ(log.Lines().size(), 4u);
}

TEST_F(DataPackageTest, DamagedEntriesAreSkippedAndLogged)
{
    LogCapture log;
    // Data area: 64 bytes after the table; the table is 12 + 5 * 16 + names.
    const std::vector<RawEntry> entries = {
        {"good\0"s, 4, 0},          // offset fixed below
        {"beyond\0"s, 100, 0},      // size past the end
        {"unterminated"s, 1, 0},    // no zero at the end
        {"\0"s, 1, 0},              // empty name
        {"far\0"s, 1, 0xFFFFFFF0u}, // offset past the end
    };
    // The offsets do not change the table's length, so a first build tells where the data starts:
    // 12 + 80 + 29 bytes of names = 121, in a package of 185 bytes.
    std::vector<uint8_t> probe = RawPackage(entries, 5);
    const auto dataStart = static_cast<uint32_t>(probe.size() - 64);
    std::vector<RawEntry> placed = entries;
    // The last entry keeps its far offset. Of the four placed here, only the one named beyond runs
    // past the end: 121 + 100 = 221, more than 185.
    for (std::size_t i = 0; i < 4; ++i)
        placed[i].offset = dataStart;
    const std::vector<uint8_t> bytes = RawPackage(placed, 5);

    DataPackage package;
    // Loading succeeds although four entries are dropped, because each fault costs just its own
    // entry and the table can be read to its end.
    EXPECT_TRUE(package.Load(InMemory(bytes), "damaged.dat"));
    ASSERT_EQ(package.GetEntryCount(), 1);
    EXPECT_EQ(package.GetEntries()[0].name, "good");
    EXPECT_TRUE(package.GetEntries()[0].flag);
    EXPECT_EQ(package.GetEntries()[0].extra, 7u);
    auto good = package.Open("good", true);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->GetSize(), 4u);
    EXPECT_FALSE(package.Open("beyond", true));
    EXPECT_FALSE(package.Open("far", true));
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 4u);
    // With the position 0, rfind can match only at the start of the line.
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind("Package damaged.dat: ", 0), 0u) << line;
}

TEST_F(DataPackageTest, TableThatFailsPartWayKeepsWhatCameBefore)
{
    // Faults that end the reading of the table and make Load fail, unlike an empty name or a bad
    // range, which costs just the one entry.
    struct Case
    {
        const char* what;
        RawEntry bad;
    };
    const Case cases[] = {
        {"bad marker", {"b\0"s, 1, 12, "$$#$"}},
        {"over-long name", {std::string(300, 'x') + "\0"s, 1, 12}},
        {"name longer than the file", {"b\0"s, 1, 12, "$$$$", 200}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        DataPackage package;
        // The bad entry comes last of three. The good ones are stored as z, a, so they must be
        // sorted even when Load fails. There is no data area, but offset 12 with size 1 still lies
        // within the package, so they are kept.
        EXPECT_FALSE(package.Load(InMemory(RawPackage({{"z\0"s, 1, 12}, {"a\0"s, 1, 12}, c.bad}, 3, 0)), "t.dat"))
            << c.what;
        ASSERT_EQ(package.GetEntryCount(), 2) << c.what;
        EXPECT_TRUE(package.Open("a", true)) << c.what; // sorted, so the binary search works
        EXPECT_TRUE(package.Open("Z", true)) << c.what;
        EXPECT_EQ(log.Lines().size(), 1u) << c.what;
    }
}

TEST_F(DataPackageTest, CountsAreCheckedAgainstTheBytes)
{
    // A negative count reads as none; a huge one ends where the table ends.
    DataPackage negative;
    // The one entry that is stored is ignored, and this does not count as a failure.
    EXPECT_TRUE(negative.Load(InMemory(RawPackage({{"a\0"s, 1, 12}}, -5)), "n.dat"));
    EXPECT_EQ(negative.GetEntryCount(), 0);
    DataPackage huge;
    // Nothing follows the table, so there are no bytes to read a third entry from; Load fails, and
    // the two entries read before stay.
    EXPECT_FALSE(huge.Load(InMemory(RawPackage({{"a\0"s, 1, 12}, {"b\0"s, 1, 12}}, 0x7FFFFFFF, 0)), "h.dat"));
    EXPECT_EQ(huge.GetEntryCount(), 2);
}

TEST_F(DataPackageTest, UnsortedTableIsFoundAllTheSame)
{
    std::vector<RawEntry> entries;
    // This order is sorted neither by byte value nor without case, so a binary search finds the
    // names only if loading sorts the table.
    for (const char* name : {"m", "C", "x", "a", "B"})
        entries.push_back({std::string(name) + "\0"s, 1, 12});
    DataPackage package;
    ASSERT_TRUE(package.Load(InMemory(RawPackage(entries, 5)), "u.dat"));
    for (const char* name : {"a", "b", "c", "M", "X"})
        EXPECT_TRUE(package.Exists(name)) << name;
}

// Look-ups against a case-blind scan of the stored table: names with the
// characters between the two cases ('[', '\\', '_', '`'), which sort apart once
// folded, names that differ only in case (the first one stored is found), the
// longest name a table holds, and names too long for any table.
TEST_F(DataPackageTest, LookUpsAgreeWithACaseBlindScanOfTheTable)
{
    // The seed is fixed, so each run builds the same names.
    std::mt19937 random(27);
    const std::string alphabet = "aAbBzZ[\\]_`{.09";
    std::vector<RawEntry> entries;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < 400; ++i) {
        std::string name;
        // The first name has the greatest length a table holds; the others have 1 to 6 characters.
        const size_t length = i == 0 ? DataPackage::kMaxNameLength - 1 : 1 + random() % 6;
        for (size_t k = 0; k < length; ++k)
            name += alphabet[random() % alphabet.size()];
        // Entries 3, 10, 17 and so on repeat an earlier name in random case. The first of them
        // comes after three others, so there is a name to pick from.
        if (i % 7 == 3) { // the same name again, in other cases
            name = names[random() % names.size()];
            for (char& c : name)
                c = static_cast<char>(random() % 2 ? std::toupper(c) : std::tolower(c));
        }
        names.push_back(name);
        // The offset doubles as a mark of the stored position: entry i gets 12 + i, so names that
        // differ only in case can be told apart after sorting.
        entries.push_back({name + "\0"s, 1, 12 + i});
    }
    DataPackage package;
    // With 500 bytes of data, even the last offset, 12 + 399 = 411, lies within the package, so no
    // entry is dropped.
    ASSERT_TRUE(package.Load(InMemory(RawPackage(entries, static_cast<int32_t>(entries.size()), 500)), "t.dat"));
    ASSERT_EQ(package.GetEntryCount(), 400);
    const auto& sorted = package.GetEntries();
    // Less or equal, since the repeated names compare as equal.
    for (size_t i = 1; i < sorted.size(); ++i)
        ASSERT_LE(CompareNoCase(sorted[i - 1].name, sorted[i].name), 0) << i;

    std::vector<std::string> asked = names;
    for (int i = 0; i < 2000; ++i) {
        std::string name;
        const size_t length = 1 + random() % 5;
        for (size_t k = 0; k < length; ++k)
            name += alphabet[random() % alphabet.size()];
        asked.push_back(name);
    }
    // One name that is a character too long for a table, then the longest stored name with a
    // letter added, which differs from it only at the very end.
    asked.push_back(std::string(DataPackage::kMaxNameLength, 'a'));
    asked.push_back(names[0] + "a");
    std::string upper = names[0];
    for (char& c : upper)
        c = static_cast<char>(std::toupper(c));
    asked.push_back(upper);
    for (const std::string& name : asked) {
        SCOPED_TRACE(name);
        // Zero can stand for not found, because the stored offsets start at 12. The scan ends at
        // the first match.
        uint32_t expected = 0; // the offset of the first stored entry of that name
        for (size_t i = 0; i < names.size() && expected == 0; ++i)
            if (EqualsNoCase(names[i], name))
                expected = 12 + static_cast<uint32_t>(i);
        const PackageEntry* found = package.FindEntry(name);
        if (expected == 0) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        // Of several names that differ only in case, the first one stored must be found, so
        // sorting has to keep their stored order and the search has to land on the first of them.
        EXPECT_EQ(found->offset, expected);
        EXPECT_TRUE(EqualsNoCase(found->name, name));
    }
}

TEST_F(DataPackageTest, EveryTruncationIsSafe)
{
    const std::vector<uint8_t> full = SamplePackage();
    // Cuts at each length below 300, which covers the header and the whole table, and then at
    // every 97th byte through the data.
    for (std::size_t size = 0; size < full.size(); size += (size < 300 ? 1 : 97)) {
        DataPackage package;
        package.Load(InMemory(std::vector<uint8_t>(full.begin(), full.begin() + size)), "cut.dat");
        for (const PackageEntry& entry : package.GetEntries()) {
            // An entry that is still listed must be whole, so one whose data was cut off has to be
            // dropped on loading. The sum is taken in 64 bits so that it cannot wrap round.
            EXPECT_LE(entry.offset + static_cast<uint64_t>(entry.size), size);
            auto stream = package.Open(entry.name, true);
            ASSERT_TRUE(stream) << entry.name;
            EXPECT_EQ(Text(*stream), SampleFiles().at(entry.name));
        }
    }
}

TEST_F(DataPackageTest, FlippedBytesNeverCrash)
{
    const std::vector<uint8_t> full = SamplePackage();
    // The first 200 bytes lie in the header and the table, where a changed count, length or offset
    // could lead the reading astray.
    for (std::size_t at = 0; at < 200 && at < full.size(); ++at) {
        std::vector<uint8_t> bytes = full;
        // The mask is not zero, so the byte always changes, with four of its bits flipped.
        bytes[at] ^= 0xA5;
        DataPackage package;
        package.Load(InMemory(bytes), "flip.dat");
        for (const PackageEntry& entry : package.GetEntries()) {
            // A changed byte may alter a name, a size or an offset, so contents are not compared;
            // what must hold is that each entry kept lies inside the package.
            EXPECT_LE(entry.offset + static_cast<uint64_t>(entry.size), bytes.size());
            package.Open(entry.name, true);
        }
    }
}

} // namespace
