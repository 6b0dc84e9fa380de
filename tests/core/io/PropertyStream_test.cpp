/*
 * Checks a line-based property text, one key=value pair per line, by writing it, reading it and
 * doing both in turn. WrittenText collects what a stream writes into memory, and ReadSource feeds
 * a text back through a memory or a file stream. A typed read looks only at the next line: if the
 * key matches it takes the line, otherwise it gives the default and leaves the position alone.
 * Reads therefore follow the order of the writes, or use SeekKey to move ahead. Later groups cover
 * system calls, damaged bytes, conversions, the locale, handle mapping and the stored fuzz seeds.
 */
#include "core/io/PropertyStream.h"
#include "support/CommaLocale.h"

#include "core/base/ObjectHandle.h"
#include "core/io/FileDataStream.h"
#include "core/io/MemoryDataStream.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenPoint.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "support/FatalError.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// A memory block big enough for every test's output, read back as text.
class WrittenText
{
public:
    // Members are built before this body runs, so props already points at memory when the block of
    // 1 MiB is allocated.
    WrittenText() { memory.Allocate(1 << 20); }
    // The write position serves as the length of the text, so call this before anything seeks in
    // memory.
    std::string Text() { return std::string(reinterpret_cast<const char*>(memory.GetData()), memory.Tell()); }

    // Keep memory declared before props: props is built from its address, and destruction in
    // reverse order lets props go first.
    MemoryDataStream memory;
    PropertyStream props{&memory};
};

// Property text to read, over a memory stream or a binary file stream.
class ReadSource
{
public:
    // With overFile the text goes to a temporary file that lives as long as this object; otherwise
    // path stays empty and no file is made.
    ReadSource(const std::string& text, bool overFile)
    {
        if (!overFile) {
            auto stream = std::make_unique<MemoryDataStream>();
            stream->SetData(text.data(), static_cast<uint32_t>(text.size()));
            data = std::move(stream);
        } else {
            std::string pattern = (std::filesystem::temp_directory_path() / "brellow-props-XXXXXX").string();
            // mkstemp replaces the X characters in place and creates the file, so pattern holds
            // the real name only after this call. The unique name keeps tests that run at the same
            // time apart.
            const int fd = mkstemp(pattern.data());
            path = pattern;
            // The whole text must be on disk before the stream opens the file by name, hence the
            // size check and the close that follow each other here.
            EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
            close(fd);
            auto stream = std::make_unique<FileDataStream>();
            EXPECT_TRUE(stream->Open(path.c_str(), "rb"));
            data = std::move(stream);
        }
        props = std::make_unique<PropertyStream>(data.get());
    }
    ~ReadSource()
    {
        // The order matters: props works on the raw pointer held by data, so it goes first, and
        // the stream goes before its file is removed.
        props.reset();
        data.reset();
        if (!path.empty())
            std::remove(path.c_str());
    }
    PropertyStream& operator*() { return *props; }
    PropertyStream* operator->() { return props.get(); }

private:
    std::string path;
    std::unique_ptr<DataStream> data;
    std::unique_ptr<PropertyStream> props;
};

// The C runtime's own "%.6f" in the "C" locale: the reference the writer must match.
std::string PrintfFixed(float value)
{
    // The longest finite float needs a sign, 39 digits, the point and 6 decimals, 47 characters in
    // all, so 128 never cuts the text.
    char text[128];
    std::snprintf(text, sizeof(text), "%.6f", static_cast<double>(value));
    return text;
}

} // namespace

// ------------------------------------------------------------- writing

TEST(PropertyStreamWrite, WritesKeyAndValueLines)
{
    WrittenText out;
    // A new Matrix is the identity. Entries are written row by row, so _11 is the first number of
    // the line and _42 the fourteenth.
    Matrix m;
    m._11 = 2.0f;
    m._42 = -0.5f;
    out.props.WriteFloat("Height", 1.5f);
    out.props.WriteFloat("Neg", -0.25f);
    out.props.WriteInt("Int", -42);
    out.props.WriteInt("Min", INT32_MIN);
    out.props.WriteUInt("Color", 0xFFFFFFFFu);
    out.props.WriteBool("On", true);
    out.props.WriteBool("Off", false);
    out.props.WriteVector("Pos", Vec3(1.0f, -2.5f, 0.125f));
    out.props.WriteMatrix("M", m);
    out.props.WriteString("Name", "Back yard");
    // A line feed would end the property line, so WriteText stores it as a backspace; ReadText
    // turns it back.
    out.props.WriteText("Note", "two\nlines");
    // A section header is an ordinary key with an empty value, which is why its line still ends in
    // "=".
    out.props.WriteValue("[Settings]", "");
    out.props.WriteFileVersion(7);
    EXPECT_EQ(out.Text(), "Height=1.500000\n"
                          "Neg=-0.250000\n"
                          "Int=-42\n"
                          "Min=-2147483648\n"
                          "Color=4294967295\n"
                          "On=1\n"
                          "Off=0\n"
                          "Pos=1.000000,-2.500000,0.125000\n"
                          "M=2.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,"
                          "0.000000,0.000000,1.000000,0.000000,0.000000,-0.500000,0.000000,1.000000\n"
                          "Name=Back yard\n"
                          "Note=two\blines\n"
                          "[Settings]=\n"
                          "FileVersion=7\n");
}

TEST(PropertyStreamWrite, FloatsAreWrittenAsTheCRuntimesPercentPointSixF)
{
    // Edges of the conversion: both zeros, values near half of the last decimal, the largest
    // magnitude, a denormal, and 16777217, which a float cannot hold and rounds to 16777216.
    const float fixed[] = {0.0f,           -0.0f, 1e-7f,   5e-7f,       0.0000005f,  123456.789f, 1e10f,
                           -3.4028235e38f, 0.1f,  2.5e-6f, 1.0f / 3.0f, 16777217.0f, 1e-45f};
    // The fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> wide(-1e6f, 1e6f);
    std::vector<float> values(std::begin(fixed), std::end(fixed));
    for (int i = 0; i < 5000; ++i)
        values.push_back(wide(random));
    for (const float value : values) {
        // A fresh stream per value makes Text() return that one line alone.
        WrittenText out;
        out.props.WriteFloat("F", value);
        EXPECT_EQ(out.Text(), "F=" + PrintfFixed(value) + "\n") << value;
    }
}

