#include "platform/fs/SafeSave.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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
    std::string At(const std::string& name) const { return (folder / name).string(); }
    static void Put(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadAt(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static mode_t ModeOf(const std::string& path)
    {
        struct stat info
        {
        };
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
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
    // With nameless temporary files and, as on file systems without them, with named ones beside the target.
    for (bool nameless : {true, false}) {
        SCOPED_TRACE(nameless ? "nameless" : "named");
        WithoutNamelessFiles named(!nameless);
        WriteOld("old bytes");
        {
            SafeSave save(Target());
            ASSERT_TRUE(save.Write("new ", 4));
            ASSERT_TRUE(save.Write("bytes", 5));
            // Until the commit the old file is untouched and the new bytes are not under any name, or lie beside it.
            EXPECT_EQ(Read(), "old bytes");
            if (nameless) {
                EXPECT_EQ(save.GetTemporaryPath(), "");
                EXPECT_EQ(FolderNames(folder), std::set<std::string>{"target.bin"});
            } else {
                EXPECT_TRUE(fs::exists(save.GetTemporaryPath()));
                EXPECT_EQ(fs::path(save.GetTemporaryPath()).parent_path(), folder);
            }
            ASSERT_TRUE(save.Commit());
        }
        EXPECT_EQ(Read(), "new bytes");
        EXPECT_EQ(FolderNames(folder), std::set<std::string>{"target.bin"});
    }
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

// Whatever step fails, the old file stays byte for byte and nothing else is left, with nameless temporary files
// and with named ones.
TEST_F(SafeSaveTest, AFailureAtAnyStepKeepsTheOldFile)
{
    for (bool nameless : {true, false}) {
        WithoutNamelessFiles named(!nameless);
        for (SaveStep step : SaveFault::kEverySteps) {
            SCOPED_TRACE(std::string(SaveFault::Name(step)) + (nameless ? ", nameless" : ", named"));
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
}

TEST_F(SafeSaveTest, AFailureWithoutAnOldFileLeavesNoFile)
{
    for (bool nameless : {true, false}) {
        WithoutNamelessFiles named(!nameless);
        for (SaveStep step : SaveFault::kEverySteps) {
            SCOPED_TRACE(std::string(SaveFault::Name(step)) + (nameless ? ", nameless" : ", named"));
            SaveFault fault(step);
            EXPECT_FALSE(SafeSave::WriteFile(Target(), Bytes("content")));
            EXPECT_TRUE(FolderNames(folder).empty());
        }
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

// A user's file opened through a symbolic link is saved into the file the link names: the link stays a link, the
// temporary file is made beside the real file and renamed over it, and the real file keeps its permissions.
TEST_F(SafeSaveTest, ASaveThroughALinkKeepsTheLinkAndTheLinkedFileGetsTheNewBytes)
{
    fs::create_directories(folder / "real" / "deeper");
    fs::create_directories(folder / "links");
    struct Case
    {
        const char* name;
        const char* link;     // in "links"
        std::string pointsTo; // what the link holds
        const char* real;     // the file that gets the bytes, under the folder
        bool realExists;
    };
    const Case cases[] = {
        {"absolute", "a.qdt", At("real/a.qdt"), "real/a.qdt", true},
        {"relative", "b.qdt", "../real/deeper/b.qdt", "real/deeper/b.qdt", true},
        {"a link to a link", "c.qdt", "a.qdt", "real/a.qdt", true},
        {"a file not there yet", "d.qdt", "../real/d.qdt", "real/d.qdt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string real = At(c.real);
        if (c.realExists) {
            Put(real, "old bytes");
            ::chmod(real.c_str(), 0640);
        }
        const std::string link = At(std::string("links/") + c.link);
        if (!fs::is_symlink(link))
            fs::create_symlink(c.pointsTo, link);
        const std::set<std::string> realNames = FolderNames(fs::path(real).parent_path());
        std::set<std::string> linkNames = FolderNames(folder / "links");

        std::string error;
        ASSERT_TRUE(SafeSave::WriteFile(link, Bytes(std::string("new bytes of ") + c.name), &error)) << error;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link).string(), c.pointsTo);
        EXPECT_EQ(ReadAt(real), std::string("new bytes of ") + c.name);
        if (c.realExists) {
            EXPECT_EQ(ModeOf(real), 0640u);
        }
        std::set<std::string> expectedReal = realNames;
        expectedReal.insert(fs::path(real).filename().string());
        EXPECT_EQ(FolderNames(fs::path(real).parent_path()), expectedReal) << "nothing left beside the real file";
        EXPECT_EQ(FolderNames(folder / "links"), linkNames) << "nothing beside the link";
    }
}

TEST_F(SafeSaveTest, ALoopOfLinksIsRefusedAndLeftAsItWas)
{
    fs::create_symlink("loop-b", At("loop-a"));
    fs::create_symlink("loop-a", At("loop-b"));
    std::string error;
    EXPECT_FALSE(SafeSave::WriteFile(At("loop-a"), Bytes("x"), &error));
    EXPECT_EQ(error, "cannot write " + At("loop-a"));
    EXPECT_EQ(fs::read_symlink(At("loop-a")).string(), "loop-b");
    EXPECT_EQ(FolderNames(folder), (std::set<std::string>{"loop-a", "loop-b"}));
}

// A file the user made read-only (no write permission for anyone) is not replaced: the save fails with the usual
// message and the old bytes stay. That holds for the user as for the superuser, whom the kernel's permission rules
// would let write the file; so the test runs as whoever runs it and again as a normal user (a child that gives up
// the rights of root first, for a file it owns). A file of another user that the user may not write is refused
// the same way, even in a folder open to all.
TEST_F(SafeSaveTest, AReadOnlyFileOrOneTheUserMayNotWriteIsRefusedWithTheOldBytesKept)
{
    const std::string target = Target();
    auto saveFails = [&] {
        std::string error;
        const bool saved = SafeSave::WriteFile(target, Bytes("new bytes"), &error);
        return !saved && error == "cannot write " + target;
    };
    WriteOld("old bytes");
    ::chmod(target.c_str(), 0444);
    EXPECT_TRUE(saveFails()) << "as the user running the test";
    EXPECT_EQ(Read(), "old bytes");
    EXPECT_EQ(ModeOf(target), 0444u);

    fs::permissions(folder, fs::perms::all);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    }
    EXPECT_TRUE(RunUnprivileged(saveFails)) << "as a normal user, over a file of its own";
    EXPECT_EQ(Read(), "old bytes");
    EXPECT_EQ(FolderNames(folder), std::set<std::string>{"target.bin"});

    if (::geteuid() == 0) {
        // Root's file, readable by all: a normal user may not write it, though the folder would let it be replaced.
        ASSERT_EQ(::chown(target.c_str(), 0, 0), 0);
        ::chmod(target.c_str(), 0644);
        EXPECT_TRUE(RunUnprivileged(saveFails)) << "as a normal user, over root's file";
        EXPECT_EQ(Read(), "old bytes");
        // Writable by all, it is replaced.
        ::chmod(target.c_str(), 0666);
        EXPECT_TRUE(RunUnprivileged([&] { return SafeSave::WriteFile(target, Bytes("new bytes")); }));
        EXPECT_EQ(Read(), "new bytes");
    }
    EXPECT_EQ(FolderNames(folder), std::set<std::string>{"target.bin"});
}

// The program's own files (copies, archives) replace the name itself: a link planted there is replaced by the new
// file and the file it named is untouched; a read-only file there is replaced too.
TEST_F(SafeSaveTest, AnOwnFileReplacesALinkAndNeverWritesThroughIt)
{
    const std::string victim = At("victim.txt");
    Put(victim, "the victim's bytes");
    ::chmod(victim.c_str(), 0444);
    fs::create_symlink(victim, Target());
    std::string error;
    ASSERT_TRUE(SafeSave::WriteFile(Target(), Bytes("copy"), &error, SafeSave::Target::OwnFile)) << error;
    EXPECT_FALSE(fs::is_symlink(Target()));
    EXPECT_EQ(Read(), "copy");
    EXPECT_EQ(ReadAt(victim), "the victim's bytes");
    EXPECT_EQ(ModeOf(victim), 0444u);

    ::chmod(Target().c_str(), 0444);
    ASSERT_TRUE(SafeSave::WriteFile(Target(), Bytes("again"), &error, SafeSave::Target::OwnFile)) << error;
    EXPECT_EQ(Read(), "again");
    EXPECT_EQ(FolderNames(folder), (std::set<std::string>{"target.bin", "victim.txt"}));
}

// A new file never replaces anything: whatever has the name (a file, a link, a link to nothing) stays as it was.
TEST_F(SafeSaveTest, ANewFileIsMadeOnlyWhereTheNameIsFree)
{
    for (bool nameless : {true, false}) {
        SCOPED_TRACE(nameless ? "nameless" : "named");
        WithoutNamelessFiles named(!nameless);
        Put(At("file"), "old");
        fs::create_symlink("file", At("link"));
        fs::create_symlink("nothing", At("dangling"));
        for (const char* taken : {"file", "link", "dangling"}) {
            SCOPED_TRACE(taken);
            std::string error;
            EXPECT_FALSE(SafeSave::WriteFile(At(taken), Bytes("new"), &error, SafeSave::Target::NewFile));
            EXPECT_EQ(error, "cannot write " + At(taken));
        }
        EXPECT_EQ(ReadAt(At("file")), "old");
        EXPECT_EQ(fs::read_symlink(At("link")).string(), "file");
        EXPECT_EQ(fs::read_symlink(At("dangling")).string(), "nothing");
        EXPECT_FALSE(fs::exists(At("nothing")));
        EXPECT_TRUE(SafeSave::WriteFile(At("free"), Bytes("new"), nullptr, SafeSave::Target::NewFile));
        EXPECT_EQ(ReadAt(At("free")), "new");
        EXPECT_EQ(FolderNames(folder), (std::set<std::string>{"dangling", "file", "free", "link"}));
        for (const char* name : {"dangling", "file", "free", "link"})
            fs::remove(At(name));
    }
}

// A child that starts a save of the target, writes a megabyte and waits (ready when the answer is true); it saves
// with named temporary files when asked.
pid_t StartSaveAndWait(const std::string& target, bool named)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        WithoutNamelessFiles without(named);
        SafeSave save(target);
        const std::string megabyte(1 << 20, 'k');
        const char done = save.Write(megabyte.data(), megabyte.size()) ? 1 : 0;
        if (::write(ready[1], &done, 1) != 1)
            ::_exit(2);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char done = 0;
    const bool started = child > 0 && ::read(ready[0], &done, 1) == 1 && done == 1;
    ::close(ready[0]);
    return started ? child : -1;
}

void Kill(pid_t child)
{
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

// A save killed part way leaves nothing behind: its file has no name until the commit. Where the file system needs
// one from the start, the next save into the folder removes the files of saves whose process is gone, and only
// those.
TEST_F(SafeSaveTest, AKilledSaveLeavesNothingBehind)
{
    WriteOld("old bytes");
    const pid_t nameless = StartSaveAndWait(Target(), false);
    ASSERT_GT(nameless, 0);
    EXPECT_EQ(FolderNames(folder), std::set<std::string>{"target.bin"}) << "a save under way shows no name";
    Kill(nameless);
    EXPECT_EQ(FolderNames(folder), std::set<std::string>{"target.bin"});
    EXPECT_EQ(Read(), "old bytes");

    const pid_t killed = StartSaveAndWait(Target(), true);
    const pid_t running = StartSaveAndWait(Target(), true);
    ASSERT_GT(killed, 0);
    ASSERT_GT(running, 0);
    Kill(killed);
    // Their temporary files, by the process ids in the names.
    std::string killedFile, runningFile;
    for (const std::string& name : FolderNames(folder)) {
        if (name.rfind(".target.bin." + std::to_string(killed) + ".", 0) == 0)
            killedFile = name;
        if (name.rfind(".target.bin." + std::to_string(running) + ".", 0) == 0)
            runningFile = name;
    }
    ASSERT_NE(killedFile, "");
    ASSERT_NE(runningFile, "");
    EXPECT_EQ(FolderNames(folder), (std::set<std::string>{"target.bin", killedFile, runningFile}));
    EXPECT_EQ(fs::file_size(At(killedFile)), 1u << 20);

    // Any save into the folder clears what the killed one left; the running one's file stays.
    ASSERT_TRUE(SafeSave::WriteFile(At("other.bin"), Bytes("other")));
    EXPECT_EQ(FolderNames(folder), (std::set<std::string>{"other.bin", "target.bin", runningFile}));
    Kill(running);
    ASSERT_TRUE(SafeSave::WriteFile(Target(), Bytes("new bytes")));
    EXPECT_EQ(FolderNames(folder), (std::set<std::string>{"other.bin", "target.bin"}));
    EXPECT_EQ(Read(), "new bytes");
}

// Only names of the save's own pattern whose process is gone are taken for left-overs.
TEST_F(SafeSaveTest, FilesThatOnlyLookLikeLeftOversStay)
{
    // A process id no process has (above the system's largest).
    const std::string gone = "4194305";
    const std::set<std::string> kept = {
        ".target.bin." + gone + ".tmp",                           // no serial
        "target.bin." + gone + ".1.tmp",                          // not hidden
        ".target.bin." + gone + ".1.tmp.old",                     // another ending
        "." + gone + ".1.tmp",                                    // no file name
        ".target.bin.12x4.1.tmp",                                 // not a number
        ".target.bin." + std::to_string(::getpid()) + ".999.tmp", // this process's own
    };
    for (const std::string& name : kept)
        Put(At(name), "x");
    fs::create_directory(At(".folder." + gone + ".1.tmp"));
    fs::create_symlink("target.bin", At(".link." + gone + ".1.tmp"));
    Put(At(".left.bin." + gone + ".7.tmp"), "left over");
    ASSERT_TRUE(SafeSave::WriteFile(Target(), Bytes("new")));
    std::set<std::string> expected = kept;
    expected.insert({".folder." + gone + ".1.tmp", ".link." + gone + ".1.tmp", "target.bin"});
    EXPECT_EQ(FolderNames(folder), expected);
}

} // namespace
