// Property lists: finding and reading values, and the "Count" and "ID%d" text they load and save, whatever the
// user's locale and whatever a damaged file says.

#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/properties/PropList.h"
#include "core/DataTestSupport.h"
#include "support/CommaLocale.h"
#include "tests/app/document/MemoryText.h"

namespace {

// Builds one record for each way a value can look in the saved text: a plain title, a float, a
// list choice, a multi-line text, an empty value and a "(NOSEL)" one. Several tests depend on its
// shape: the count of 6, the saved lines ID1 to ID6, and the float standing at index 1.
PropList Sample()
{
    PropList list;
    list.Add(Prop(1, "Add Thing", Prop::kTypeTitle, "", ""));
    list.Add(Prop::FloatNumber(2, 1, 12.5f, 1, 0.0f, 100.0f, "Height"));
    // Only the number 2 is the value and reaches the saved text, as "ID3=2"; the option names stay
    // in params.
    list.Add(Prop::IntWithParams(3, 2, "One,Two,Three", Prop::kTypeList));
    list.Add(Prop(4, "line one\nline two\n", Prop::kTypeMultiLine, "", ""));
    list.Add(Prop(5, "", Prop::kTypeString, "", ""));
    list.Add(Prop(6, "(NOSEL)", Prop::kTypeNumber, "", ""));
    return list;
}

// Gives just the values in list order, so a comparison through it shows order and content but not
// ids or types.
std::vector<std::string> Values(const PropList& list)
{
    std::vector<std::string> values;
    for (const Prop& prop : list)
        values.push_back(prop.value);
    return values;
}

TEST(PropList, AddAppendAndFind)
{
    PropList list;
    EXPECT_EQ(list.Add(Prop(10, "a", Prop::kTypeString, "", "")), 0);
    const Prop table[] = {Prop(11, "b", Prop::kTypeString, "", ""), Prop(10, "c", Prop::kTypeString, "", "")};
    // Both records go in even though id 10 is already present, since ids need not be unique. The
    // two calls after this one add nothing: the count stays at 3 for a length of 0 and for a null
    // table with a length of 3.
    list.Append(table, 2);
    list.Append(table, 0);
    list.Append(nullptr, 3);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.Find(10), 0) << "the first record with the id";
    EXPECT_EQ(list.Find(11), 1);
    EXPECT_EQ(list.Find(12), -1);
    // The result is the index of the changed record, or -1. Only the first record of id 10
    // changes, so "c" keeps its value below.
    EXPECT_EQ(list.SetString(10, "z"), 0);
    EXPECT_EQ(list.SetString(12, "z"), -1);
    EXPECT_EQ(Values(list), (std::vector<std::string>{"z", "b", "c"}));
}

TEST(PropList, RowsAreLeftOutOrGivenAnotherFormInPlace)
{
    PropList list;
    // The id comes from the letter: 'a' gives 10, 'b' 11 and 'd' 13, while 'c' is forced to 1 so
    // that it shares its id with the record added after the loop.
    for (const char* value : {"a", "b", "c", "d"})
        list.Add(Prop(value[0] == 'c' ? 1 : value[0] - 'a' + 10, value, Prop::kTypeString, "", ""));
    list.Add(Prop(1, "c2", Prop::kTypeString, "", ""));
    // Ids 10, 11, 1, 13, 1: every record of an id goes, and the others keep their order.
    list.RemoveIds({11, 99});
    EXPECT_EQ(Values(list), (std::vector<std::string>{"a", "c", "d", "c2"}));
    // Each record of the id gives way to the records, in their order, where it stood.
    list.ReplaceId(1, {Prop(1, "x", Prop::kTypeModel, "", ""), Prop(2, "y", Prop::kTypeTexture, "", "")});
    // Two records of id 1 each become two, so the list grows from 4 to 6. The inserted "x" has id
    // 1 itself and must not be replaced again.
    EXPECT_EQ(Values(list), (std::vector<std::string>{"a", "x", "y", "d", "x", "y"}));
    EXPECT_EQ(list[1].type, Prop::kTypeModel);
    list.ReplaceId(42, {Prop(42, "z", Prop::kTypeString, "", "")});
    list.RemoveIds({});
    EXPECT_EQ(list.GetCount(), 6) << "no record of the id: nothing changes";
    // These four ids cover all six records: "a" is 10, both "x" are 1, both "y" are 2 and "d" is
    // 13.
    list.RemoveIds({1, 2, 10, 13});
    EXPECT_TRUE(list.IsEmpty());
}