TEST(PropertyStreamWrite, StringsAreCutTo3994BytesWithoutSplittingACharacter)
{
    WrittenText out;
    // The limit counts the bytes of the value only; the key, the "=" and the line end come on top.
    out.props.WriteString("S", std::string(5000, 'x'));
    EXPECT_EQ(out.Text(), "S=" + std::string(3994, 'x') + "\n");

    // 3993 bytes and a two-byte character: the character does not fit whole.
    WrittenText utf8;
    utf8.props.WriteString("S", std::string(3993, 'a') + "\xC3\xA9" + "tail");
    EXPECT_EQ(utf8.Text(), "S=" + std::string(3993, 'a') + "\n");

    WrittenText text;
    // 3990 letters, a line feed, "b", a line feed and "c" make 3994 bytes, so "de" is cut. Storing
    // a line feed as a backspace does not change the length.
    text.props.WriteText("T", std::string(3990, 'a') + "\nb\ncde");
    EXPECT_EQ(text.Text(), "T=" + std::string(3990, 'a') + "\bb\bc\n");
}

// The reader takes a carriage return before the line feed for part of the line end: a text the writer keeps never
// ends in one, so every written text reads back as the line holds it, from memory and from a file.
TEST(PropertyStreamWrite, AKeptTextNeverEndsInACarriageReturnAndReadsBackAsWritten)
{
    // One byte short of the 3994-byte limit, so a carriage return placed after it is the last byte
    // the cut keeps.
    const std::string full(3993, 'a');
    struct Case
    {
        const char* name;
        std::string text;
        bool asText; // WriteText (line feeds stored as backspaces) or WriteString
        // The value expected after the cut and after trailing returns are dropped, as the reader
        // gives it back.
        std::string kept;
    };
    // Each long text puts its cut at a chosen byte. 3992 letters and two returns are exactly 3994
    // bytes, and both returns must go. With a line feed before the return, only the return goes
    // and the line feed stays. "one\rtwo" has 7 bytes, which leaves room for 3987 of the letters
    // behind it, and its inner return is kept.
    const Case cases[] = {
        {"the cut leaves one", full + "\rafter", false, full},
        {"the cut leaves one, multi-line text", full + "\rafter", true, full},
        {"the cut leaves two", std::string(3992, 'a') + "\r\rafter", false, std::string(3992, 'a')},
        {"returns before a character the cut keeps out", full + "\r\xC3\xA9", false, full},
        {"a line feed before the return", std::string(3992, 'a') + "\n\rafter", true, std::string(3992, 'a') + "\n"},
        {"a return inside stays", "one\rtwo" + std::string(4000, 'b'), false, "one\rtwo" + std::string(3987, 'b')},
        {"a short text ending in returns", "short\r\r", true, "short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WrittenText out;
        if (c.asText)
            out.props.WriteText("T", c.text);
        else
            out.props.WriteString("T", c.text);
        const std::string line = out.Text();
        // Guards the index below: size() is unsigned, so subtracting 2 from a shorter length would
        // wrap.
        ASSERT_GE(line.size(), 2u);
        EXPECT_NE(line[line.size() - 2], '\r') << "a return before the line end";
        // Both kinds of source read the same line, each from its own start.
        for (bool overFile : {false, true}) {
            ReadSource in(line, overFile);
            std::string read;
            ASSERT_TRUE(c.asText ? in->ReadText("T", read) : in->ReadString("T", read));
            EXPECT_EQ(read, c.kept) << (overFile ? "file" : "memory");
        }
    }
}

TEST(PropertyStreamWrite, OverLongValueIsFatalAndWritesNothing)
{
    WrittenText out;
    // Key and value together may have 4092 characters.
    EXPECT_GT(out.props.WriteValue("Key", std::string(4092 - 3, 'v')), 0u);
    // Remembered to show that the refused write leaves no part of a line behind.
    const uint32_t written = out.memory.Tell();
    try {
        out.props.WriteValue("Key", std::string(4092 - 3 + 1, 'v'));
        // Reached only if nothing was thrown; FAIL records the failure and leaves the test.
        FAIL() << "an over-long value must be fatal";
    } catch (const FatalError& error) {
        // The message names the key but not the value.
        EXPECT_STREQ(error.what(), "Persist string exceeds max length: name='Key'");
    }
    EXPECT_EQ(out.memory.Tell(), written);
}

// ------------------------------------------------------------- reading

class PropertyStreamRead : public testing::TestWithParam<bool>
{
};

// Runs each test of the suite twice. The parameter is handed to ReadSource as overFile, so false
// reads from memory and true from a temporary file.
INSTANTIATE_TEST_SUITE_P(MemoryAndFile, PropertyStreamRead, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "File" : "Memory"; });

