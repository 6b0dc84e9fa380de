/*
 * Checks how file names written with either separator, in any letter case, with a drive or under
 * the home folder are classified, split, rewritten and found on disk. Most tests work on text
 * alone, translating between absolute names and names that start with the data folder. Those that
 * need a home folder use a fixture, because that folder is shared by the whole process. The last
 * tests create real files in a ScratchFolder and pass names relative to it, so they need it to be
 * the current folder.
 */
#include "core/text/PathUtils.h"

#include "tests/core/DataTestSupport.h"

#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <thread>

#include <gtest/gtest.h>

namespace {

// One row of the extension table test; a kind of -1 means that the path has no recognised kind.
struct KindCase
{
    const char* path;
    int kind;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KindCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* out)
{
    *out << '"' << c.path << "\" -> " << c.kind;
}

class FileKindTable : public testing::TestWithParam<KindCase>
{
};

TEST_P(FileKindTable, KindOfExtension)
{
    EXPECT_EQ(FileKindOfPath(GetParam().path), GetParam().kind) << GetParam().path;
}

// The rows fix three rules: letter case is ignored, only the text from the last dot counts
// (archive.tar.ism is 3), and a dot in a folder name does not count, whichever separator follows
// it. A name that is nothing but an extension, such as .jpg, still has a kind.
INSTANTIATE_TEST_SUITE_P(
    Extensions, FileKindTable,
    testing::Values(KindCase{"a.tga", 0}, KindCase{"a.bmp", 0}, KindCase{"data\\x\\ROSE.JPG", 0}, KindCase{"a.png", 0},
                    KindCase{"a.DiB", 0}, KindCase{"a.dds", 1}, KindCase{"a.prv", 2}, KindCase{"a.ism", 3},
                    KindCase{"garden.qdt", 4}, KindCase{"a.inf", 5}, KindCase{"a.txt", 6}, KindCase{"a.wav", 7},
                    KindCase{"a.isa", 8}, KindCase{"a.sty", 9}, KindCase{"data\\shader\\model.Fx", 10},
                    KindCase{"a.3DS", 11}, KindCase{"a.avi", -1}, KindCase{"a.mnq", -1}, KindCase{"a.qdy", -1},
                    KindCase{"a.qdn", -1}, KindCase{"a.dat", -1}, KindCase{"a.lst", -1}, KindCase{"noextension", -1},
                    KindCase{"folder.jpg\\file", -1}, KindCase{"folder.jpg/file", -1}, KindCase{"", -1},
                    KindCase{"archive.tar.ism", 3}, KindCase{".jpg", 0}));

TEST(PathUtils, FileKindOfNullPath)
{
    EXPECT_EQ(FileKindOfPath(static_cast<const char*>(nullptr)), -1);
}

// Rows are checked by index, so inserting or reordering entries in ExtensionTable breaks this
// test.
TEST(PathUtils, ExtensionTableKeepsItsRows)
{
    EXPECT_STREQ(ExtensionTable[11].extension, ".qdt");
    EXPECT_EQ(ExtensionTable[11].kind, 4);
    EXPECT_STREQ(ExtensionTable[18].extension, ".bmp");
    // The path a.bmp has kind 0 in the table test, so its lookup does not take the kind from this
    // row.
    EXPECT_EQ(ExtensionTable[18].kind, -1);
    EXPECT_STREQ(ExtensionTable[23].extension, ".3ds");
    EXPECT_EQ(LandscapeExtension(), ".qdt");
}

// The parts keep their punctuation: the drive its colon, the folder its last separator, the
// extension its dot. Joined in order they give the path back. Only the last dot splits, so
// rose.bush.jpg has the name rose.bush.
TEST(PathUtils, SplitPathLikeTheRuntimeSplitter)
{
    PathParts parts = SplitPath("c:\\qv\\data\\rose.bush.jpg");
    EXPECT_EQ(parts.drive, "c:");
    EXPECT_EQ(parts.folder, "\\qv\\data\\");
    EXPECT_EQ(parts.name, "rose.bush");
    EXPECT_EQ(parts.extension, ".jpg");
    parts = SplitPath("/home/u/data/shader/model.fx");
    EXPECT_EQ(parts.drive, "");
    EXPECT_EQ(parts.folder, "/home/u/data/shader/");
    EXPECT_EQ(parts.name, "model");
    parts = SplitPath("data\\plant\\");
    EXPECT_EQ(parts.folder, "data\\plant\\");
    EXPECT_EQ(parts.name, "");
    EXPECT_EQ(parts.extension, "");
    EXPECT_EQ(FileTitle("data\\tree\\Blue Colorado Spruce.ism"), "Blue Colorado Spruce");
    EXPECT_EQ(FileNameOfPath("data/tree/Maple.ISM"), "Maple.ISM");
}

// Gives each test a known home folder and puts the previous one back, so that tests running later
// in the same process are not affected.
class HomeFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        saved = HomeFolder();
        SetHomeFolder("/opt/Brellow");
    }
    void TearDown() override { SetHomeFolder(saved); }
    std::string saved;
};

