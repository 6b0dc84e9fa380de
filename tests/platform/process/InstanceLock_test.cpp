/*
 * Checks a lock by name that one holder at a time can have, backed by a file in the user's runtime
 * folder. Each test points XDG_RUNTIME_DIR at a new folder and puts the old value back afterwards,
 * so locks of running programs and of other tests play no part. Holders are tried against each
 * other within one thread, across threads and across processes. The remaining tests cover how a
 * name becomes a file path and what happens when the folder is not there.
 */
#include "platform/process/InstanceLock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

// A private runtime folder for the locks of one test.
class InstanceLockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the string holds the real folder name
        // afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "brellow-lock-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // The value is copied, because the pointer from getenv may no longer hold once setenv
        // changes the variable. An empty optional means the variable was not set, and TearDown
        // then removes it again.
        if (const char* previous = std::getenv("XDG_RUNTIME_DIR"))
            saved = previous;
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    void TearDown() override
    {
        if (saved)
            ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        // With an error code passed in, a failed removal does not throw out of the clean-up.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string folder;
    std::optional<std::string> saved;
};

TEST_F(InstanceLockTest, OneHolderAtATime)
{
    InstanceLock first;
    ASSERT_TRUE(first.Acquire("BrellowTavikMutex", 0));
    EXPECT_TRUE(first.IsHeld());
    EXPECT_TRUE(std::filesystem::exists(folder + "/BrellowTavikMutex.lock"));
    // Asking again keeps the lock.
    EXPECT_TRUE(first.Acquire("BrellowTavikMutex", 0));

    // The lock belongs to the object and not to the process, so a second object in the same thread
    // is refused too.
    InstanceLock second;
    EXPECT_FALSE(second.Acquire("BrellowTavikMutex", 30));
    EXPECT_FALSE(second.IsHeld());
    // Another name is another lock.
    InstanceLock other;
    EXPECT_TRUE(other.Acquire("OtherMutex", 0));

    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_TRUE(second.Acquire("BrellowTavikMutex", 0));
}

TEST_F(InstanceLockTest, AWaiterGetsTheLockWhenTheHolderLetsGo)
{
    // The holder is on the heap so that the other thread can destroy it. The destructor alone must
    // free the lock, as Release is not called.
    auto holder = std::make_unique<InstanceLock>();
    ASSERT_TRUE(holder->Acquire("BrellowTavikMutex", 0));
    std::thread releaser([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        holder.reset();
    });
    InstanceLock waiter;
    // The wait is far longer than the release takes, so the outcome does not depend on timing.
    EXPECT_TRUE(waiter.Acquire("BrellowTavikMutex", 30000));
    releaser.join();
}

TEST_F(InstanceLockTest, AnotherProcessIsKeptOutUntilTheHolderEnds)
{
    InstanceLock lock;
    ASSERT_TRUE(lock.Acquire("BrellowTavikMutex", 0));
    // Tries the lock in a forked child and tells the outcome by its exit code: 0 when it got the
    // lock, 3 when it did not. _exit keeps the child from running on into the remaining tests.
    auto childAcquires = [] {
        const pid_t child = ::fork();
        if (child == 0) {
            InstanceLock mine;
            ::_exit(mine.Acquire("BrellowTavikMutex", 20) ? 0 : 3);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    EXPECT_FALSE(childAcquires());
    lock.Release();
    EXPECT_TRUE(childAcquires());
}

TEST_F(InstanceLockTest, TheNameStaysInsideTheRuntimeFolder)
{
    // Dots, slashes and blanks each become one underscore. The leading "../../" is six characters
    // and gives six underscores, so no part of the name can lead out of the folder.
    EXPECT_EQ(InstanceLock::LockFilePath("../../etc/x y"), folder + "/______etc_x_y.lock");
    // An empty name still gets a file name, a single underscore.
    EXPECT_EQ(InstanceLock::LockFilePath(""), folder + "/_.lock");
    InstanceLock lock;
    EXPECT_TRUE(lock.Acquire("../escape", 0));
    EXPECT_TRUE(std::filesystem::exists(folder + "/___escape.lock"));
}

TEST_F(InstanceLockTest, WithoutRuntimeFolderTheTemporaryFolderNamesTheUser)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    const char* previousTmp = std::getenv("TMPDIR");
    // TearDown only restores XDG_RUNTIME_DIR, so this test keeps a copy of TMPDIR and puts it back
    // itself.
    const std::optional<std::string> keptTmp = previousTmp ? std::optional<std::string>(previousTmp) : std::nullopt;
    ::setenv("TMPDIR", folder.c_str(), 1);
    // The temporary folder is shared between users, so the user number in the file name keeps
    // their locks apart.
    EXPECT_EQ(InstanceLock::LockFilePath("BrellowTavikMutex"),
              folder + "/BrellowTavikMutex-" + std::to_string(::getuid()) + ".lock");
    InstanceLock lock;
    EXPECT_TRUE(lock.Acquire("BrellowTavikMutex", 0));
    if (keptTmp)
        ::setenv("TMPDIR", keptTmp->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST_F(InstanceLockTest, AnUnwritableFolderGivesNoLock)
{
    ::setenv("XDG_RUNTIME_DIR", (folder + "/missing/folder").c_str(), 1);
    // The folder named above does not exist, and Acquire must answer false instead of claiming a
    // lock it has no file for.
    InstanceLock lock;
    EXPECT_FALSE(lock.Acquire("BrellowTavikMutex", 0));
    EXPECT_FALSE(lock.IsHeld());
}

} // namespace