TEST_P(PropertyStreamRead, EveryTypedValueRoundTrips)
{
    Matrix m;
    // These numbers, like the other floats of this test, have an exact binary value with at most
    // six decimals. The written text therefore gives back the identical float, and the comparisons
    // below can be exact.
    const float entries[16] = {1.5f, -2.0f, 0.25f, 0.0f, 3.0f,   4.125f,  -5.0f,   0.0f,
                               0.5f, 0.75f, 1.0f,  0.0f, 100.0f, -200.5f, 300.25f, 1.0f};
    std::memcpy(&m._11, entries, sizeof(entries)); // the 16 floats are contiguous
    WrittenText out;
    out.props.WriteFileVersion(12);
    out.props.WriteFloat("F", -1234.5f);
    out.props.WriteInt("I", INT32_MIN);
    out.props.WriteUInt("U", 0xDEADBEEFu);
    out.props.WriteBool("B", true);
    out.props.WriteVector("V", Vec3(0.125f, -7.0f, 1e6f));
    out.props.WriteMatrix("M", m);
    // The value holds an "=" of its own: only the one right behind the key separates, the rest
    // belongs to the value.
    out.props.WriteString("S", "Caf\xC3\xA9 = terrace");
    out.props.WriteText("T", "line one\nline two\n");
    // Lists of two numbers are plain text on the line, here written by hand for ReadPoint and
    // ReadFloat2.
    out.props.WriteValue("P", "-3,17");
    out.props.WriteValue("F2", "0.5,-8.25");

    ReadSource in(out.Text(), GetParam());
    // From here the reads repeat the order of the writes; a read out of turn would find another
    // key on the next line and give its default.
    EXPECT_EQ(in->ReadFileVersion(), 12u);
    float f = 0;
    int32_t i = 0;
    uint32_t u = 0;
    bool b = false;
    Vec3 v;
    Matrix readM;
    std::string s;
    std::string t;
    ScreenPoint p;
    Vec2 f2;
    EXPECT_TRUE(in->ReadFloat("F", f, 0));
    EXPECT_TRUE(in->ReadInt("I", i, 0));
    EXPECT_TRUE(in->ReadUInt("U", u, 0));
    EXPECT_TRUE(in->ReadBool("B", b, false));
    EXPECT_TRUE(in->ReadVector("V", v, Vec3()));
    EXPECT_TRUE(in->ReadMatrix("M", readM, Matrix()));
    EXPECT_TRUE(in->ReadString("S", s));
    EXPECT_TRUE(in->ReadText("T", t));
    EXPECT_TRUE(in->ReadPoint("P", p, ScreenPoint()));
    EXPECT_TRUE(in->ReadFloat2("F2", f2, Vec2()));
    EXPECT_EQ(f, -1234.5f);
    EXPECT_EQ(i, INT32_MIN);
    EXPECT_EQ(u, 0xDEADBEEFu);
    EXPECT_TRUE(b);
    EXPECT_EQ(v, Vec3(0.125f, -7.0f, 1e6f));
    // Compares the 16 entries bit by bit, which also covers the sign of the zeros.
    EXPECT_EQ(std::memcmp(&readM._11, entries, sizeof(entries)), 0);
    EXPECT_EQ(s, "Caf\xC3\xA9 = terrace");
    EXPECT_EQ(t, "line one\nline two\n");
    EXPECT_EQ(p, ScreenPoint(-3, 17));
    EXPECT_EQ(f2, Vec2(0.5f, -8.25f));
    // The end of the data: every read keeps its default.
    EXPECT_FALSE(in->ReadInt("I", i, 99));
    EXPECT_EQ(i, 99);
}

TEST_P(PropertyStreamRead, AKeyThatIsNotTheNextLineKeepsItsDefaultAndTheStreamStays)
{
    ReadSource in("A=1\nB=2\n", GetParam());
    int32_t value = -5;
    // "B" exists, but one line further on. The read sees "A", sets the default 77 in place of the
    // old -5 and returns to position 0, so "A" can still be read.
    EXPECT_FALSE(in->ReadInt("B", value, 77));
    EXPECT_EQ(value, 77);
    EXPECT_EQ(in->Tell(), 0u);
    EXPECT_TRUE(in->ReadInt("A", value, 0));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(in->ReadInt("B", value, 0));
    EXPECT_EQ(value, 2);
}

TEST_P(PropertyStreamRead, KeysIgnoreCaseButMustBeFollowedByEquals)
{
    ReadSource in("AB=3\nNoEquals\nC=4\n", GetParam());
    int32_t value = 0;
    // "A" begins the line "AB=3" but is followed by "B" rather than "=", so it is no match. "ABC"
    // below fails the other way round, being longer than the key on the line.
    EXPECT_FALSE(in->ReadInt("A", value, -1));
    EXPECT_EQ(value, -1);
    EXPECT_FALSE(in->ReadInt("ABC", value, -1));
    EXPECT_TRUE(in->ReadInt("ab", value, -1));
    EXPECT_EQ(value, 3);
    // A line without "=" blocks the reads behind it; it matches no key.
    EXPECT_FALSE(in->ReadInt("NoEquals", value, -2));
    EXPECT_EQ(value, -2);
    EXPECT_FALSE(in->ReadInt("C", value, -3));
    EXPECT_EQ(value, -3);
    // SeekKey passes over the line that blocked the reads and stops in front of "C=4", so the read
    // after it still finds the key.
    EXPECT_TRUE(in->SeekKey("c"));
    EXPECT_TRUE(in->ReadInt("C", value, 0));
    EXPECT_EQ(value, 4);
}

TEST_P(PropertyStreamRead, SeekKeyScansForwardAndStopsAtAnEmptyLine)
{
    ReadSource in("FileVersion=3\nX=1\n[SceneObjects]=\nCount=2\n\n[ViewSettings 0]=\n", GetParam());
    // A successful seek leaves the stream at the start of the matching line, not behind it, so the
    // header itself can be read next.
    EXPECT_TRUE(in->SeekKey("[sceneobjects]"));
    std::string section;
    // The default "none" tells a header with an empty value from a missing one.
    EXPECT_TRUE(in->ReadString("[SceneObjects]", section, "none"));
    EXPECT_EQ(section, "");
    // It never goes back.
    EXPECT_FALSE(in->SeekKey("X"));
    int32_t count = 0;
    // The failed seek for "X" has already gone past "Count=2", and a failed seek does not go back,
    // so the key is out of reach now.
    EXPECT_FALSE(in->ReadInt("Count", count, -1));

    ReadSource blocked("A=1\n\nB=2\n", GetParam());
    EXPECT_FALSE(blocked->SeekKey("B"));
    ReadSource missing("A=1\nB=2\n", GetParam());
    EXPECT_FALSE(missing->SeekKey("C"));
    // "A=1\nB=2\n" has 8 bytes: a seek that finds nothing leaves the stream at the end of the
    // data.
    EXPECT_EQ(missing->Tell(), 8u);
}

TEST_P(PropertyStreamRead, CarriageReturnLineEndsAreRead)
{
    ReadSource in("FileVersion=5\r\nName=Patio\r\nSize=2.5\r\n", GetParam());
    EXPECT_EQ(in->ReadFileVersion(), 5u);
    std::string name;
    float size = 0;
    EXPECT_TRUE(in->ReadString("Name", name));
    EXPECT_TRUE(in->ReadFloat("Size", size, 0));
    // The string shows that the return was taken off with the line end. A number alone would not,
    // since its conversion stops at the first character that does not belong to it.
    EXPECT_EQ(name, "Patio");
    EXPECT_EQ(size, 2.5f);
}

