/*
 * Checks how a numbered text resource is cut into lines and how a panel title is made from two
 * resource numbers. The expected strings are the program's own texts, so rewording one of those
 * resources means changing it here too. Only the TextLine table works on literals alone.
 */
#include "core/text/StringResource.h"

#include <gtest/gtest.h>

TEST(StringResource, LinesOfACommandText)
{
    EXPECT_EQ(StringResourceFirstLine(1200), "Region");
    EXPECT_EQ(StringResourceSecondLine(1200), "Add a Region");
    EXPECT_EQ(StringResourceThirdLine(1200),
              "Left-click to draw Region outline. Right-click when done. BACKSPACE to undo last point.");
    // Fewer lines: the last line there is, or the whole text.
    EXPECT_EQ(StringResourceThirdLine(1352), "Liveview Walkthrough");
    EXPECT_EQ(StringResourceSecondLine(1620), "Object");
    EXPECT_EQ(StringResourceThirdLine(1620), "Object");
    EXPECT_EQ(StringResourceFirstLine(1620), "Object");
}

TEST(StringResource, TextLineTable)
{
    const struct
    {
        const char* text;
        int line;
        const char* expected;
    } cases[] = {
        {"a\nb\nc\nd", 0, "a"}, {"a\nb\nc\nd", 1, "b"}, {"a\nb\nc\nd", 2, "c"}, {"a\nb", 2, "b"},
        {"abc", 1, "abc"},      {"abc\n", 1, ""},       {"\nx", 0, ""},         {"", 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextLine(c.text, c.line), c.expected) << c.text << " / " << c.line;
}

TEST(StringResource, PanelTitle)
{
    EXPECT_EQ(PanelTitle(1619, 1620), "Add Object");
    EXPECT_EQ(PanelTitle(1618, 1620), "Edit Object");
}