TEST_F(HomeFolderTest, HomeFolderGetsItsSeparator)
{
    EXPECT_EQ(HomeFolder(), "/opt/Brellow/");
    SetHomeFolder("/opt/Brellow/");
    EXPECT_EQ(HomeFolder(), "/opt/Brellow/");
}

TEST_F(HomeFolderTest, ResolveDataPath)
{
    struct
    {
        const char* name;
        const char* resolved;
    } const cases[] = {
        {"/opt/Brellow/data\\shader\\model.fx", "data\\shader\\model.fx"},
        {"/OPT/brellow/data/shader/model.fx", "data\\shader\\model.fx"}, // case and separators ignored
        {"\\opt\\brellow\\data\\x.jpg", "data\\x.jpg"},
        {".\\data\\default\\default.jpg", "data\\default\\default.jpg"},
        {"./data/default/default.jpg", "data\\default\\default.jpg"},
        {"c:\\qv\\data\\rock\\rock30.jpg", "data\\rock\\rock30.jpg"},
        {"C:\\QV\\data\\rock\\rock30.jpg", "data\\rock\\rock30.jpg"},
        {"data/region/grass13.jpg", "data\\region\\grass13.jpg"},
        {"/home/user/Pictures/lawn.jpg", "/home/user/Pictures/lawn.jpg"}, // other absolute paths stay
        {"/opt/Brellowx/data/a.jpg", "/opt/Brellowx/data/a.jpg"},
        {"d:\\pictures\\lawn.jpg", "d:\\pictures\\lawn.jpg"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveDataPath(c.name), c.resolved) << c.name;
    // This is the folder part of the resolved name, so a bare file name gives an empty string.
    EXPECT_EQ(ResolveDataFolder("/opt/brellow/data/shader/model.fx"), "data\\shader\\");
    EXPECT_EQ(ResolveDataFolder("model.fx"), "");
    EXPECT_EQ(ResolveDataFolder(".\\data\\plant\\"), "data\\plant\\");
}

// A name from a landscape names a file of the data folder when it stays inside it, however it is written; the text
// alone decides (none of these exists).
TEST_F(HomeFolderTest, NamesInsideTheDataFolder)
{
    // A parent step counts only as a whole component between separators of either kind: ..b and
    // c...jpg are ordinary names. The separator after data is required, which keeps out
    // datafile.jpg and the bare word data. Absolute names are inside only if resolving them leaves
    // a name in the data folder.
    struct
    {
        const char* name;
        bool inside;
    } const cases[] = {
        {"data\\region\\grass13.jpg", true},
        {"DATA/region/grass13.jpg", true},
        {".\\data\\default\\default.jpg", true},
        {"/opt/Brellow/data/tree/oak.ism", true},
        {"c:\\qv\\data\\rock\\rock30.jpg", true},
        {"data\\a\\..b\\c...jpg", true},
        {"data\\%s%n.jpg", true},
        {"data\\", true},
        {"data", false},
        {"data\\..\\x.jpg", false},
        {"data/../x.jpg", false},
        {"data\\region\\..\\..\\..\\etc\\passwd", false},
        {"data/region/../../../etc/passwd", false},
        {"data\\region/..\\../x", false},
        {"..\\..\\..\\tmp\\x.jpg", false},
        {"../../../tmp/x.jpg", false},
        {"/opt/Brellow/data/../log.txt", false},
        {"/opt/Brellow/log.txt", false},
        {"/etc/passwd", false},
        {"/dev/zero", false},
        {"\\etc\\passwd", false},
        {"c:\\windows\\x.jpg", false},
        {"c:x.jpg", false},
        {"C:/x.jpg", false},
        {"\\\\host\\share\\x.jpg", false},
        {"//host/share/x.jpg", false},
        {"log.txt", false},
        {"datafile.jpg", false},
        {"data.jpg", false},
        {"%s%n", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDataFolderName(c.name), c.inside) << c.name;
}

// Only relative names get the home folder in front; a drive or a leading separator of either kind
// marks a name as absolute. The backslashes of the name are kept, so the result may mix both
// separators.
TEST_F(HomeFolderTest, MakeAbsolutePath)
{
    EXPECT_EQ(MakeAbsolutePath("data\\plant\\rose.ism"), "/opt/Brellow/data\\plant\\rose.ism");
    EXPECT_EQ(MakeAbsolutePath("c:\\pictures\\a.jpg"), "c:\\pictures\\a.jpg");
    EXPECT_EQ(MakeAbsolutePath("\\pictures\\a.jpg"), "\\pictures\\a.jpg");
    EXPECT_EQ(MakeAbsolutePath("/tmp/a.jpg"), "/tmp/a.jpg");
    // And back: the data name returns.
    EXPECT_EQ(ResolveDataPath(MakeAbsolutePath("data\\plant\\rose.ism")), "data\\plant\\rose.ism");
}

TEST(PathUtils, AppendBackslashKeepsTheSeparatorStyle)
{
    // The added separator follows the one already used in the path, and a path without any gets a
    // backslash. An empty path stays empty, since a lone separator would name the root instead of
    // the current folder.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {{"data\\plant", "data\\plant\\"},
                 {"data\\plant\\", "data\\plant\\"},
                 {"/tmp/x", "/tmp/x/"},
                 {"/tmp/x/", "/tmp/x/"},
                 {"plant", "plant\\"},
                 {"", ""}};
    for (const auto& c : cases) {
        std::string path = c.in;
        AppendBackslash(path);
        EXPECT_EQ(path, c.out) << c.in;
    }
}

TEST(PathUtils, NativePathMatchesFoldersWithoutCase)
{
    ScratchFolder folder;
    folder.Write("data/shader/model.fx", "x");
    folder.Write("data/Default/Default.JPG", "y");
    EXPECT_EQ(NativePath("data\\Shader\\Model.FX"), "data/shader/model.fx");
    EXPECT_EQ(NativePath("DATA\\default\\default.jpg"), "data/Default/Default.JPG");
    EXPECT_EQ(NativePath(".\\data\\shader\\model.fx"), "./data/shader/model.fx");
    // Missing names are kept as written from the first one that matches nothing.
    EXPECT_EQ(NativePath("data\\SHADER\\Missing\\x.fx"), "data/shader/Missing/x.fx");
    // Absolute paths are matched component by component too, not just names relative to the
    // current folder.
    EXPECT_EQ(NativePath(folder.root.string() + "/DATA/shader/MODEL.fx"),
              folder.root.string() + "/data/shader/model.fx");
    EXPECT_EQ(NativePath("data\\shader\\"), "data/shader/");
}

TEST(PathUtils, MakeDirectoriesParentsFirst)
{
    ScratchFolder folder;
    folder.MakeFolder("data/Picture");
    // The existing Picture folder must be matched without regard to case and reused; otherwise a
    // second folder, picture, would appear beside it on a case-sensitive file system.
    MakeDirectories("data\\picture\\imported\\deeper\\");
    EXPECT_TRUE(std::filesystem::is_directory(folder.root / "data/Picture/imported/deeper"));
    EXPECT_FALSE(std::filesystem::exists(folder.root / "data/picture"));
    MakeDirectories("one/two/three"); // without a trailing separator: the same
    EXPECT_TRUE(std::filesystem::is_directory(folder.root / "one/two/three"));
    MakeDirectories("one/two/three"); // existing folders are left alone
    folder.Write("file", "x");
    MakeDirectories("file/sub"); // failures are not reported
    EXPECT_FALSE(std::filesystem::exists(folder.root / "file/sub"));
}

TEST(PathUtils, TouchFileSetsTheWriteTime)
{
    ScratchFolder folder;
    folder.Write("data/a.jpg", "x");
    // Setting the time back two hours makes the change visible however coarse the file system's
    // timestamps are. The check below asks for one hour, which leaves a wide margin.
    const auto old = std::filesystem::last_write_time(folder.root / "data/a.jpg") - std::chrono::hours(2);
    std::filesystem::last_write_time(folder.root / "data/a.jpg", old);
    EXPECT_TRUE(TouchFile("DATA\\A.jpg"));
    EXPECT_GT(std::filesystem::last_write_time(folder.root / "data/a.jpg"), old + std::chrono::hours(1));
    // A missing file is reported as false and must not be created by the attempt.
    EXPECT_FALSE(TouchFile("data\\missing.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder.root / "data/missing.jpg"));
}

TEST(PathUtils, SetCurrentFolder)
{
    ScratchFolder folder;
    folder.MakeFolder("Sub/Inner");
    EXPECT_TRUE(SetCurrentFolder("sub\\inner"));
    // The system reports the current folder with symbolic links resolved, so the expected path is
    // made canonical as well. CurrentFolder adds the final separator.
    EXPECT_EQ(CurrentFolder(), std::filesystem::canonical(folder.root / "Sub/Inner").string() + "/");
    EXPECT_FALSE(SetCurrentFolder("no such folder"));
}

} // namespace