TEST(PropList, GettersReadTheValueOrTheDefault)
{
    PropList list;
    list.Add(Prop(1, "3", Prop::kTypeNumber, "", ""));
    list.Add(Prop(2, "-1", Prop::kTypeCheck, "", ""));
    list.Add(Prop(3, "2.75", Prop::kTypeNumber, "", ""));
    list.Add(Prop(4, "", Prop::kTypeNumber, "", ""));
    list.Add(Prop(5, "(NOSEL)", Prop::kTypeNumber, "", ""));
    list.Add(Prop(6, "text", Prop::kTypeString, "", ""));
    list.Add(Prop(7, "4294967295", Prop::kTypeColor, "", ""));

    bool found = false;
    EXPECT_TRUE(list.GetBool(1, false, &found));
    EXPECT_TRUE(found);
    // The value "-1" reads as false although it is not zero, so a check is not a plain non-zero
    // test.
    EXPECT_FALSE(list.GetBool(2, true));
    // The flag was true from the call above, so this also shows that a missing id sets it to false
    // and does not just leave it alone.
    EXPECT_TRUE(list.GetBool(99, true, &found));
    EXPECT_FALSE(found);
    EXPECT_EQ(list.GetInt(1, 0), 3);
    // The text "2.75" is cut to 2, not rounded to 3.
    EXPECT_EQ(list.GetInt(3, 0), 2);
    EXPECT_EQ(list.GetInt(7, 0), -1) << "a colour word keeps its bits";
    EXPECT_EQ(list.GetFloat(3, 0.0f), 2.75f);
    EXPECT_EQ(list.GetFloat(99, 8.5f, &found), 8.5f);
    EXPECT_FALSE(found);
    // An empty value and "(NOSEL)" still count as found and read as zero. The default is for a
    // missing id alone, so the 7 passed in must not come back.
    for (int32_t id : {4, 5}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(list.GetInt(id, 7, &found), 0);
        EXPECT_TRUE(found);
        EXPECT_EQ(list.GetFloat(id, 7.0f), 0.0f);
        EXPECT_FALSE(list.GetBool(id, true));
    }
    EXPECT_EQ(list.GetString(6, "none", &found), "text");
    EXPECT_TRUE(found);
    EXPECT_EQ(list.GetString(5, "none"), "(NOSEL)");
    EXPECT_EQ(list.GetString(99, "none", &found), "none");
    EXPECT_FALSE(found);
}

TEST(PropList, SaveWritesCountAndEveryValueInListOrder)
{
    MemoryText text;
    ASSERT_TRUE(Sample().Save(text.out));
    // Ids, types, labels and params get no lines of their own. The line breaks inside record 4 are
    // written as \x08, because a real one would end the "ID4" line early.
    EXPECT_EQ(text.Rewind(), "Count=6\n"
                             "ID1=Add Thing\n"
                             "ID2=12.500000\n"
                             "ID3=2\n"
                             "ID4=line one\x08line two\x08\n"
                             "ID5=\n"
                             "ID6=(NOSEL)\n");
}

TEST(PropList, SaveThenLoadRestoresEveryValue)
{
    const PropList saved = Sample();
    MemoryText text;
    ASSERT_TRUE(saved.Save(text.out));
    text.Rewind();
    PropList loaded = Sample();
    // Spoiling the values first proves that Load writes each one, the empty value of id 5
    // included.
    for (Prop& prop : loaded)
        prop.value = "changed";
    ASSERT_TRUE(loaded.Load(text.in));
    EXPECT_EQ(loaded, saved);
    EXPECT_EQ(text.reading.Tell(), text.reading.GetSize()) << "every line was read";
}

TEST(PropList, AMissingIdKeyLeavesThatValueEmpty)
{
    MemoryText text;
    // The count is judged against the three records in the list, not against the two ID lines that
    // follow it. When "ID2" is looked for and "ID3" is met, that line must stay unread for the
    // third record.
    text.Read("Count=3\nID1=a\nID3=c\n");
    PropList list;
    for (int id = 1; id <= 3; ++id)
        list.Add(Prop(id, "old", Prop::kTypeString, "", ""));
    ASSERT_TRUE(list.Load(text.in));
    EXPECT_EQ(Values(list), (std::vector<std::string>{"a", "", "c"}));
}