// The name of a data file reads as written when it names a file of the data folder (or is empty, or one of the
// words given); any other name is logged once and reads as the default. The next key reads on either way.
TEST_P(PropertyStreamRead, ADataFileNameOutsideTheDataFolderReadsAsTheDefault)
{
    const struct
    {
        const char* value;
        const char* read;
    } cases[] = {
        {"data\\rock\\rock30.jpg", "data\\rock\\rock30.jpg"},
        {"", ""},
        {"default", "default"},
        {"data\\..\\..\\x.jpg", "data\\region\\grass13.jpg"},
        {"/etc/passwd", "data\\region\\grass13.jpg"},
        {"%s%n%s%n", "data\\region\\grass13.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        LogCapture log;
        ReadSource in(std::string("Texture=") + c.value + "\nNext=1\n", GetParam());
        std::string name;
        // The read returns true even for a refused name, since the key was there and its line is
        // used up. The allowed word is given as "Default" while the line holds "default": case
        // does not matter, and the spelling of the line is kept.
        EXPECT_TRUE(in->ReadDataName("Texture", name, "data\\region\\grass13.jpg", {"Default"}));
        EXPECT_EQ(name, c.read);
        // A case counts as refused when the name read differs from the one stored.
        const bool refused = std::string(c.read) != c.value;
        // The refused name must appear in the log exactly as stored. For "%s%n%s%n" this means
        // that it is logged as text and not taken as a format.
        EXPECT_EQ(log.Lines(), refused ? std::vector<std::string>{std::string("Ignoring Texture=") + c.value +
                                                                  ": not a file of the data folder"}
                                       : std::vector<std::string>{});
        // Shows that the line of the name was consumed, whether the name was accepted or refused.
        int32_t next = 0;
        EXPECT_TRUE(in->ReadInt("Next", next, 0));
    }
    // A missing key reads the default without a word.
    LogCapture log;
    ReadSource in("Other=1\n", GetParam());
    std::string name;
    EXPECT_FALSE(in->ReadDataName("Texture", name, "data\\x.jpg"));
    EXPECT_EQ(name, "data\\x.jpg");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_P(PropertyStreamRead, TruncatedDataGivesDefaultsOrPartialValues)
{
    // Each list has fewer numbers than its type holds, "I" has no text at all, and the data ends
    // without a line feed.
    ReadSource in("V=1.5,2\nM=1,2,3\nP=9\nF2=4\nI=\nS=abc", GetParam());
    Vec3 v(7, 8, 9);
    Matrix m;
    ScreenPoint p(5, 6);
    Vec2 f2(1, 2);
    int32_t i = 42;
    std::string s;
    EXPECT_TRUE(in->ReadVector("V", v, Vec3()));
    // z keeps the 9 it had before the call; the default passed in is used only when the key is
    // missing.
    EXPECT_EQ(v, Vec3(1.5f, 2.0f, 9.0f));
    EXPECT_TRUE(in->ReadMatrix("M", m, Matrix()));
    Matrix expected;
    expected._11 = 1;
    expected._12 = 2;
    expected._13 = 3;
    EXPECT_EQ(std::memcmp(&m._11, &expected._11, 16 * sizeof(float)), 0);
    EXPECT_TRUE(in->ReadPoint("P", p, ScreenPoint()));
    // The same rule for integers: x is read as 9, y keeps its 6.
    EXPECT_EQ(p, ScreenPoint(9, 6));
    EXPECT_TRUE(in->ReadFloat2("F2", f2, Vec2()));
    EXPECT_EQ(f2, Vec2(4, 2));
    // A single integer differs from the lists: empty text does not keep the old 42 but reads as 0,
    // and the call still succeeds.
    EXPECT_TRUE(in->ReadInt("I", i, 0));
    EXPECT_EQ(i, 0);
    // The last line has no line feed.
    EXPECT_TRUE(in->ReadString("S", s));
    EXPECT_EQ(s, "abc");
    // The data is used up, so the same key that was just read now gives its default.
    EXPECT_FALSE(in->ReadString("S", s, "gone"));
    EXPECT_EQ(s, "gone");
    EXPECT_FALSE(in->SeekKey("S"));
}

// Every value of numbers reads its text one way: a point, two floats, a vector and a matrix take as many numbers
// as the text holds up to the first missing number or comma (beyond what they hold, the rest is ignored) and keep
// the components the text does not reach; one float or integer is the C runtime's conversion of the text (0 when
// there is no number).
TEST_P(PropertyStreamRead, NumbersAreReadAsFarAsTheTextHoldsThem)
{
    struct Case
    {
        const char* text;
        // The numbers a list of floats and a list of integers take from the text.
        std::vector<float> floats;
        std::vector<int32_t> ints;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The less obvious rows: in " 4 , 5" the space before the comma ends the list after 4, while
    // "4, 5" goes on because a number may begin with spaces. "0x10" is 16 as a float, but an
    // integer stops at the "x" and gives 0. "1e39" overflows a float to infinity, while an integer
    // takes the 1 before the "e". 99999999999 is 23 times 2^32 plus 1215752191, and the integer
    // keeps that remainder.
    const Case cases[] = {
        {"", {}, {}},
        {"3", {3}, {3}},
        {"1,2", {1, 2}, {1, 2}},
        {"1,2,3,4,5", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
        {"1.5,abc,3", {1.5f}, {1}},
        {"x,1", {}, {}},
        {"1,,3", {1}, {1}},
        {"1,2,", {1, 2}, {1, 2}},
        {" 4 , 5", {4}, {4}},
        {"4, 5", {4, 5}, {4, 5}},
        {"-7,+8", {-7, 8}, {-7, 8}},
        {"0x10,1e3", {16, 1000}, {0}},
        {"nan,inf,-inf", {nan, inf, -inf}, {}},
        {"1e39,-1e39", {inf, -inf}, {1}},
        {"1e-50,2", {0, 2}, {1}},
        {"99999999999,2", {99999999999.0f, 2}, {1215752191, 2}},
        {"2.5 metres,7", {2.5f}, {2}},
    };
    // NaN is unequal even to itself and needs its own test. The other values are compared by their
    // bits.
    const auto same = [](float got, float expected) {
        return std::isnan(expected) ? std::isnan(got) : std::memcmp(&got, &expected, sizeof(float)) == 0;
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        ReadSource in("P=" + text + "\nF2=" + text + "\nV=" + text + "\nM=" + text + "\nF=" + text + "\nI=" + text +
                          "\n",
                      GetParam());
        // The starting values differ from the -1 defaults given below, so a component that was
        // kept can be told from one that was set to the default.
        ScreenPoint p(5, 6);
        Vec2 f2(1, 2);
        Vec3 v(7, 8, 9);
        Matrix m;
        float f = 9;
        int32_t i = 9;
        ASSERT_TRUE(in->ReadPoint("P", p, ScreenPoint(-1, -1))) << c.text;
        ASSERT_TRUE(in->ReadFloat2("F2", f2, Vec2(-1, -1))) << c.text;
        ASSERT_TRUE(in->ReadVector("V", v, Vec3(-1, -1, -1))) << c.text;
        ASSERT_TRUE(in->ReadMatrix("M", m, Matrix())) << c.text;
        ASSERT_TRUE(in->ReadFloat("F", f, -1)) << c.text;
        ASSERT_TRUE(in->ReadInt("I", i, -1)) << c.text;

        // The expected component: the number at this index if the text reaches it, otherwise the
        // value from before the read. For "1.5,abc,3" the vector starting as 7, 8, 9 must become
        // 1.5, 8, 9.
        const auto floatAt = [&c](size_t index, float before) {
            return index < c.floats.size() ? c.floats[index] : before;
        };
        const auto intAt = [&c](size_t index, int32_t before) {
            return index < c.ints.size() ? c.ints[index] : before;
        };
        EXPECT_EQ(p, ScreenPoint(intAt(0, 5), intAt(1, 6))) << c.text;
        EXPECT_TRUE(same(f2.x, floatAt(0, 1)) && same(f2.y, floatAt(1, 2))) << c.text;
        EXPECT_TRUE(same(v.x, floatAt(0, 7)) && same(v.y, floatAt(1, 8)) && same(v.z, floatAt(2, 9))) << c.text;
        // m started as the identity, so entries beyond the numbers of the text must still be those
        // of the identity. In the row with 17 numbers the last one has no entry to go to and is
        // ignored.
        const Matrix identity;
        const float* before = &identity._11;
        const float* entries = &m._11;
        for (size_t e = 0; e < 16; ++e)
            EXPECT_TRUE(same(entries[e], floatAt(e, before[e]))) << c.text << " entry " << e;
        // One number: the C runtime's conversion, with a double rounded to float.
        EXPECT_TRUE(same(f, static_cast<float>(std::strtod(c.text, nullptr)))) << c.text;
        // With no number in the text the result is 0, neither the old 9 nor the default -1.
        EXPECT_EQ(i, c.ints.empty() ? 0 : c.ints[0]) << c.text;
    }
}

TEST_P(PropertyStreamRead, FailedReadsSetEveryComponentToTheDefault)
{
    // None of the keys asked for below is in the data, and each variable starts with a value other
    // than its default, so an output left untouched would show.
    ReadSource in("Other=1\n", GetParam());
    Vec3 v(7, 8, 9);
    Matrix m;
    m._23 = 5;
    ScreenPoint p(5, 6);
    Vec2 f2(1, 2);
    bool b = true;
    uint32_t u = 1;
    std::string s = "old";
    EXPECT_FALSE(in->ReadVector("V", v, Vec3(1, 2, 3)));
    EXPECT_FALSE(in->ReadMatrix("M", m, Matrix()));
    EXPECT_FALSE(in->ReadPoint("P", p, ScreenPoint(-1, -2)));
    EXPECT_FALSE(in->ReadFloat2("F2", f2, Vec2(0.5f, 0.25f)));
    EXPECT_FALSE(in->ReadBool("B", b, false));
    EXPECT_FALSE(in->ReadUInt("U", u, 3));
    EXPECT_FALSE(in->ReadText("T", s));
    EXPECT_EQ(v, Vec3(1, 2, 3));
    EXPECT_TRUE(m == Matrix());
    EXPECT_EQ(p, ScreenPoint(-1, -2));
    EXPECT_EQ(f2, Vec2(0.5f, 0.25f));
    EXPECT_FALSE(b);
    EXPECT_EQ(u, 3u);
    EXPECT_EQ(s, "");
    // A first line that is not the file version reads as version 0.
    EXPECT_EQ(in->ReadFileVersion(), 0u);
    // None of the misses above has moved the stream.
    EXPECT_EQ(in->Tell(), 0u);
}

TEST_P(PropertyStreamRead, OverLongLinesAreReadInPiecesWithoutHarm)
{
    // A line longer than the 4096-byte line buffer: the key's value is the
    // first 4093 characters, and the rest is a line of its own that matches
    // no key.
    ReadSource in("S=" + std::string(5000, 'x') + "\nT=1\n", GetParam());
    std::string s;
    int32_t t = 0;
    EXPECT_TRUE(in->ReadString("S", s));
    // One read of the buffer holds 4095 characters and the terminating NUL; "S=" takes two of
    // them, which leaves 4093.
    EXPECT_EQ(s, std::string(4093, 'x'));
    // The 907 characters left over from "S" now stand as the next line, so "T" is found only after
    // a seek.
    EXPECT_FALSE(in->ReadInt("T", t, -1));
    EXPECT_TRUE(in->SeekKey("T"));
    EXPECT_TRUE(in->ReadInt("T", t, -1));
    EXPECT_EQ(t, 1);
}

TEST(PropertyStreamReadValue, CopiesAtMostTheBufferSizeLessOne)
{
    ReadSource in("Key=abcdef\n", false);
    // Four bytes hold three characters and the terminating NUL, so "abcdef" is cut to "abc".
    char buffer[4] = "zzz";
    EXPECT_TRUE(in->ReadValue("Key", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "abc");
    // The key, "=", six characters and the line feed are 11 bytes: the whole line is consumed
    // although only part of the value was copied.
    EXPECT_EQ(in->Tell(), 11u);
}

TEST(PropertyStreamReadValue, TellAndSeekComeBackToAPosition)
{
    ReadSource in("A=1\nB=2\n", false);
    const uint32_t start = in->Tell();
    int32_t value = 0;
    in->ReadInt("A", value, 0);
    in->ReadInt("B", value, 0);
    // Two lines have been read by now, so this goes back over more than the last one.
    in->Seek(start);
    EXPECT_TRUE(in->ReadInt("A", value, 0));
    EXPECT_EQ(value, 1);
}

// ------------------------------------------------------------- system calls

// A landscape of many keys is read from a file: the reader asks the stream's
// position before every key and goes back after every key that is not there.
// strace counts the system calls of a second run of this test that does the
// reading, so a call per key (an lseek behind each position asked) shows.
TEST(PropertyStreamFile, ReadingKeysFromAFileMakesNoSystemCallPerKey)
{
    constexpr int kKeys = 5000;
    // The test runs its own program a second time under strace. This variable tells the two runs
    // apart: when it is set, the process is the traced child, which only reads the file and
    // returns.
    if (const char* childPath = std::getenv("BRELLOW_PROPERTY_FILE_CHILD")) {
        FileDataStream file;
        ASSERT_TRUE(file.Open(childPath, "rb"));
        PropertyStream props(&file);
        int found = 0;
        int32_t value = 0;
        for (int i = 0; i < kKeys; ++i) {
            // A miss before each key makes the stream go back 5000 times, the case that would cost
            // a seek per key.
            EXPECT_FALSE(props.ReadInt("Missing", value, 0));
            // Counts a key only if it was found and holds its own number, so a reader that skipped
            // or repeated lines would fall short of kKeys.
            found += props.ReadInt(("Key" + std::to_string(i)).c_str(), value, 0) && value == i;
        }
        EXPECT_EQ(found, kKeys);
        return;
    }
    // Traces a trivial command first, because strace may be installed and still be forbidden to
    // trace, as in some containers.
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is missing or may not trace here";

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brellow-props-syscalls-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string data = (folder / "keys.txt").string();
    const std::string trace = (folder / "trace.txt").string();
    {
        // The inner block destroys the writing stream before the child opens the file.
        FileDataStream out;
        ASSERT_TRUE(out.Open(data.c_str(), "wb"));
        PropertyStream props(&out);
        for (int i = 0; i < kKeys; ++i)
            props.WriteInt(("Key" + std::to_string(i)).c_str(), i);
    }
    // The leak checker cannot stop a traced process's threads: the traced child runs without it.
    const std::string command = "BRELLOW_PROPERTY_FILE_CHILD='" + data +
                                "' ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -e trace=lseek,read -o '" +
                                trace + "' /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_filter=PropertyStreamFile.ReadingKeysFromAFileMakesNoSystemCallPerKey "
                                ">/dev/null 2>&1";
    // strace passes on the exit status of the traced program, so a failed expectation in the child
    // fails the test here as well.
    ASSERT_EQ(std::system(command.c_str()), 0) << "the traced run failed: " << command;

    std::FILE* log = std::fopen(trace.c_str(), "r");
    ASSERT_NE(log, nullptr);
    int seeks = 0;
    int reads = 0;
    char line[1024];
    while (std::fgets(line, sizeof(line), log)) {
        // Each comparison adds 0 or 1 per line of the trace. The trace covers the whole child,
        // including the start of the program, so some calls have nothing to do with the property
        // file.
        seeks += std::strstr(line, "lseek(") != nullptr;
        reads += std::strstr(line, "read(") != nullptr;
    }
    std::fclose(log);
    // Cleans up before the counts are checked.
    std::filesystem::remove_all(folder);
    // 10,000 reads (half of them misses) over a file of about 50 KB: the
    // stream reads it in buffer-sized blocks and seeks a handful of times.
    EXPECT_LT(seeks, 50);
    EXPECT_LT(reads, 200);
    // Without this, an empty trace would satisfy both upper limits.
    EXPECT_GT(reads, 0) << "the trace saw nothing";
}

TEST(PropertyStreamDamagedData, RandomBytesGiveValuesOrDefaultsAndNeverLeaveTheData)
{
    // Damaged files: lines of random length and bytes, with "=", CR, LF, NUL,
    // commas, digits and high bytes well represented.
    const char alphabet[] = "AB=\r\n,.-+0123456789eE\x08\x80\xE9\xC3\xFF x";
    std::mt19937 random(2024);
    std::uniform_int_distribution<size_t> pick(0, sizeof(alphabet) - 1); // includes the NUL
    std::uniform_int_distribution<int> length(0, 9000);
    for (int round = 0; round < 300; ++round) {
        // A length of 0 is possible, so empty data is tried too.
        std::string bytes(static_cast<size_t>(length(random)), '\0');
        for (char& c : bytes)
            c = alphabet[pick(random)];
        // Every tenth round reads through a temporary file, 30 of the 300; the others stay in
        // memory.
        ReadSource in(bytes, round % 10 == 0);
        float f = 0;
        int32_t i = 0;
        Vec3 v;
        Matrix m;
        ScreenPoint p;
        std::string s;
        for (int step = 0; step < 50; ++step) {
            // The values read are not checked, since random bytes may or may not form them. What
            // counts is that the reads end and the position stays within the data.
            in->ReadFloat("A", f, 1);
            in->ReadInt("B", i, 2);
            in->ReadVector("a", v, Vec3());
            in->ReadMatrix("b", m, Matrix());
            in->ReadPoint("A", p, ScreenPoint());
            in->ReadText("B", s, "default");
            ASSERT_LE(in->Tell(), bytes.size());
            // Moves past lines that match none of the keys, which would otherwise block each
            // further step. When no "A" can be reached any more, the round is over.
            if (!in->SeekKey("A"))
                break;
        }
    }
}

// ------------------------------------------------------------- conversions

TEST(PropertyStreamConversions, IntegersWrapModulo32Bits)
{
    struct Case
    {
        const char* text;
        uint32_t bits;
    };
    // The text is read in decimal up to the first character that does not fit, and only the low 32
    // bits are kept. 2147483648 and -2147483648 thus share one bit pattern. "- 5" gives 0 because
    // the sign must stand directly before the digits.
    const Case cases[] = {
        {"0", 0u},
        {"-1", 0xFFFFFFFFu},
        {"4294967295", 0xFFFFFFFFu},
        {"2147483648", 0x80000000u},
        {"-2147483648", 0x80000000u},
        {"99999999999", 1215752191u},
        {"  +12abc", 12u},
        {"\t-7", static_cast<uint32_t>(-7)},
        {"abc", 0u},
        {"", 0u},
        {"- 5", 0u},
        {"3.9", 3u},
    };
    for (const Case& c : cases) {
        ReadSource in(std::string("I=") + c.text + "\nU=" + c.text + "\nB=" + c.text + "\n", false);
        int32_t i = 1;
        uint32_t u = 1;
        bool b = false;
        EXPECT_TRUE(in->ReadInt("I", i, 0));
        EXPECT_TRUE(in->ReadUInt("U", u, 0));
        EXPECT_TRUE(in->ReadBool("B", b, false));
        EXPECT_EQ(static_cast<uint32_t>(i), c.bits) << c.text;
        EXPECT_EQ(u, c.bits) << c.text;
        // A bool is true only for a signed value above 0. "3.9" reads as 3 and is true, while
        // "4294967295" wraps to -1 and is false.
        EXPECT_EQ(b, static_cast<int32_t>(c.bits) > 0) << c.text;
    }
}

TEST(PropertyStreamConversions, FloatsFollowTheCRuntimeInTheCLocale)
{
    // Some pairs lie on either side of a limit: 3.40282356e38 still rounds to the largest float,
    // while 3.40282357e38 is past the halfway point and becomes infinity. "1,5" must read as 1,
    // because only a point separates decimals.
    const char* texts[] = {"1.5",
                           "  -2.25xyz",
                           "abc",
                           "",
                           "1e3",
                           "0x10",
                           "0x1p-2",
                           "0x",
                           "inf",
                           "-Infinity",
                           "1e39",
                           "-1e39",
                           "1e-50",
                           ".5",
                           "5.",
                           "+3",
                           "+-3",
                           "1,5",
                           "-0",
                           "1e",
                           "3.4028235e38",
                           "1e-40",
                           "0.1",
                           "   ",
                           "3.40282356e38",
                           "3.40282357e38",
                           "-3.4028236e38",
                           "123456.789062",
                           "-0.000001",
                           "7e+2",
                           "NaN"};
    for (const char* text : texts) {
        // The reference converts to double first and then rounds to float, and ParseFloat has to
        // give the same result.
        const float expected = static_cast<float>(std::strtod(text, nullptr));
        const float got = PropertyStream::ParseFloat(text);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got)) << text;
        else
            EXPECT_EQ(got, expected) << text;
    }
}

TEST(PropertyStreamConversions, ScansStopAtTheFirstMissingNumberOrComma)
{
    float values[3] = {9, 9, 9};
    // The result is the count of numbers stored. The space after the first comma is skipped as
    // part of the next number.
    EXPECT_EQ(PropertyStream::ScanFloats("1, 2,3", values, 3), 3);
    EXPECT_EQ(values[1], 2.0f);
    values[2] = 9;
    // Here the space comes before the comma, so the scan ends after one number.
    EXPECT_EQ(PropertyStream::ScanFloats("1 ,2,3", values, 3), 1);
    // The 6 is never reached: the scan does not skip the "x" to look for further numbers.
    EXPECT_EQ(PropertyStream::ScanFloats("4,x,6", values, 3), 1);
    EXPECT_EQ(values[0], 4.0f);
    int32_t ints[2] = {5, 5};
    // A comma at the end promises a number that does not come. The count stays 1 and the second
    // integer keeps its 5.
    EXPECT_EQ(PropertyStream::ScanInts("-3,", ints, 2), 1);
    EXPECT_EQ(ints[0], -3);
    EXPECT_EQ(ints[1], 5);
}

TEST(PropertyStreamConversions, TextThatIsNotUtf8IsReadAsWindows1252)
{
    struct Case
    {
        const char* stored;
        const char* read;
    };
    // One invalid sequence makes the whole text count as Windows-1252, and then each byte becomes
    // a character of its own. Byte 0x80 is the euro sign, E2 82 AC in UTF-8. 0x81 has no character
    // in that code page and becomes U+0081. A lone C3 starts a UTF-8 sequence that never ends, so
    // it is read as the single character U+00C3.
    const Case cases[] = {
        {"Caf\xE9", "Caf\xC3\xA9"},
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"\x80 5", "\xE2\x82\xAC 5"},
        {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
        {"\x81", "\xC2\x81"},
        {"\xC3", "\xC3\x83"},
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"}, // an encoded surrogate is not UTF-8
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        ReadSource in(std::string("S=") + c.stored + "\nT=" + c.stored + "\n", false);
        std::string s;
        std::string t;
        EXPECT_TRUE(in->ReadString("S", s));
        EXPECT_TRUE(in->ReadText("T", t));
        EXPECT_EQ(s, c.read) << c.stored;
        EXPECT_EQ(t, c.read) << c.stored;
    }
}

// ------------------------------------------------------------- locale

TEST(PropertyStreamLocale, NumbersAreTheSameUnderACommaDecimalLocale)
{
    const std::string name = CommaLocale();
    if (name.empty())
        GTEST_SKIP() << "no comma-decimal locale could be made";
    ASSERT_NE(std::setlocale(LC_ALL, name.c_str()), nullptr);
    // Proves that the C library now prints a decimal comma; otherwise the test could pass without
    // having tried anything.
    char probe[16];
    std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the locale is not in effect";

    WrittenText out;
    out.props.WriteFloat("F", 1.5f);
    out.props.WriteVector("V", Vec3(0.25f, -1.0f, 1234.5f));
    out.props.WriteInt("I", -1234567);
    const std::string text = out.Text();
    // Reading has to happen while the comma locale is still set, since it could go wrong there
    // just as writing could. The results are only collected here and are compared later.
    ReadSource in(text, false);
    float f = 0;
    Vec3 v;
    int32_t i = 0;
    in->ReadFloat("F", f, 0);
    in->ReadVector("V", v, Vec3());
    in->ReadInt("I", i, 0);
    // Back to the "C" locale before the results are checked, so that the tests that follow run
    // under the usual one.
    std::setlocale(LC_ALL, "C");
    std::setlocale(LC_NUMERIC, "C");

    EXPECT_EQ(text, "F=1.500000\nV=0.250000,-1.000000,1234.500000\nI=-1234567\n");
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(v, Vec3(0.25f, -1.0f, 1234.5f));
    EXPECT_EQ(i, -1234567);
}

// ------------------------------------------------------------- handles

TEST(PropertyStreamRemap, MapsSavedHandlesToTheObjectsLoadedForThem)
{
    MemoryDataStream memory;
    PropertyStream props(&memory);
    // The two integers only lend their addresses. The pointers are compared and never used as real
    // controls in this test.
    int first = 0;
    int second = 0;
    Control* const a = reinterpret_cast<Control*>(&first);
    Control* const b = reinterpret_cast<Control*>(&second);
    // With no entry added yet, a lookup gives null.
    EXPECT_EQ(props.RemapHandle(ObjectHandle(3, 17)), nullptr);
    props.AddRemap(ObjectHandle(3, 17), a);
    props.AddRemap(ObjectHandle(3, 18), b);
    // Two saved handles may lead to the same object, and a handle with -1 in it is a key like the
    // others.
    props.AddRemap(ObjectHandle(-1, 0), b);
    EXPECT_EQ(props.RemapHandle(ObjectHandle(3, 17)), a);
    EXPECT_EQ(props.RemapHandle(ObjectHandle(3, 18)), b);
    EXPECT_EQ(props.RemapHandle(ObjectHandle(-1, 0)), b);
    // Both parts of a handle have to match: this one differs from a stored handle in the first
    // part, the next one in the second.
    EXPECT_EQ(props.RemapHandle(ObjectHandle(4, 17)), nullptr);
    EXPECT_EQ(props.RemapHandle(ObjectHandle(3, 0xFFFFFFFFu)), nullptr);
}

// ------------------------------------------------------------- fuzz seeds

namespace {

// The seeds of the property text fuzz target, each written by our writer: a landscape-like file
// with its blocks and object records, and every kind of value at its edges.
std::vector<std::pair<std::string, std::function<void(PropertyStream&)>>> FuzzSeeds()
{
    // The function that uses this matrix runs after FuzzSeeds has returned, so it captures a copy
    // and not a reference.
    Matrix turned;
    turned._11 = 0.0f;
    turned._12 = 1.0f;
    turned._21 = -1.0f;
    turned._22 = 0.0f;
    turned._41 = 120.5f;
    turned._43 = -33.25f;
    return {
        {"landscape.txt",
         [turned](PropertyStream& out) {
             out.WriteFileVersion(202);
             out.WriteValue("[Settings]", "");
             out.WriteFloat("TimeOfDay", 17.5f);
             out.WriteInt("ShadowQuality", 2);
             out.WriteVector("SunDirection", Vec3(0.3f, -0.9f, 0.1f));
             out.WriteText("Notes", "Front garden\nwith the old oak");
             out.WriteValue("[SceneObjects]", "");
             // Two records with the same keys in the same order: a fence with index 4 that is
             // locked, and a plant with index 5 that is not. A reader has to tell them apart by
             // position, as the keys repeat.
             for (int i = 0; i < 2; ++i) {
                 out.WriteString("[Class]", i == 0 ? "Fence" : "Plant");
                 out.WriteInt("Index", 4 + i);
                 out.WriteUInt("Magic", 0xDEADBEEFu + static_cast<uint32_t>(i));
                 out.WriteString("Name", i == 0 ? "Cl\xC3\xB4ture 1" : "Oak");
                 out.WriteMatrix("Transform", turned);
                 out.WriteBool("Locked", i == 0);
             }
             out.WriteInt("FilterCount", 0);
             out.WriteValue("[DefaultProps]", "");
             out.WriteValue("[ViewSettings 0]", "");
             out.WriteValue("[PriceList]", "");
             out.WriteString("PriceList", std::string(600, 'p'));
         }},
        {"values.txt",
         [](PropertyStream& out) {
             out.WriteBool("On", true);
             out.WriteInt("Smallest", INT32_MIN);
             out.WriteUInt("Largest", 0xFFFFFFFFu);
             out.WriteFloat("Huge", 3.0e38f);
             out.WriteFloat("Tiny", -1.0e-7f);
             out.WriteVector("Down", Vec3(0, -1, 0));
             out.WriteMatrix("Identity", Matrix());
             // Twenty bytes over the limit of the writer, so the seed holds a string that has been
             // cut.
             out.WriteString("Long", std::string(PropertyStream::kMaxWrittenString + 20, 'x'));
             // The empty line inside the text becomes two backspaces in a row. It does not turn
             // into an empty line of the file, at which SeekKey would stop.
             out.WriteText("Lines", "one\ntwo\n\nfour");
             out.WriteValue("Point", "12,-7");
             out.WriteValue("Pair", "0.5,0.25");
         }},
        // Older files were written in Windows-1252; the writer stores whatever bytes it is given.
        {"windows1252.txt",
         [](PropertyStream& out) {
             out.WriteFileVersion(150);
             out.WriteValue("Name", "Caf\xE9 \x80 garden");
             out.WriteValue("Empty", "");
         }},
    };
}

TEST(PropertyStreamFuzzSeeds, SeedsAreWhatOurWriterWrites)
{
    const std::filesystem::path corpus =
        std::filesystem::path(BRELLOW_SOURCE_DIR) / "fuzz" / "corpus" / "property_text";
    // BRELLOW_WRITE_FUZZ_SEEDS=1 writes them anew after a reviewed change of the writer.
    const bool rewrite = std::getenv("BRELLOW_WRITE_FUZZ_SEEDS") != nullptr;
    for (const auto& [name, write] : FuzzSeeds()) {
        SCOPED_TRACE(name);
        WrittenText written;
        write(written.props);
        const std::string text = written.Text();
        // A rewrite goes on to the comparison below, which then reads back the file just written.
        if (rewrite) {
            std::filesystem::create_directories(corpus);
            std::FILE* file = std::fopen((corpus / name).c_str(), "wb");
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
            EXPECT_EQ(std::fclose(file), 0);
        }
        std::FILE* file = std::fopen((corpus / name).c_str(), "rb");
        ASSERT_NE(file, nullptr) << "missing seed";
        // One byte more than expected, so a stored file that is longer than the text does not pass
        // as equal.
        std::string stored(text.size() + 1, '\0');
        // Shrinks the buffer to the bytes really read, so a shorter file shows as a difference
        // too.
        stored.resize(std::fread(stored.data(), 1, stored.size(), file));
        std::fclose(file);
        EXPECT_EQ(stored, text);
    }
    // The landscape seed reads back as written.
    WrittenText written;
    // Index 0 is the landscape seed, so it has to stay first in the list.
    FuzzSeeds()[0].second(written.props);
    // The same stream is now used for reading. After this the position no longer marks the length
    // of the text, so Text() cannot be used any more.
    written.memory.Seek(0);
    PropertyStream& in = written.props;
    EXPECT_EQ(in.ReadFileVersion(), 202u);
    // Skips the settings in front. The second seek then stops at the first object record, the
    // fence.
    ASSERT_TRUE(in.SeekKey("[SceneObjects]"));
    ASSERT_TRUE(in.SeekKey("[Class]"));
    std::string className;
    EXPECT_TRUE(in.ReadString("[Class]", className));
    EXPECT_EQ(className, "Fence");
    uint32_t magic = 0;
    int32_t index = 0;
    // "Index" and "Magic" follow the class line in this order in the seed, so no further seek is
    // needed.
    EXPECT_TRUE(in.ReadInt("Index", index, -1));
    EXPECT_TRUE(in.ReadUInt("Magic", magic, 0));
    EXPECT_EQ(magic, 0xDEADBEEFu);
}

} // namespace
