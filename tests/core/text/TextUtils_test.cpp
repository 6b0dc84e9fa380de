/*
 * Pins down the small text helpers: comparing and searching without regard to case, skipping
 * blanks, removing quotes, bounded copying, and three ways of cutting a text into a list. The
 * splitters differ in what they do with an empty text, with surrounding blanks and with entries
 * already in the list, and their tables hold those differences side by side. StringList is checked
 * last, as a list searched with the same disregard for case.
 */
#include "core/text/StringList.h"
#include "core/text/TextUtils.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

TEST(TextUtils, CompareNoCaseOrdersLikeLowerCase)
{
    EXPECT_EQ(CompareNoCase("Data\\Shader", "data\\shader"), 0);
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
    EXPECT_GT(CompareNoCase("abc", "AB"), 0);
    EXPECT_LT(CompareNoCase("", "a"), 0);
    // Letters fold to lower case, so "_" (0x5F) sorts before letters.
    EXPECT_LT(CompareNoCase("A_", "Aa"), 0);
    // Bytes above 0x7F compare unsigned and are not folded.
    EXPECT_GT(CompareNoCase("\xc3\xa9", "z"), 0);
    // The two texts are an accented letter in upper and lower case, as UTF-8. They differ in the
    // second byte, 0x89 against 0xA9, and so count as different.
    EXPECT_NE(CompareNoCase("\xc3\x89", "\xc3\xa9"), 0);
}

TEST(TextUtils, SkipBlanks)
{
    EXPECT_EQ(SkipBlanks(nullptr), nullptr);
    EXPECT_EQ(SkipBlanksAndTabs(nullptr), nullptr);
    // SkipBlanks passes over spaces only and stops at the tab; SkipBlanksAndTabs takes both in any
    // mixture.
    EXPECT_STREQ(SkipBlanks("  \tx"), "\tx");
    EXPECT_STREQ(SkipBlanksAndTabs(" \t \tx y"), "x y");
    EXPECT_STREQ(SkipBlanks(""), "");
}

TEST(TextUtils, FindNoCase)
{
    const char* text = "data\\Picture\\Imported\\rose.JPG";
    // "data" (4), a backslash and "Picture" (7) make 12 characters before the match. The result
    // points into the searched text, so it lives no longer than that text.
    EXPECT_EQ(FindNoCase(text, "\\imported\\"), text + 12);
    EXPECT_EQ(FindNoCase(text, ".jpg"), text + 26);
    EXPECT_EQ(FindNoCase(text, "tree"), nullptr);
    EXPECT_EQ(FindNoCase("", "a"), nullptr);
    EXPECT_EQ(FindNoCase(static_cast<const char*>(nullptr), "a"), nullptr);
    // The two overloads report a miss differently: null for C strings, npos for string views.
    EXPECT_EQ(FindNoCase(std::string_view("abcABC"), std::string_view("CA")), 2u);
    EXPECT_EQ(FindNoCase(std::string_view("ab"), std::string_view("abc")), std::string_view::npos);
}

TEST(TextUtils, RemoveQuotesInPlace)
{
    // Every quote goes, paired or not, and the rest closes up. The text is changed in place, so it
    // has to be a writable array and not a literal.
    char text[] = "\"Rose\"\t\"a, b\"\t\"\"";
    RemoveQuotes(text);
    EXPECT_STREQ(text, "Rose\ta, b\t");
    std::string same = "\"x\"y\"";
    RemoveQuotes(same);
    EXPECT_EQ(same, "xy");
}

TEST(TextUtils, CopyStringLimitedAlwaysTerminates)
{
    char buffer[6];
    // Filled with a non-zero byte so that a missing terminator would show; fresh memory might hold
    // a zero by chance. The size counts the terminator, which leaves 5 characters of "abcdefgh" in
    // 6 bytes.
    std::memset(buffer, 'z', sizeof buffer);
    CopyStringLimited(buffer, "abcdefgh", sizeof buffer);
    EXPECT_STREQ(buffer, "abcde");
    CopyStringLimited(buffer, "ab", sizeof buffer);
    EXPECT_STREQ(buffer, "ab");
    CopyStringLimited(buffer, "xyz", 1);
    EXPECT_STREQ(buffer, "");
    buffer[0] = 'q';
    CopyStringLimited(buffer, "xyz", 0); // nothing may be written
    EXPECT_EQ(buffer[0], 'q');
}

