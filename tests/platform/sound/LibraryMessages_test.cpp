// The sound libraries' messages caught from the error output: every way of writing there is caught and given back
// as one line, and the error output is where it was afterwards.

#include "platform/sound/LibraryMessages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Points the error output at a scratch file for the test's life, and back again.
class ScratchErrorOutput
{
public:
    ScratchErrorOutput()
    {
        std::string pattern = (fs::temp_directory_path() / "brellow-stderr-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        path = pattern;
        // Text still buffered belongs to the old output. Without the flush it would turn up in the
        // scratch file later.
        std::fflush(stderr);
        original = ::dup(STDERR_FILENO);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~ScratchErrorOutput()
    {
        // Flushed while the scratch file is still in place, so the test's leftovers don't reach
        // the real error output.
        std::fflush(stderr);
        ::dup2(original, STDERR_FILENO);
        ::close(original);
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    std::string Text() const
    {
        // Reads through a separate stream by path, which leaves the write position of the error
        // output alone.
        std::fflush(stderr);
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The file the error output is now, as (device, inode).
    static std::pair<dev_t, ino_t> Current()
    {
        struct stat info = {};
        ::fstat(STDERR_FILENO, &info);
        // Device and inode name the file itself, so the comparison holds even when the descriptor
        // was duplicated and put back.
        return {info.st_dev, info.st_ino};
    }

    fs::path path;
    int original = -1;
};

TEST(LibraryMessagesTest, WhatIsWrittenMeanwhileIsCaughtAsOneLine)
{
    ScratchErrorOutput scratch;
    const auto before = ScratchErrorOutput::Current();
    std::fputs("before\n", stderr);
    std::string caught;
    {
        LibraryMessages messages;
        std::fputs("ALSA lib confmisc.c:855:(parse_card) cannot find card '0'\n", stderr);
        ::write(STDERR_FILENO, "  written straight  \r\n\n", 23);
        std::fprintf(stderr, "AL lib: (EE) %s", "no end of line");
        caught = messages.Take();
        EXPECT_EQ(messages.Take(), "") << "given once";
        // Written after Take but while messages still lives; that it lands in the scratch file
        // shows that Take also ends the catching.
        std::fputs("after\n", stderr);
    }
    // Blanks at both ends, the carriage return and the empty line are gone, and the three
    // remaining lines are joined with " | ".
    EXPECT_EQ(caught,
              "ALSA lib confmisc.c:855:(parse_card) cannot find card '0' | written straight | AL lib: (EE) no end "
              "of line");
    EXPECT_EQ(scratch.Text(), "before\nafter\n");
    EXPECT_EQ(ScratchErrorOutput::Current(), before);
}

TEST(LibraryMessagesTest, NothingWrittenGivesNothingAndAnUntakenCatchRestoresTheOutput)
{
    ScratchErrorOutput scratch;
    const auto before = ScratchErrorOutput::Current();
    {
        LibraryMessages messages;
        EXPECT_EQ(messages.Take(), "");
    }
    {
        LibraryMessages messages;
        // Caught but never taken, so the destructor drops it and only restores the output.
        std::fputs("dropped with the catch\n", stderr);
    }
    std::fputs("after\n", stderr);
    EXPECT_EQ(scratch.Text(), "after\n");
    EXPECT_EQ(ScratchErrorOutput::Current(), before);
}

TEST(LibraryMessagesTest, ALongStreamIsCutToTheLongestText)
{
    ScratchErrorOutput scratch;
    LibraryMessages messages;
    // 2000 lines of 33 bytes make 66000 bytes, of which only kMaxText characters are given back.
    for (int i = 0; i < 2000; ++i)
        std::fputs("a complaint of the sound library\n", stderr);
    const std::string caught = messages.Take();
    EXPECT_EQ(caught.size(), LibraryMessages::kMaxText);
    // rfind with position 0 matches only at the start, so the earliest messages are the ones kept.
    EXPECT_EQ(caught.rfind("a complaint of the sound library | a complaint", 0), 0u);
    EXPECT_EQ(scratch.Text(), "");
}

} // namespace
