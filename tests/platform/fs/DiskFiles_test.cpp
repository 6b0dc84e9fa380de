/*
 * Runs DiskFiles against real files, folders and links in a temporary folder made anew for each
 * test and removed after it. The tests put names on the disk with the fixture's helpers or
 * std::filesystem, call DiskFiles, and check both the answer and what the disk then holds.
 */
#include "platform/fs/DiskFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class DiskFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X characters, so the pattern has to be a
        // string it may change.
        std::string pattern = (fs::temp_directory_path() / "brellow-disk-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        // With an error code the call does not throw for file system errors, so a failed removal
        // does not fail the test.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string At(const std::string& relative) const { return (root / relative).string(); }
    void Write(const std::string& relative, const std::string& bytes) const
    {
        fs::create_directories((root / relative).parent_path());
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before the next call looks at it.
        std::ofstream(At(relative), std::ios::binary) << bytes;
    }

    fs::path root;
};

TEST_F(DiskFilesTest, StatTellsKindsSizesAndIdentity)
{
    Write("f.txt", "12345");
    fs::create_directory(root / "sub");
    fs::create_directory_symlink("sub", root / "link");
    fs::create_symlink("missing", root / "broken");

    const DiskFiles::Entry file = DiskFiles::Stat(At("f.txt"));
    EXPECT_EQ(file.kind, DiskFiles::Kind::File);
    EXPECT_EQ(file.size, 5u);
    EXPECT_EQ(DiskFiles::Stat(At("sub")).kind, DiskFiles::Kind::Folder);
    // A link is followed: it is the folder it leads to.
    EXPECT_TRUE(DiskFiles::Stat(At("link")).SameFile(DiskFiles::Stat(At("sub"))));
    EXPECT_FALSE(DiskFiles::Stat(At("sub")).SameFile(file));
    // Links are followed, so a link to nothing looks the same as a name that does not exist.
    EXPECT_EQ(DiskFiles::Stat(At("broken")).kind, DiskFiles::Kind::None);
    EXPECT_EQ(DiskFiles::Stat(At("nothing")).kind, DiskFiles::Kind::None);
    EXPECT_EQ(DiskFiles::Stat("").kind, DiskFiles::Kind::None);
    EXPECT_EQ(DiskFiles::Stat("/dev/null").kind, DiskFiles::Kind::Other);
    EXPECT_TRUE(DiskFiles::IsReadableFile(At("f.txt")));
    EXPECT_FALSE(DiskFiles::IsReadableFile(At("sub")));
}

TEST_F(DiskFilesTest, ListGivesEveryEntryInByteOrder)
{
    Write("b.txt", "b");
    Write("B.txt", "B");
    Write("a/inner.txt", "i");
    fs::create_symlink("missing", root / "zz");
    std::vector<DiskFiles::Entry> entries;
    ASSERT_TRUE(DiskFiles::List(root.string(), entries));
    ASSERT_EQ(entries.size(), 4u);
    // B is 0x42 and a is 0x61, so upper case comes first whatever the locale. The file inside a is
    // not listed; the broken link is, with kind None.
    EXPECT_EQ(entries[0].name, "B.txt");
    EXPECT_EQ(entries[1].name, "a");
    EXPECT_EQ(entries[1].kind, DiskFiles::Kind::Folder);
    EXPECT_EQ(entries[2].name, "b.txt");
    EXPECT_EQ(entries[2].kind, DiskFiles::Kind::File);
    EXPECT_EQ(entries[3].name, "zz");
    EXPECT_EQ(entries[3].kind, DiskFiles::Kind::None);
    // With or without the trailing separator.
    std::vector<DiskFiles::Entry> again;
    ASSERT_TRUE(DiskFiles::List(root.string() + "/", again));
    EXPECT_EQ(again.size(), 4u);
    // The vector still holds four entries here; a failed listing has to empty it.
    EXPECT_FALSE(DiskFiles::List(At("nothing"), entries));
    EXPECT_TRUE(entries.empty());
}

