#include "platform/fs/SafeSave.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/SaveFaults.h"

namespace {

namespace fs = std::filesystem;

class SafeSaveTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "brellow-save-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder, ignored);
    }

    std::string Target() const { return (folder / "target.bin").string(); }
    void WriteOld(const std::string& bytes) const { std::ofstream(Target(), std::ios::binary) << bytes; }
    std::string Read() const
    {
        std::ifstream in(Target(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder;
};

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST_F(SafeSaveTest, WritesANewFileAndReplacesAnOldOne)
{
    std::string error;
    ASSERT_TRUE(SafeSave::WriteFile(Target(), Bytes("first"), &error)) << error;
    EXPECT_EQ(Read(), "first");
    ASSERT_TRUE(SafeSave::WriteFile(Target(), Bytes("second, longer"), &error)) << error;
    EXPECT_EQ(Read(), "second, longer");
    ASSERT_TRUE(SafeSave::WriteFile(Target(), Bytes(""), &error)) << error;
    EXPECT_EQ(Read(), "");
    EXPECT_EQ(FolderNames(folder), std::set<std::string>{"target.bin"});
}

TEST_F(SafeSaveTest, WritesInPiecesAndOnlyTheCommitReplaces)
{
    WriteOld("old bytes");
    {
        SafeSave save(Target());
        ASSERT_TRUE(save.Write("new ", 4));
        ASSERT_TRUE(save.Write("bytes", 5));
        // Until the commit the old file is untouched and the new bytes lie beside it.
        EXPECT_EQ(Read(), "old bytes");
        EXPECT_TRUE(fs::exists(save.GetTemporaryPath()));
        EXPECT_EQ(fs::path(save.GetTemporaryPath()).parent_path(), folder);
        ASSERT_TRUE(save.Commit());
    }
    EXPECT_EQ(Read(), "new bytes");
    EXPECT_EQ(FolderNames(folder), std::set<std::string>{"target.bin"});
}

TEST_F(SafeSaveTest, ASaveNeverCommittedLeavesTheOldFileAndNoTemporaryFile)
{
    WriteOld("old bytes");
    {
        SafeSave save(Target());
        ASSERT_TRUE(save.Write("half", 4));
    }
    EXPECT_EQ(Read(), "old bytes");
    EXPECT_EQ(FolderNames(folder), std::set<std::string>{"target.bin"});
}

// Whatever step fails, the old file stays byte for byte and nothing else is left.
TEST_F(SafeSaveTest, AFailureAtAnyStepKeepsTheOldFile)
{
    for (SaveStep step : SaveFault::kEverySteps) {
        SCOPED_TRACE(SaveFault::Name(step));
        WriteOld(std::string("old\0bytes", 9));
        std::string error;
        {
            SaveFault fault(step);
            EXPECT_FALSE(SafeSave::WriteFile(Target(), Bytes("a new and longer content"), &error));
        }
        EXPECT_EQ(error, (step == SaveStep::Create ? "cannot create " : "cannot write ") + Target());
        EXPECT_EQ(Read(), std::string("old\0bytes", 9));
        EXPECT_EQ(FolderNames(folder), std::set<std::string>{"target.bin"});
    }
}

TEST_F(SafeSaveTest, AFailureWithoutAnOldFileLeavesNoFile)
{
    for (SaveStep step : SaveFault::kEverySteps) {
        SCOPED_TRACE(SaveFault::Name(step));
        SaveFault fault(step);
        EXPECT_FALSE(SafeSave::WriteFile(Target(), Bytes("content")));
        EXPECT_TRUE(FolderNames(folder).empty());
    }
}

TEST_F(SafeSaveTest, AReadOnlyFolderRefusesTheSaveAndKeepsTheOldFile)
{
    WriteOld("old bytes");
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(Target(),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    const std::string target = Target();
    // In a writable folder the same unprivileged save goes through...
    fs::permissions(folder, fs::perms::all);
    EXPECT_TRUE(RunUnprivileged([&] { return SafeSave::WriteFile(target + ".other", Bytes("x")); }));
    fs::remove(target + ".other");
    // ...in a read-only one it fails.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    EXPECT_TRUE(RunUnprivileged([&] {
        std::string error;
        return !SafeSave::WriteFile(target, Bytes("new"), &error) && error == "cannot create " + target;
    }));
    EXPECT_EQ(Read(), "old bytes");
    EXPECT_EQ(FolderNames(folder), std::set<std::string>{"target.bin"});
}

TEST_F(SafeSaveTest, TheNewFileKeepsTheOldFilesPermissions)
{
    WriteOld("old");
    fs::permissions(Target(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(SafeSave::WriteFile(Target(), Bytes("new")));
    EXPECT_EQ(fs::status(Target()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SafeSaveTest, APathWithoutAFileNameOrFolderFails)
{
    std::string error;
    EXPECT_FALSE(SafeSave::WriteFile((folder / "").string(), Bytes("x"), &error));
    EXPECT_FALSE(SafeSave::WriteFile((folder / "no" / "such" / "file").string(), Bytes("x"), &error));
    EXPECT_EQ(error, "cannot create " + (folder / "no" / "such" / "file").string());
    EXPECT_TRUE(FolderNames(folder).empty());
}

TEST_F(SafeSaveTest, WriteAtReplacesEarlierBytesAndLaterWritesAppend)
{
    SafeSave save(Target());
    ASSERT_TRUE(save.Write("0123456789", 10));
    ASSERT_TRUE(save.WriteAt(2, "ab", 2));
    ASSERT_TRUE(save.Write("XY", 2));
    // Past the end: the file grows, the next append goes after it.
    ASSERT_TRUE(save.WriteAt(11, "Z", 1));
    ASSERT_TRUE(save.Write("!", 1));
    std::string error;
    ASSERT_TRUE(save.Commit(&error)) << error;
    EXPECT_EQ(Read(), "01ab456789XZ!");
}

TEST_F(SafeSaveTest, WriteAtAfterAFailedWriteFailsAndTheOldFileStays)
{
    WriteOld("old");
    SafeSave save(Target());
    {
        SaveFault fault(SaveStep::Write);
        EXPECT_FALSE(save.Write("new", 3));
    }
    EXPECT_FALSE(save.WriteAt(0, "x", 1));
    EXPECT_FALSE(save.Commit());
    EXPECT_EQ(Read(), "old");
}

} // namespace
