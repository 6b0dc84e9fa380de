/*
 * Checks the crash report's text, its buffering and the mapping from signals to exception codes. A
 * report writes through a raw descriptor into a temporary file, which is read back whole and
 * compared with text spelled out in the test or made by snprintf. Because text is buffered, a test
 * flushes a finished report before comparing it. The formatters and the signal mapping need no
 * report object.
 */
#include "platform/crash/CrashReport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/crash/CrashHandler.h"

namespace {

// A report into a pipe-less temporary file, read back whole.
class ReportFile
{
public:
    ReportFile()
    {
        file = std::tmpfile();
        // The stream still owns the descriptor, so a report using it must not outlive this object.
        fd = fileno(file);
    }
    ~ReportFile() { std::fclose(file); }
    std::string Text() const
    {
        std::string text;
        char buffer[4096];
        ssize_t got = 0;
        off_t at = 0;
        // pread leaves the descriptor's position alone, so reading between two writes of a report
        // does not disturb them. The loop ends at end of file or on an error.
        while ((got = ::pread(fd, buffer, sizeof buffer, at)) > 0) {
            text.append(buffer, static_cast<size_t>(got));
            at += got;
        }
        return text;
    }

    std::FILE* file = nullptr;
    int fd = -1;
};

TEST(CrashReport, TheFormatterGivesWhatPrintfGivesForTheReportsFormats)
{
    struct Case
    {
        const char* format;
        long value;
    };
    // Every conversion the report uses, judged by the C library's own formatter.
    const Case cases[] = {
        {"%d", 0},     {"%d", -42},     {"%d", 2147483647}, {"%u", 4000000000L}, {"%x", 0xc0000005L},
        {"%08x", 0},   {"%08x", 0xabc}, {"%02x", 7},        {"%04x", 0x33},      {"%-10d", 1234},
        {"%-10d", -5}, {"%5d", 42},     {"%d%%", 37},       {"(0x%08x) ", 0x94},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        char ours[64];
        char theirs[64];
        // Both formatters get the same int. 4000000000 becomes -294967296 in the cast, and %u
        // reads the same bits back as 4000000000.
        CrashReport::FormatText(ours, sizeof ours, c.format, static_cast<int>(c.value));
        std::snprintf(theirs, sizeof theirs, c.format, static_cast<int>(c.value));
        EXPECT_STREQ(ours, theirs);
    }
    // The largest value is -1 as a long, which tests the sign too. The closing bar makes the
    // padding of %-10ld visible: eight spaces after -1.
    const unsigned long wide[] = {0, 1, 0xffffffffffffffffUL, 0x7ffd12345678UL};
    for (unsigned long value : wide) {
        char ours[64];
        char theirs[64];
        CrashReport::FormatText(ours, sizeof ours, "0x%016lx %ld %-10ld|", value, static_cast<long>(value),
                                static_cast<long>(value));
        std::snprintf(theirs, sizeof theirs, "0x%016lx %ld %-10ld|", value, static_cast<long>(value),
                      static_cast<long>(value));
        EXPECT_STREQ(ours, theirs);
    }
    // The full text needs 16 characters and a terminator, so the last bracket is dropped. The
    // result counts the 15 characters stored, where snprintf would return 16.
    char text[16];
    EXPECT_EQ(CrashReport::FormatText(text, sizeof text, "%s and %s", "words", static_cast<const char*>(nullptr)), 15u);
    EXPECT_STREQ(text, "words and (null");
}

TEST(CrashReport, TextOverTheFlushMarkReachesTheFileInPiecesWithoutLoss)
{
    ReportFile file;
    std::string expected;
    {
        CrashReport report(file.fd);
        // 100 lines of 99 characters: 9900 characters, more than the buffer holds.
        for (int i = 0; i < 100; ++i) {
            char line[128];
            // Four digits, a space, 93 letters and the line end make 99. The number and changing
            // letter make a lost or swapped piece show.
            std::snprintf(line, sizeof line, "%04d %s\n", i, std::string(93, static_cast<char>('a' + i % 26)).c_str());
            expected += line;
            EXPECT_EQ(report.Write("%s", line), 99);
            // A write looks at the mark before it adds its piece, so the buffer can pass the mark
            // by less than one full piece.
            EXPECT_LT(report.GetBuffered(), CrashReport::kFlushAt + CrashReport::kMaxPiece);
        }
        EXPECT_GE(report.GetFlushCount(), 1);
        report.Write("\n===== [end of %s] =====\n", "ERRORLOG.TXT");
        expected += "\n===== [end of ERRORLOG.TXT] =====\n";
        EXPECT_TRUE(report.Flush());
        EXPECT_GE(report.GetFlushCount(), 2);
    }
    EXPECT_EQ(file.Text(), expected);
}

TEST(CrashReport, TheBufferGoesOutAtTheMarkNotOneCharacterLater)
{
    ReportFile file;
    CrashReport report(file.fd);
    const std::string piece(1024, 'x');
    // Seven pieces of 1024 make 7168 with no flush yet. The next character triggers one and then
    // stays alone in the buffer.
    for (int i = 0; i < 7; ++i)
        report.Write("%s", piece.c_str());
    // Exactly 7168 characters: the next write sends them first.
    EXPECT_EQ(report.GetBuffered(), 7168u);
    EXPECT_EQ(report.GetFlushCount(), 0);
    report.Write("y");
    EXPECT_EQ(report.GetFlushCount(), 1);
    EXPECT_EQ(report.GetBuffered(), 1u);
    EXPECT_EQ(file.Text().size(), 7168u);
    // A piece longer than the formatter's limit is cut.
    EXPECT_EQ(report.Write("%s%s", piece.c_str(), piece.c_str()), 1024);
}

TEST(CrashReport, AShortLastStackLineIsPaddedBeforeItsCharacters)
{
    // Six words: a full line and a line of two.
    alignas(16) const unsigned char stack[24] = {'A', 'B', 'C', 'D', 1,   2,   3,   4,   'e',  'f',  'g',  'h',
                                                 0,   ' ', '~', 127, 'w', 'x', 'y', 'z', 0x10, 0x20, 0x30, 0x40};
    ReportFile file;
    CrashReport report(file.fd);
    const auto sp = reinterpret_cast<uintptr_t>(stack);
    report.WriteStackDump(sp, sp + sizeof stack);
    report.Flush();
    char first[64];
    char second[64];
    std::snprintf(first, sizeof first, "0x%016lx: ", static_cast<unsigned long>(sp));
    std::snprintf(second, sizeof second, "0x%016lx: ", static_cast<unsigned long>(sp + 16));
    // Words print as little-endian numbers, so the bytes 41 42 43 44 give 44434241, while the
    // characters keep memory order. Unprintable bytes such as 0 and 127 become dots. The two
    // missing words leave 18 spaces, nine for each, to line up the characters.
    const std::string expected = std::string("\n\nStack:\n") + first +
                                 "44434241 04030201 68676665 7f7e2000 ABCD....efgh. ~.\n" + second +
                                 "7a797877 40302010 " + std::string(18, ' ') + "wxyz. 0@\n\n";
    EXPECT_EQ(file.Text(), expected);
}

TEST(CrashReport, UnreadableMemoryPrintsQuestionMarksAndEndsTheStackDump)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    void* area =
        ::mmap(nullptr, static_cast<size_t>(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    auto* bytes = static_cast<unsigned char*>(area);
    // Each byte holds the low eight bits of its offset. A page size is a multiple of 256, so the
    // readable page ends in fc fd fe ff.
    for (long i = 0; i < page; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    ASSERT_EQ(::mprotect(bytes + page, static_cast<size_t>(page), PROT_NONE), 0);
    // Of the 16 bytes asked for here, four print as hex and twelve as question marks.
    const uintptr_t nearEnd = reinterpret_cast<uintptr_t>(bytes + page - 4);

    ReportFile file;
    {
        CrashReport report(file.fd);
        report.WriteCodeBytes(nearEnd, 16);
        report.Write("|");
        report.WriteCodeBytes(0, 2);
        report.Write("|");
        // The stack runs into the unreadable page after one line.
        report.WriteStackDump(reinterpret_cast<uintptr_t>(bytes + page - 16),
                              reinterpret_cast<uintptr_t>(bytes + page + 64));
        report.Flush();
    }
    std::string expected = "fc fd fe ff ";
    for (int i = 0; i < 12; ++i)
        expected += "?? ";
    expected += "|?? ?? |";
    const std::string text = file.Text();
    // Only the start is compared, since the stack dump prints addresses that vary between runs.
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_NE(text.find("f3f2f1f0 f7f6f5f4 fbfaf9f8 fffefdfc ................\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Exception encountered during stack dump.\n"), std::string::npos) << text;
    // Reading the protected page has to come back as false; a plain load from it would raise
    // SIGSEGV and end the test.
    EXPECT_FALSE(CrashReport::ReadMemory(reinterpret_cast<uintptr_t>(bytes + page), bytes, 1));
    ::munmap(area, static_cast<size_t>(2 * page));
}

TEST(CrashReport, FileTimesAreMonthDayYearWithEvenSeconds)
{
    struct Case
    {
        int64_t seconds;
        int64_t offset;
        const char* text;
    };
    // Odd seconds round down: 951782399 is 23:59:59 and prints 58. The offset is added before the
    // date is split, so 1700000001, 22:13:21 UTC, becomes 23:13:21 and prints 20, and -3600 moves
    // the epoch into 1969.
    const Case cases[] = {
        {0, 0, "1/1/1970 00:00:00"},          {951782399, 0, "2/28/2000 23:59:58"},
        {951782400, 0, "2/29/2000 00:00:00"}, {1700000001, 3600, "11/14/2023 23:13:20"},
        {0, -3600, "12/31/1969 23:00:00"},
    };
    for (const Case& c : cases) {
        char text[64];
        CrashReport::FormatFileTime(text, sizeof text, c.seconds, c.offset);
        EXPECT_STREQ(text, c.text) << c.seconds;
    }
}

TEST(CrashHandler, EachSignalTakesTheNearestExceptionCodeAndItsName)
{
    struct Case
    {
        int signal;
        int code;
        bool guard;
        uint32_t exception;
        const char* name;
    };
    // The signal alone does not decide: SIGFPE leads to four of these exceptions, told apart by
    // the signal's code. The numbers are Windows status codes.
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, 0xC0000005u, "an Access Violation"},
        {SIGSEGV, SEGV_ACCERR, true, 0xC00000FDu, "a Stack Overflow"},
        {SIGFPE, FPE_INTDIV, false, 0xC0000094u, "an Integer Divide by Zero"},
        {SIGFPE, FPE_INTOVF, false, 0xC0000095u, "an Integer Overflow"},
        {SIGFPE, FPE_FLTDIV, false, 0xC000008Eu, "a Float Divide by Zero"},
        {SIGFPE, FPE_FLTINV, false, 0xC0000090u, "a Float Invalid Operation"},
        {SIGILL, ILL_ILLOPC, false, 0xC000001Du, "an Illegal Instruction"},
        {SIGILL, ILL_PRVOPC, false, 0xC0000096u, "a Privileged Instruction"},
        {SIGBUS, BUS_ADRALN, false, 0x80000002u, "a Datatype Misalignment"},
        {SIGBUS, BUS_ADRERR, false, 0xC0000006u, "an In Page Error"},
        {SIGABRT, SI_TKILL, false, 0xC0000025u, "a Noncontinuable Exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CrashHandler::ExceptionCodeOf(c.signal, c.code, c.guard), c.exception);
        EXPECT_STREQ(CrashHandler::ExceptionName(c.exception), c.name);
    }
    EXPECT_STREQ(CrashHandler::ExceptionName(0x12345678u), "an Unknown exception type");
    EXPECT_STREQ(CrashHandler::ExceptionName(CrashHandler::kCppException), "a C++ Exception");
}

} // namespace