TEST(TextUtils, SplitStringGivesThePartsBetweenTheSeparators)
{
    const struct
    {
        const char* text;
        char separator;
        std::vector<std::string> parts;
    } cases[] = {
        {"", ',', {}},
        {"one", ',', {"one"}},
        {"a,b,c", ',', {"a", "b", "c"}},
        {"a,,b", ',', {"a", "", "b"}},
        {",a,", ',', {"", "a", ""}},
        {",", ',', {"", ""}},
        {" a , b ", ',', {" a ", " b "}},
        {"Trees\tOak\t\t$12.50", '\t', {"Trees", "Oak", "", "$12.50"}},
        {"1,2,3", ';', {"1,2,3"}},
    };
    for (const auto& c : cases) {
        // SplitString replaces the list. The leftovers must vanish even for an empty text, which
        // gives no parts at all.
        std::vector<std::string> parts{"left", "over"};
        SplitString(c.text, parts, c.separator);
        EXPECT_EQ(parts, c.parts) << "'" << c.text << "'";
    }
}

TEST(TextUtils, SplitFieldsAppendsTrimmedFields)
{
    // Unlike SplitString, an empty or blank text gives one empty field. Cutting comes before
    // trimming: with a tab as separator, the leading tab still yields an empty first field,
    // although tabs are also trimmed from the ends of fields.
    const struct
    {
        const char* text;
        char separator;
        std::vector<std::string> fields;
    } cases[] = {
        {" a , b,,c", ',', {"a", "b", "", "c"}},
        {"", ',', {""}},
        {"   ", ',', {""}},
        {"one", ',', {"one"}},
        {",", ',', {"", ""}},
        {"a,", ',', {"a", ""}},
        {"\t x\r\n\v\f\ty ", '\t', {"", "x", "y"}},
        {"Trees\tOak\t\t$12.50\r", '\t', {"Trees", "Oak", "", "$12.50"}},
        {"in  side ,  spaces", ',', {"in  side", "spaces"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> fields;
        SplitFields(c.text, fields, c.separator);
        EXPECT_EQ(fields, c.fields) << "'" << c.text << "'";
    }
}

TEST(TextUtils, SplitFieldsAppendsAndTrimsWhatTheListHeld)
{
    // Trimming runs over the whole list and not just the new fields, so entries the caller put in
    // earlier lose their outer blanks too.
    std::vector<std::string> fields{"  kept  ", "\tfirst"};
    SplitFields("x ,y", fields, ',');
    EXPECT_EQ(fields, (std::vector<std::string>{"kept", "first", "x", "y"}));
}

TEST(TextUtils, SplitLinesAppendsLinesWithoutTheirLineFeeds)
{
    // A line feed ends a line instead of separating two, so "a\nb\n" is two lines and not three. A
    // last line without one still counts, and a carriage return stays in its line.
    const struct
    {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},     {"a\nb\n", {"a", "b"}}, {"a\n\nb", {"a", "", "b"}}, {"a\r\nb", {"a\r", "b"}},
        {"\n", {""}}, {"\n\n", {"", ""}},     {"last", {"last"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines{"before"};
        // The return value counts the lines added by this call, not the size of the list, which
        // already held one entry.
        const int count = SplitLines(c.text, lines);
        EXPECT_EQ(count, static_cast<int>(c.lines.size())) << "'" << c.text << "'";
        std::vector<std::string> expected{"before"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(lines, expected) << "'" << c.text << "'";
    }
}

TEST(StringList, SearchesIgnoreCase)
{
    // Add returns the new index and keeps entries that differ only in case. IndexOf needs the
    // whole entry, FindContaining any part of it, and both give the first match, hence 1 and not 2
    // for the water gardens.
    StringList list;
    EXPECT_EQ(list.Add("Annuals"), 0);
    EXPECT_EQ(list.Add("Water Garden"), 1);
    EXPECT_EQ(list.Add("water garden"), 2);
    EXPECT_EQ(list.IndexOf("WATER GARDEN"), 1);
    EXPECT_EQ(list.IndexOf("Water"), -1);
    EXPECT_EQ(list.FindContaining("GARD"), 1);
    EXPECT_EQ(list.FindContaining("nual"), 0);
    EXPECT_EQ(list.FindContaining("Trees"), -1);
    EXPECT_EQ(StringList().IndexOf(""), -1);
}
