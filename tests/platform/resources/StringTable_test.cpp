/*
 * Pins selected program texts and the rules of the file format they come from. The first tests
 * compare LoadString with literals, the next one compares the embedded table with the strings file
 * in the source tree, and the last ones give small handwritten files to StringTable::Parse. Its
 * optional second argument collects the problems, while the usable lines still reach the table.
 */
#include "platform/resources/StringTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// One expected text. A deliberate rewording in the strings file has to be repeated in the table
// below when its id is listed there.
struct Entry
{
    int id;
    const char* text;
};

// Texts whose exact form matters: formats, multi-line command strings, inner quotes,
// trailing blanks, the texts reworded for this platform and ids of our own.
const Entry kProgramTexts[] = {
    {1100, "Error opening %s"},
    {1103, "Error"},
    {1140, "Page "},
    {1703, "None, Flat Top, Ball Top, Pyramid "},
    {1200, "Region\nAdd a Region\nLeft-click to draw Region outline. Right-click when done. "
           "BACKSPACE to undo last point."},
    {1300, "Move (T key)\nSelect and Move objects and/or edit their properties\nLeft-click to select "
           "an object and drag to Move. Hold SHIFT to select multiple."},
    {1618, "Edit %s"},
    {1619, "Add %s"},
    {1620, "Object"},
    {1764, "Font"},
    {2014, "Your new %s is ready to be imported!\n\n\n\nTo import your %s, click Finish."},
    {3212, "Force an unhandled exception to test problem reporting"},
    {3519, "Your video card reported an error. This usually indicates the card does not support the "
           "minimum OpenGL 3.3 features required for 3D graphics. Please consider upgrading to a newer, "
           "3D-capable video card."},
    {3537, "To edit your background picture settings, click \"Background picture settings\" from the "
           "Settings menu."},
    {3600, "Calculating shadows & lighting..."},
    {57344, "Brellow Tavik"},
    {57345, "Ready"},
    {6011, "Closed"},
    {6028, "# segments"},
    {6500, "Landscape files"},
};

TEST(StringTableTest, ProgramTextsAreExact)
{
    for (const Entry& e : kProgramTexts) {
        SCOPED_TRACE(e.id);
        EXPECT_EQ(LoadString(e.id), e.text);
        // Tells a real entry from an unknown id, which LoadString would answer with an empty text.
        EXPECT_TRUE(StringTable::Program().Has(e.id));
    }
}

TEST(StringTableTest, IdsWithoutStringGiveEmptyText)
{
    // 1405 and 57665 have menu texts only; 1127 is never used; the others are outside any range.
    for (int id : {0, 1, 1127, 1405, 3165, 57665, 65535, -1, 1000000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(LoadString(id), "");
        // LoadString answers an empty text both for an unknown id and for an entry without text.
        // Find tells them apart: a null pointer means there is no entry.
        EXPECT_EQ(StringTable::Program().Find(id), nullptr);
    }
}

// The support message names the page it is given (the build's), and its form without a page names none: no
// placeholder address is built in.
TEST(StringTableTest, TheSupportMessagesNameOnlyTheGivenPage)
{
    // The %s comes back unfilled: LoadString does not format, so the caller has to supply the
    // page.
    EXPECT_EQ(LoadString(3520), "For technical support, please visit:\n\n%s");
    for (int id : {3520, 6523}) {
        const std::string text = LoadString(id);
        EXPECT_EQ(text.find('@'), std::string::npos) << text;
        EXPECT_EQ(text.find("://"), std::string::npos) << text;
        EXPECT_EQ(text.find("example"), std::string::npos) << text;
    }
}

TEST(StringTableTest, EmbeddedTableMatchesTheSourceFileWithoutProblems)
{
    // The macro must be a string literal, since the compiler joins it with the rest of the path.
    // Binary mode hands the line ends to Parse unchanged.
    std::ifstream in(BRELLOW_SOURCE_DIR "/resources/brellow/strings.txt", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::vector<std::string> problems;
    StringTable fromSource = StringTable::Parse(buffer.str(), &problems);
    // Comparing the whole list instead of its size makes a failure print the problem texts.
    EXPECT_EQ(problems, std::vector<std::string>());
    // Every id of the source file is in the program with the same text, so a stale embedded copy shows up here.
    ASSERT_EQ(fromSource.Ids(), StringTable::Program().Ids());
    for (int id : fromSource.Ids())
        EXPECT_EQ(fromSource.Get(id), StringTable::Program().Get(id)) << id;
    // Two tables that were both empty or cut short would also be equal, so a lower bound on the
    // count guards the comparison above.
    EXPECT_GT(fromSource.Count(), 480u);
}

TEST(StringTableTest, EscapesAndLineEnds)
{
    // The doubled backslashes are C++ spelling: the file holds a backslash followed by n, which
    // Parse turns into a line break, whereas the single \n ends a line of the file.
    const char* file = "# comment\r\n"
                       "\n"
                       "10\tone\\ntwo\\tthree\r\n"
                       "11\tback\\\\slash \\q kept\n"
                       "12\ttrailing  \n"
                       "13\t\n"
                       "14\tends with backslash\\";
    std::vector<std::string> problems;
    StringTable t = StringTable::Parse(file, &problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(t.Get(10), "one\ntwo\tthree");
    // A doubled backslash becomes one, and an unknown escape such as \q keeps both of its
    // characters.
    EXPECT_EQ(t.Get(11), "back\\slash \\q kept");
    EXPECT_EQ(t.Get(12), "trailing  ");
    // A tab with nothing after it makes an entry with empty text, not a malformed line, so Has is
    // true although Get gives an empty text.
    EXPECT_TRUE(t.Has(13));
    EXPECT_EQ(t.Get(13), "");
    // The backslash is the last character of the file, with nothing left to escape, so it stays as
    // it is.
    EXPECT_EQ(t.Get(14), "ends with backslash\\");
    EXPECT_EQ(t.Count(), 5u);
}

TEST(StringTableTest, MalformedLinesAreSkippedAndReported)
{
    const char* file = "no tab here\n"
                       "x1\tbad id\n"
                       "12a\tbad id\n"
                       "-5\tnegative\n"
                       "70000\ttoo large\n"
                       " 7\tleading blank\n"
                       "7\tfirst\n"
                       "7\tsecond\n"
                       "8\tgood";
    std::vector<std::string> problems;
    StringTable t = StringTable::Parse(file, &problems);
    // The first six lines are refused for a missing tab or an unusable id, including the one with
    // a blank before its 7. The second line with id 7 is the seventh problem, because a duplicate
    // is reported too.
    EXPECT_EQ(problems.size(), 7u);
    EXPECT_EQ(t.Ids(), (std::vector<int>{7, 8}));
    // The first line with an id wins; a later duplicate does not replace its text.
    EXPECT_EQ(t.Get(7), "first");
    EXPECT_EQ(t.Get(8), "good");
    EXPECT_EQ(StringTable::Parse("").Count(), 0u);
}

} // namespace