TEST(PropList, ATitleReadsUnderItsOwnIdOrUnderIdOneAsEarlierBuildsWroteIt)
{
    const struct
    {
        uint32_t firstType;
        const char* text;
        std::vector<std::string> values;
    } cases[] = {
        {Prop::kTypeTitle, "Count=3\nID2=Add Thing\nID3=Options\nID4=55\n", {"Add Thing", "Options", "55"}},
        {Prop::kTypeTitle, "Count=3\nID1=Add Thing\nID3=Options\nID4=55\n", {"Add Thing", "Options", "55"}},
        // Neither key: the title is empty and the rows after it still read.
        {Prop::kTypeTitle, "Count=3\nID3=Options\nID4=55\n", {"", "Options", "55"}},
        // Only a title reads under id 1.
        {Prop::kTypeSection, "Count=3\nID1=Add Thing\n", {"", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MemoryText text;
        text.Read(c.text);
        PropList list;
        // The first record has id 2, so an "ID1" line can reach it only through the title rule.
        list.Add(Prop(2, "old", c.firstType, "", ""));
        list.Add(Prop(3, "old", Prop::kTypeSection, "", ""));
        list.Add(Prop::FloatNumber(4, 0, 100.0f, 0, 0.0f, 100.0f, "Amount"));
        ASSERT_TRUE(list.Load(text.in));
        EXPECT_EQ(Values(list), c.values);
    }
}

TEST(PropList, AWrongCountIsIgnoredAndChangesNothing)
{
    // The list has six records, so 5 and 7 miss by one. The other rows try a negative number, both
    // ends of the 32-bit range, a number too long for it, no count line at all and a count that is
    // no number.
    const char* const counts[] = {"Count=5\n",
                                  "Count=7\n",
                                  "Count=-1\n",
                                  "Count=2147483647\n",
                                  "Count=-2147483648\n",
                                  "Count=99999999999999999999\n",
                                  "",
                                  "Count=x\n"};
    for (const char* count : counts) {
        SCOPED_TRACE(count);
        LogCapture log;
        MemoryText text;
        text.Read(std::string(count) + "ID1=a\nID2=b\nID3=c\nID4=d\nID5=e\nID6=f\n");
        PropList list = Sample();
        EXPECT_FALSE(list.Load(text.in));
        // The text holds ID1 to ID6, so this would fail if values were touched before the count
        // was checked.
        EXPECT_EQ(list, Sample());
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Ignoring invalid property"}));
    }
}

TEST(PropList, NumbersAreTheSameUnderACommaDecimalLocale)
{
    const std::string name = CommaLocale();
    if (name.empty())
        GTEST_SKIP() << "no comma-decimal locale could be made";
    // The returned text is copied into a string because a later setlocale call may overwrite it.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, name.c_str()), nullptr);
    // Shows that the C library really writes a comma now; without this the test could pass under a
    // point locale and prove nothing.
    char probe[16];
    std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the locale is not in effect";

    // The list is built after the switch because FloatNumber writes its texts on construction.
    const PropList saved = Sample();
    EXPECT_EQ(saved[1].value, "12.500000");
    EXPECT_EQ(saved[1].params, "1,1,0.000000,100.000000,0.000000,100.000000,Height");
    MemoryText text;
    saved.Save(text.out);
    const std::string written = text.Rewind();
    PropList loaded = Sample();
    loaded.Load(text.in);
    const float height = loaded.GetFloat(2, 0.0f);
    int32_t unit = 0, decimals = 0;
    float min = 0, max = 0, sliderMin = 0, sliderMax = 0;
    std::string label;
    const int read = loaded[1].ParseFloatParams(unit, decimals, min, max, sliderMin, sliderMax, label);
    // The results are held in locals so that the old locale is back before the last checks. No
    // ASSERT may stand between the switch and this line: it would leave the test at once and pass
    // the comma locale on to later tests.
    std::setlocale(LC_ALL, previous.c_str());

    EXPECT_NE(written.find("ID2=12.500000\n"), std::string::npos);
    EXPECT_EQ(height, 12.5f);
    // A reader that followed the locale would stop at the point in "0.000000" and not reach all
    // seven fields.
    EXPECT_EQ(read, 7);
    EXPECT_EQ(max, 100.0f);
    EXPECT_EQ(label, "Height");
}

} // namespace
