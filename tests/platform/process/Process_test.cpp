/*
 * Asks the running test binary about itself and feeds literal texts to the parsing functions
 * behind the process queries. The tracer and build stamp functions take their text as arguments,
 * so tables can cover their edge cases without a debugger or a particular build date. The tests of
 * the live process depend instead on the binary's name and on how it is run.
 */
#include "platform/process/Process.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

TEST(ProcessTest, TheProgramIsThisTestProgram)
{
    const std::string path = Process::ProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::filesystem::path(path).filename(), "platform_tests");
    // Compares the files themselves, not the spelling of the paths, so a path that leads through a
    // symbolic link still passes.
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
    const std::string folder = Process::ProgramFolder();
    // The folder ends with a slash, so a caller can append a file name directly.
    EXPECT_EQ(folder, std::filesystem::path(path).parent_path().string() + "/");
}

TEST(ProcessTest, TracerLineOfTheStatusText)
{
    struct Case
    {
        const char* text;
        bool traced;
    };
    // Traced means a number other than 0 after the key. A last line without a line end and blanks
    // around the number are accepted, while a missing, blank or non-numeric value counts as not
    // traced.
    const Case cases[] = {
        {"Name:\tbrellow\nTracerPid:\t0\nUid:\t1000\n", false},
        {"Name:\tbrellow\nTracerPid:\t4711\nUid:\t1000\n", true},
        {"TracerPid:\t12", true},
        {"TracerPid: 7 \r\n", true},
        {"Name:\tbrellow\n", false},
        {"TracerPid:\t\n", false},
        {"TracerPid:\tabc\n", false},
        {"", false},
        // Only the line's own key counts.
        {"NotTracerPid:\t5\nTracerPid:\t0\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Process::StatusShowsTracer(c.text), c.traced);
    }
}

TEST(ProcessTest, TestsRunWithoutDebugger)
{
    // Under a debugger this would be true; the test command runs none.
    if (std::getenv("BRELLOW_UNDER_DEBUGGER"))
        GTEST_SKIP();
    EXPECT_FALSE(Process::IsDebuggerAttached());
}

TEST(ProcessTest, BuildStampInTheFormOfTheRuntimeLibrary)
{
    struct Case
    {
        const char* date;
        const char* time;
        // Empty when the date or time is refused. The century years test the leap rule: 2000 has a
        // February 29 but 2100 has none, and counting one there would make March 1 a Tuesday
        // instead of the expected Monday.
        const char* stamp;
    };
    // Weekdays checked against `date -d`.
    const Case cases[] = {
        {"Nov  8 2005", "18:33:42", "Tue Nov  8 18:33:42 2005"},
        {"Jan  1 1970", "00:00:00", "Thu Jan  1 00:00:00 1970"},
        {"Feb 29 2000", "23:59:59", "Tue Feb 29 23:59:59 2000"},
        {"Mar  1 2100", "12:00:00", "Mon Mar  1 12:00:00 2100"},
        {"Dec 31 2024", "09:05:07", "Tue Dec 31 09:05:07 2024"},
        {"Jul 14 2026", "10:00:00", "Tue Jul 14 10:00:00 2026"},
        // Not the compiler's form: no stamp.
        {"Nov 8 2005", "18:33:42", ""},
        {"Foo  8 2005", "18:33:42", ""},
        {"Nov  8 2005", "18-33-42", ""},
        {"Nov 32 2005", "18:33:42", ""},
        {"Nov  8 2005", "24:00:00", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time);
        EXPECT_EQ(Process::FormatBuildStamp(c.date, c.time), c.stamp);
    }
}

TEST(ProcessTest, BuildStampOfThisBuild)
{
    // A stamp has 3+1+3+1+2+1+8+1+4 = 24 characters. A refused date would give an empty text, so
    // the length alone shows that this compiler's macros are accepted.
    EXPECT_EQ(Process::FormatBuildStamp(__DATE__, __TIME__).size(), 24u);
}

} // namespace
