/*
 * Checks a log file that stamps each line with the time of day, flushes after each line unless its
 * host asks it to hold, and cuts text that is too long. The fixture installs a host whose clock
 * and hold come from variables at file scope, so the exact bytes can be predicted. Its tests write
 * into a temporary folder that TearDown removes. They read the file back through a handle of their
 * own, which tells lines that have reached it from lines still buffered.
 */
#include "core/base/LogFile.h"
#include "core/base/LogHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <regex>
#include <string>
#include <unistd.h>

namespace {

// These outlive a single test and SetUp resets only the hold, so a test that moves the clock must
// set it back to 09:05:03.
int fixedHours = 9;
int fixedMinutes = 5;
int fixedSeconds = 3;
bool holding = false;

// The log's clock and its hold, as the test sets them.
class TestLogHost : public LogHost
{
public:
    bool HoldFlush() override { return holding; }
    void GetTimeOfDay(int& hours, int& minutes, int& seconds) override
    {
        hours = fixedHours;
        minutes = fixedMinutes;
        seconds = fixedSeconds;
    }
};

std::string ReadWholeFile(const std::string& path)
{
    std::string bytes;
    // A file that cannot be opened reads as empty, so an empty result alone does not prove that it
    // exists.
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
            bytes.append(chunk, got);
        std::fclose(file);
    }
    return bytes;
}

class LogFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brellow-log-XXXXXX").string();
        // mkdtemp creates the folder and replaces the six X in place, so it needs the writable
        // string.
        folder = mkdtemp(pattern.data());
        hostInstall.Install(&host);
        holding = false;
    }
    void TearDown() override
    {
        hostInstall.Restore();
        std::filesystem::remove_all(folder);
    }
    std::string File(const char* name) const { return (folder / name).string(); }

    std::filesystem::path folder;
    TestLogHost host;
    // Declared after the host it refers to, so it is destroyed first.
    ScopedInstall<LogHost> hostInstall;
};

} // namespace

TEST_F(LogFileTest, WritesStampedLines)
{
    LogFile log;
    const std::string path = File("log.txt");
    ASSERT_NE(log.Open(path.c_str()), nullptr);
    log.Write("Hello");
    fixedHours = 23;
    fixedMinutes = 59;
    fixedSeconds = 0;
    // Empty text still makes a line: the stamp, a space and the line end, with 0 seconds padded to
    // 00.
    log.Write("");
    fixedHours = 9;
    fixedMinutes = 5;
    fixedSeconds = 3;
    // Flushed line by line: the file holds the lines before it is closed.
    EXPECT_EQ(ReadWholeFile(path), "09:05:03 Hello\n23:59:00 \n");
}

TEST_F(LogFileTest, SecondOpenClosesTheFirstAndTruncatesTheNew)
{
    const std::string first = File("first.txt");
    const std::string second = File("second.txt");
    // The temporary stream closes at the end of this statement, so the old contents are in the
    // file before the log opens it.
    std::ofstream(second) << "old contents\n";
    LogFile log;
    log.Open(first.c_str());
    log.Write("one");
    ASSERT_NE(log.Open(second.c_str()), nullptr);
    // Opening alone truncates the file, before a line is written.
    EXPECT_EQ(ReadWholeFile(second), "");
    log.Write("two");
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(ReadWholeFile(first), "09:05:03 one\n");
    EXPECT_EQ(ReadWholeFile(second), "09:05:03 two\n");
}

TEST_F(LogFileTest, HeldLinesReachTheDiskWithTheNextFlushedLine)
{
    LogFile log;
    const std::string path = File("log.txt");
    log.Open(path.c_str());
    holding = true; // the walkthrough runs
    log.Write("buffered");
    EXPECT_EQ(ReadWholeFile(path), "");
    holding = false; // a fatal error is in progress, or the walkthrough ended
    // The first line written without the hold takes the held one along, in the order of writing.
    log.Write("flushed");
    EXPECT_EQ(ReadWholeFile(path), "09:05:03 buffered\n09:05:03 flushed\n");

    holding = true;
    log.Write("closed");
    // Closing writes out what is held even though the hold is still on.
    log.Close();
    EXPECT_EQ(ReadWholeFile(path), "09:05:03 buffered\n09:05:03 flushed\n09:05:03 closed\n");
}

TEST_F(LogFileTest, OverLongTextIsCutAndTheLineStillEnds)
{
    LogFile log;
    const std::string path = File("log.txt");
    log.Open(path.c_str());
    // Text of exactly kMaxText characters is kept whole; the longer text below is cut to the same
    // length.
    log.Write(std::string(LogFile::kMaxText, 'a').c_str());
    log.Write(std::string(100000, 'b').c_str());
    log.Close();
    const std::string expected = "09:05:03 " + std::string(LogFile::kMaxText, 'a') + "\n" + "09:05:03 " +
                                 std::string(LogFile::kMaxText, 'b') + "\n";
    EXPECT_EQ(ReadWholeFile(path), expected);
    // A full line is 8 characters of stamp, a space, kMaxText characters and the line end,
    // kMaxText + 10 in all. kLineSize must therefore be kMaxText + 11, and the two change
    // together.
    EXPECT_EQ(expected.size(), 2 * (LogFile::kLineSize - 1));
}

TEST_F(LogFileTest, ALogThatCannotOpenStaysSilent)
{
    LogFile log;
    // Open does not create missing folders; it answers null, and later calls on the log do
    // nothing.
    EXPECT_EQ(log.Open(File("missing/folder/log.txt").c_str()), nullptr);
    EXPECT_FALSE(log.IsOpen());
    log.Write("nothing happens");
    log.Write(nullptr);
    log.Close();
}

TEST_F(LogFileTest, DefaultPathIsLogTxtInTheCurrentFolderAndTheClockIsLocalTime)
{
    // The default host's clock.
    ScopedInstall<LogHost> systemClock(nullptr);
    // The current folder belongs to the whole process, so it is saved here and put back before
    // TearDown removes the temporary one.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    LogFile log;
    // EXPECT lets the test carry on after a failure and reach the line that restores the folder;
    // ASSERT would leave early.
    EXPECT_NE(log.Open(), nullptr);
    log.Write("Hello");
    log.Close();
    std::filesystem::current_path(previous);
    const std::string text = ReadWholeFile(File("log.txt"));
    // The real time cannot be predicted, so only its form is checked, with hours 00 to 23. The
    // whole text must match, which also rules out a second line.
    EXPECT_TRUE(std::regex_match(text, std::regex("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9] Hello\n"))) << text;
}

TEST(LogFileGlobal, TheProgramsLogIsOneObject)
{
    // Two calls must give the same address; a fresh object for each call would split the log.
    EXPECT_EQ(&LogFile::Get(), &LogFile::Get());
}