TEST_F(DiskFilesTest, FoldersCurrentFolderTouchAndRemove)
{
    EXPECT_TRUE(DiskFiles::MakeFolder(At("made")));
    EXPECT_FALSE(DiskFiles::MakeFolder(At("made")));
    EXPECT_FALSE(DiskFiles::MakeFolder(At("no/parent")));
    EXPECT_TRUE(DiskFiles::IsFolder(At("made")));

    // The current folder belongs to the whole process, so it is put back before later tests run
    // and before the fixture removes this one.
    const std::string before = DiskFiles::CurrentFolder();
    ASSERT_TRUE(DiskFiles::SetCurrentFolder(At("made")));
    // The expected path has its links resolved, since the temporary folder may itself be reached
    // through one. The empty last part adds the trailing separator.
    EXPECT_EQ(fs::path(DiskFiles::CurrentFolder()), fs::canonical(root / "made") / "");
    ASSERT_TRUE(DiskFiles::SetCurrentFolder(before));
    EXPECT_FALSE(DiskFiles::SetCurrentFolder(At("nothing")));

    Write("t.txt", "t");
    // A day back, with only an hour's gain demanded below, leaves ample room for coarse file
    // times.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(root / "t.txt", old);
    EXPECT_TRUE(DiskFiles::Touch(At("t.txt")));
    EXPECT_GT(fs::last_write_time(root / "t.txt"), old + std::chrono::hours(1));
    EXPECT_FALSE(DiskFiles::Touch(At("nothing")));
    EXPECT_TRUE(DiskFiles::Remove(At("t.txt")));
    EXPECT_FALSE(DiskFiles::Exists(At("t.txt")));
    EXPECT_FALSE(DiskFiles::Remove(At("t.txt")));
}

TEST_F(DiskFilesTest, CopyFileReplacesEvenAReadOnlyCopyAndLeavesItWritable)
{
    Write("from.jpg", "new bytes");
    Write("to.jpg", "old");
    // Only the owner's read right is left, so a normal user could not open the old copy for
    // writing.
    fs::permissions(At("to.jpg"), fs::perms::owner_read, fs::perm_options::replace);
    EXPECT_TRUE(DiskFiles::CopyFile(At("from.jpg"), At("to.jpg")));
    std::ifstream in(At("to.jpg"), std::ios::binary);
    std::string bytes;
    std::getline(in, bytes);
    EXPECT_EQ(bytes, "new bytes");
    EXPECT_NE(fs::status(At("to.jpg")).permissions() & fs::perms::owner_write, fs::perms::none);

    EXPECT_TRUE(DiskFiles::CopyFile(At("from.jpg"), At("fresh.jpg")));
    EXPECT_EQ(DiskFiles::Stat(At("fresh.jpg")).size, 9u);
    EXPECT_FALSE(DiskFiles::CopyFile(At("missing.jpg"), At("other.jpg")));
    // A failed copy must not leave an empty destination behind.
    EXPECT_FALSE(DiskFiles::Exists(At("other.jpg")));
    EXPECT_FALSE(DiskFiles::CopyFile(At("from.jpg"), At("no/folder/x.jpg")));
    EXPECT_FALSE(DiskFiles::CopyFile(At(""), At("x.jpg"))) << "a folder is not a file";
}

// A link planted where the copy goes is replaced by the copy: the file it names keeps its bytes and its rights.
TEST_F(DiskFilesTest, CopyFileReplacesALinkAtItsDestinationAndNeverWritesThroughIt)
{
    Write("from.jpg", "new bytes");
    Write("elsewhere/victim.txt", "the victim's bytes");
    ::chmod(At("elsewhere/victim.txt").c_str(), 0444);
    fs::create_symlink(At("elsewhere/victim.txt"), At("to.jpg"));
    EXPECT_TRUE(DiskFiles::CopyFile(At("from.jpg"), At("to.jpg")));
    EXPECT_FALSE(fs::is_symlink(At("to.jpg")));
    std::ifstream copy(At("to.jpg"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "new bytes");
    std::ifstream victim(At("elsewhere/victim.txt"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "the victim's bytes");
    // chmod follows links, so a copy that made its destination writable by path would have changed
    // these rights.
    EXPECT_EQ(fs::status(At("elsewhere/victim.txt")).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

} // namespace
