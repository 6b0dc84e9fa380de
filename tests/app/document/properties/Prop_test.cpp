// Property records: the value texts of the sentinel numbers, the params texts of numbers (judged by the C
// library's own formatting and scanning), the label and option splitting, and the value's load.

#include <bit>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/properties/Prop.h"
#include "tests/app/document/MemoryText.h"

namespace {

TEST(Prop, FloatSentinelsGiveTheSpecialTexts)
{
    const struct
    {
        // 9999999 is below 2^24, so a float holds it exactly and an equality test can recognise
        // it; its neighbour 9999998 stays an ordinary number. In the last row the nearest float is
        // 123456.7890625, which six decimals show as 123456.789062.
        float value;
        const char* text;
    } cases[] = {
        {9999999.0f, ""},
        {-9999999.0f, "(NOSEL)"},
        {1.5f, "1.500000"},
        {0.0f, "0.000000"},
        {-2.25f, "-2.250000"},
        {9999998.0f, "9999998.000000"},
        {123456.789f, "123456.789062"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The arguments run id, unit, value, decimals, range, label. The 2 for decimals goes into
        // params and does not shape the value text, which has six decimals in each numeric row.
        const Prop prop = Prop::FloatNumber(3, 1, c.value, 2, 0.0f, 10.0f, "Width");
        EXPECT_EQ(prop.value, c.text);
        EXPECT_EQ(Prop::FloatValueText(c.value), c.text);
        EXPECT_EQ(prop.type, Prop::kTypeNumber);
        EXPECT_EQ(prop.id, 3);
        EXPECT_EQ(prop.label, "") << "the label lives in params";
        EXPECT_EQ(prop.extra, "");
        EXPECT_EQ(prop.flags, 0u);
    }
}

TEST(Prop, IntegerSentinelsGiveTheSpecialTextsExceptInThePlainForms)
{
    const struct
    {
        // The low sentinel is 0x80000001, which is -2147483647, one above the smallest int32_t.
        // The smallest itself, -2147483648, is an ordinary number in both columns.
        int32_t value;
        const char* withSentinels;
        const char* plain;
    } cases[] = {
        {0x7FFFFFFF, "", "2147483647"},
        {static_cast<int32_t>(0x80000001u), "(NOSEL)", "-2147483647"},
        {static_cast<int32_t>(0x80000000u), "-2147483648", "-2147483648"},
        {5, "5", "5"},
        {-12, "-12", "-12"},
        {0, "0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // IntNumber and IntWithParams turn the sentinels into texts, whereas Int below writes the
        // same numbers as digits. Swapping one builder for another therefore changes what is
        // stored for these two values.
        EXPECT_EQ(Prop::IntNumber(1, c.value, 0, 10, "Count").value, c.withSentinels);
        const Prop list = Prop::IntWithParams(2, c.value, "One,Two", Prop::kTypeList);
        EXPECT_EQ(list.value, c.withSentinels);
        EXPECT_EQ(list.params, "One,Two");
        EXPECT_EQ(list.type, Prop::kTypeList);
        const Prop plain = Prop::Int(3, c.value, Prop::kTypeCheck, "Shown");
        EXPECT_EQ(plain.value, c.plain);
        EXPECT_EQ(plain.params, "Shown");
        EXPECT_EQ(plain.type, Prop::kTypeCheck);
    }
    // The top bit is set here, so writing the word as signed would give -8339201.
    EXPECT_EQ(Prop::Unsigned(4, 0xFF80C0FFu, Prop::kTypeColor, "").value, "4286628095");
    EXPECT_EQ(Prop::Unsigned(4, 0x7FFFFFFFu, Prop::kTypeColor, "").value, "2147483647") << "no sentinels";
}

// The params text as the C library writes it with the format the panels read.
std::string CFloatParams(int unit, int decimals, float min, float max, float sliderMin, float sliderMax,
                         const char* label)
{
    // The largest float takes 47 characters with "%f", sign included, so four of them leave ample
    // room for the short labels used here. A label too long for the rest would be cut by snprintf
    // and the comparison would fail.
    char text[512];
    std::snprintf(text, sizeof text, "%d,%d,%f,%f,%f,%f,%s", unit, decimals, static_cast<double>(min),
                  static_cast<double>(max), static_cast<double>(sliderMin), static_cast<double>(sliderMax), label);
    return text;
}

TEST(Prop, FloatNumberParamsAreWhatThePanelsRead)
{
    const struct
    {
        int unit;
        int decimals;
        float min, max, sliderMin, sliderMax;
        const char* label;
        // Each slider bound is resolved on its own: -9999999 takes the minimum and 9999999 the
        // maximum, and other numbers stay. In the third row 0.25 is kept as the lower bound while
        // the upper one becomes 1.
        float expectedSliderMin, expectedSliderMax;
    } cases[] = {
        {1, 2, 0.0f, 100.0f, -9999999.0f, 9999999.0f, "Height", 0.0f, 100.0f},
        {2, 0, -180.0f, 180.0f, -90.0f, 90.0f, "Angle", -90.0f, 90.0f},
        {0, 3, 0.001f, 1.0f, 0.25f, 9999999.0f, "Sharpness (%)", 0.25f, 1.0f},
        {3, 1, -5.5f, 1.0e7f, -9999999.0f, 12.0f, "", -5.5f, 12.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Prop prop =
            Prop::FloatNumber(9, c.unit, 1.0f, c.decimals, c.min, c.max, c.label, c.sliderMin, c.sliderMax);
        EXPECT_EQ(prop.params,
                  CFloatParams(c.unit, c.decimals, c.min, c.max, c.expectedSliderMin, c.expectedSliderMax, c.label));
    }
    // The slider bounds default to the sentinels.
    EXPECT_EQ(Prop::FloatNumber(1, 1, 2.0f, 1, 0.5f, 8.0f, "Size").params,
              CFloatParams(1, 1, 0.5f, 8.0f, 0.5f, 8.0f, "Size"));
}

TEST(Prop, IntegerNumberSliderSentinelsTakeTheRange)
{
    // An integer row writes the same seven fields as a float row, with 0 for both unit and
    // decimals. Its slider sentinels are the integer ones, 0x80000001 for the lower bound and
    // 0x7FFFFFFF for the upper.
    EXPECT_EQ(Prop::IntNumber(1, 3, 1, 10, "Count", static_cast<int32_t>(0x80000001u), 0x7FFFFFFF).params,
              "0,0,1,10,1,10,Count");
    EXPECT_EQ(Prop::IntNumber(1, 3, 1, 10, "Count").params, "0,0,1,10,1,10,Count");
    EXPECT_EQ(Prop::IntNumber(1, 3, -4, 10, "Steps", 2, 8).params, "0,0,-4,10,2,8,Steps");
}

TEST(Prop, FloatParamsReadBackWhatTheConstructorWrote)
{
    const Prop prop = Prop::FloatNumber(1, 2, 45.0f, 1, -180.0f, 180.0f, "Angle (deg)", -90.0f, 9999999.0f);
    // The outputs start at values the params do not hold in those places, so a field that was not
    // read shows up.
    int32_t unit = -1, decimals = -1;
    float min = 0, max = 0, sliderMin = 0, sliderMax = 0;
    std::string label;
    EXPECT_EQ(prop.ParseFloatParams(unit, decimals, min, max, sliderMin, sliderMax, label), 7);
    EXPECT_EQ(unit, 2);
    EXPECT_EQ(decimals, 1);
    EXPECT_EQ(min, -180.0f);
    EXPECT_EQ(max, 180.0f);
    EXPECT_EQ(sliderMin, -90.0f);
    // The upper bound was passed as the sentinel, so what reads back is the range's maximum of 180
    // and not 9999999.
    EXPECT_EQ(sliderMax, 180.0f);
    EXPECT_EQ(label, "Angle (deg)");
}

TEST(Prop, FloatParamsStopAtTheFirstFieldThatDoesNotParse)
{
    const struct
    {
        // Blanks are skipped before a number but not after it: " 1, 2" reads on, while "1 ,2"
        // stops after one field because a comma must follow the digits directly.
        const char* params;
        // The count of fields read in order, 7 at most. An empty label does not count, so
        // "1,2,3,4,5,6," gives 6.
        int read;
        // The value -1 means the field was not reached and the caller's own number is still there.
        float sliderMax;
        // The label ends at the first character outside the allowed set, so "a-b" gives "a" and
        // still counts as read. If the very first character is outside it, as in "-x", the
        // caller's "preset" stays.
        const char* label;
    } cases[] = {
        {"1,2,3,4,5,6,Size", 7, 6.0f, "Size"}, {"1,2,3,4,5,6,a-b", 7, 6.0f, "a"},
        {"1,2,3,4,5,6,", 6, 6.0f, "preset"},   {"1,2,3,4,5,6,-x", 6, 6.0f, "preset"},
        {"1,2,3,4,5", 5, -1.0f, "preset"},     {"1 ,2,3,4,5,6,x", 1, -1.0f, "preset"},
        {" 1, 2, 3, 4, 5, 6,x", 7, 6.0f, "x"}, {"", 0, -1.0f, "preset"},
        {"Width", 0, -1.0f, "preset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        Prop prop(1, "", Prop::kTypeNumber, c.params, "");
        int32_t unit = -1, decimals = -1;
        float min = -1, max = -1, sliderMin = -1, sliderMax = -1;
        std::string label = "preset";
        // The returned count is the only sign of which outputs were filled, since the rest are
        // neither cleared nor given defaults.
        EXPECT_EQ(prop.ParseFloatParams(unit, decimals, min, max, sliderMin, sliderMax, label), c.read);
        EXPECT_EQ(sliderMax, c.sliderMax);
        EXPECT_EQ(label, c.label);
    }
}

TEST(Prop, ALongLabelIsReadWhole)
{
    // Far longer than a usual fixed label buffer, so a reader that copied into one would cut it
    // and fail here.
    const std::string longLabel(500, 'L');
    const Prop prop = Prop::FloatNumber(1, 0, 1.0f, 0, 0.0f, 1.0f, longLabel);
    int32_t unit = 0, decimals = 0;
    float min = 0, max = 0, sliderMin = 0, sliderMax = 0;
    std::string label;
    EXPECT_EQ(prop.ParseFloatParams(unit, decimals, min, max, sliderMin, sliderMax, label), 7);
    EXPECT_EQ(label, longLabel);
}

// A params text field by field, mostly well formed, with the turns a damaged one takes: signs, blanks and
// decimals in the numbers, stray characters, doubled or missing commas, a text cut short, labels of allowed and
// other characters.
std::string RandomParams(std::mt19937& random)
{
    static const char* const integers[] = {"0", "1", "-2", "+3", "45", " 6", "\t7", "123", "-", "+-1", "x", ""};
    static const char* const floats[] = {"7.5",        "-0.25", ".5", "8.", "3",     " 1.25", "+.5",
                                         "100.000000", "-",     "..", "-.", "1.2.3", "x",     ""};
    static const char* const labels[] = {"Height", "Angle (deg)", "a=b_c+d#e$f/g", "x-y",         "",
                                         " lead",  "L!",          "(x)",           "Width, more", "\tTab"};
    // Seven of the ten entries are a plain comma, so about 0.7^6, or 12 percent, of the full texts
    // get all six commas right. The others put a blank before the comma, double it or run two
    // fields together.
    static const char* const separators[] = {",", ",", ",", ",", ",", ",", ",", " ,", ",,", ""};
    // The table is taken by reference so that it stays an array; std::size would not compile on a
    // pointer.
    auto pick = [&random](const auto& table) { return std::string(table[random() % std::size(table)]); };
    std::string text;
    // One text in eight is cut to between 0 and 6 fields. With 0 the text is empty, which makes
    // sscanf report end of input.
    const int fields = random() % 8 == 0 ? static_cast<int>(random() % 7) : 7;
    for (int k = 0; k < fields; ++k) {
        if (k > 0)
            text += pick(separators);
        // Fields 0 and 1 are the integers, 2 to 5 the floats and 6 the label, in the order of the
        // scan format.
        if (k < 2)
            text += pick(integers);
        else if (k < 6)
            text += pick(floats);
        else
            text += pick(labels);
    }
    return text;
}

TEST(Prop, FloatParamsReadAsTheCLibraryScansThem)
{
    // Judge: sscanf with the panels' format, a label width far above any text made here.
    std::mt19937 random(1234);
    int reachedNumbers = 0, reachedLabels = 0;
    // The seed is fixed and the standard defines the sequence of mt19937, so a failing text turns
    // up again on the next run. A change to the piece tables or to the order of the draws gives a
    // different set of texts.
    for (int i = 0; i < 20000; ++i) {
        const std::string params = RandomParams(random);
        SCOPED_TRACE(params);
        // Both readers start from the same values. As sscanf leaves unreached arguments alone, the
        // comparisons below also check that ParseFloatParams does.
        int cUnit = -7, cDecimals = -7;
        float cMin = -7, cMax = -7, cSliderMin = -7, cSliderMax = -7;
        char cLabel[1024] = "preset";
        // The bracket conversion, unlike "%d" and "%f", does not skip blanks. The label " lead"
        // therefore keeps its blank, and "\tTab" does not match because a tab is not in the set.
        // The width of 1000 leaves room for the ending null in the 1024 bytes.
        const int cRead = std::sscanf(params.c_str(), "%d,%d,%f,%f,%f,%f,%1000[a-zA-Z0-9.=_+#$/ ()]", &cUnit,
                                      &cDecimals, &cMin, &cMax, &cSliderMin, &cSliderMax, cLabel);

        Prop prop(1, "", Prop::kTypeNumber, params, "");
        int32_t unit = -7, decimals = -7;
        float min = -7, max = -7, sliderMin = -7, sliderMax = -7;
        std::string label = "preset";
        const int read = prop.ParseFloatParams(unit, decimals, min, max, sliderMin, sliderMax, label);
        // sscanf returns EOF, a negative number, when the text ends before the first conversion;
        // the parser reports that as 0 fields.
        ASSERT_EQ(read, cRead < 0 ? 0 : cRead);
        // ASSERT ends the test at the first text that differs, which its trace names, instead of
        // reporting thousands. Comparing floats with == works here because no piece can produce a
        // NaN.
        ASSERT_EQ(unit, cUnit);
        ASSERT_EQ(decimals, cDecimals);
        ASSERT_EQ(min, cMin);
        ASSERT_EQ(max, cMax);
        ASSERT_EQ(sliderMin, cSliderMin);
        ASSERT_EQ(sliderMax, cSliderMax);
        ASSERT_EQ(label, cLabel);
        // Three fields mean that the first float was read, and seven that the label was too.
        // Without these tallies a bad change to the pieces could leave most texts failing early
        // and the test would still pass.
        reachedNumbers += read >= 3 ? 1 : 0;
        reachedLabels += read == 7 ? 1 : 0;
    }
    // The pieces make every field reachable often enough to judge.
    EXPECT_GT(reachedNumbers, 1000);
    EXPECT_GT(reachedLabels, 20);
}

// The numbers of a params text are read by the property text's own number reader. A table of the texts stored
// landscapes, damaged files and panels may hold, each with what it reads now and what the params' former scanner of
// their own read: the same on every row but five. The hexadecimal numbers now read as "%f" and the property values
// read them (the former scanner stopped after the "0"), and the two numbers beyond the float's range whose exponent
// does not tell which way now read as zero and infinity, as the C library gives them (the former scanner read them
// the other way round).
TEST(Prop, FloatParamsNumbersReadAsBefore)
{
    // Kept as a bit pattern because the expected results include zeros, infinities and NaNs, which
    // leaves no plain number to mark "not read". It appears as the expected bits only in rows that
    // read 2 fields.
    constexpr uint32_t kUntouched = 0xDEADBEEFu;
    const std::string zeros(3998, '0');
    std::string fraction = "0.";
    // The digits repeat as 0741852963, so the number is about 0.0741853 however many of its digits
    // the reader uses.
    for (int i = 0; i < 3998; ++i)
        fraction += static_cast<char>('0' + i * 7 % 10);
    const struct
    {
        std::string text;
        // Fields read from "1,2,<text>,4,5,6,Label" and the bits of the minimum (0xDEADBEEF: left as it was), now
        // and before.
        int read;
        // The minimum is the third field, so 2 fields read means the number did not parse and the
        // bits stay untouched. With 3 it parsed but no comma followed: "12cm" stores 12, which is
        // 0x41400000, and then stops at the "c".
        uint32_t bits;
        int wasRead;
        // The two "was" columns are not compared with the parser; they only feed the tally of
        // changed rows at the end.
        uint32_t wasBits;
    } cases[] = {
        {"0.000000", 7, 0x00000000u, 7, 0x00000000u},
        {"  1.5", 7, 0x3fc00000u, 7, 0x3fc00000u},
        {"\t-2.25", 7, 0xc0100000u, 7, 0xc0100000u},
        {"\n\v\f\r7", 7, 0x40e00000u, 7, 0x40e00000u},
        {"+3.5", 7, 0x40600000u, 7, 0x40600000u},
        {"-0", 7, 0x80000000u, 7, 0x80000000u},
        {"+-1", 2, kUntouched, 2, kUntouched},
        {"-+1", 2, kUntouched, 2, kUntouched},
        {"- 1", 2, kUntouched, 2, kUntouched},
        {"1e39", 7, 0x7f800000u, 7, 0x7f800000u},
        {"-1e39", 7, 0xff800000u, 7, 0xff800000u},
        {"1e-50", 7, 0x00000000u, 7, 0x00000000u},
        {"-1e-50", 7, 0x80000000u, 7, 0x80000000u},
        {"1e-39", 7, 0x000ae398u, 7, 0x000ae398u},
        {"nan", 7, 0x7fc00000u, 7, 0x7fc00000u},
        {"-nan", 7, 0xffc00000u, 7, 0xffc00000u},
        {"NAN", 7, 0x7fc00000u, 7, 0x7fc00000u},
        {"nan(123)", 7, 0x7fc00000u, 7, 0x7fc00000u},
        {"inf", 7, 0x7f800000u, 7, 0x7f800000u},
        {"-inf", 7, 0xff800000u, 7, 0xff800000u},
        {"infinity", 7, 0x7f800000u, 7, 0x7f800000u},
        {"INF", 7, 0x7f800000u, 7, 0x7f800000u},
        {"0x10", 7, 0x41800000u, 3, 0x00000000u},
        {"-0x10", 7, 0xc1800000u, 3, 0x80000000u},
        {"0X1p3", 7, 0x41000000u, 3, 0x00000000u},
        {"0x", 3, 0x00000000u, 3, 0x00000000u},
        {"0xg", 3, 0x00000000u, 3, 0x00000000u},
        {"0x-1", 3, 0x00000000u, 3, 0x00000000u},
        {"12cm", 3, 0x41400000u, 3, 0x41400000u},
        {" 12 ", 3, 0x41400000u, 3, 0x41400000u},
        {"", 2, kUntouched, 2, kUntouched},
        {"  ", 2, kUntouched, 2, kUntouched},
        {".", 2, kUntouched, 2, kUntouched},
        {"-.", 2, kUntouched, 2, kUntouched},
        {".5", 7, 0x3f000000u, 7, 0x3f000000u},
        {"5.", 7, 0x40a00000u, 7, 0x40a00000u},
        {"1e", 3, 0x3f800000u, 3, 0x3f800000u},
        {"1e+", 3, 0x3f800000u, 3, 0x3f800000u},
        {"1e+5", 7, 0x47c35000u, 7, 0x47c35000u},
        {"1E5", 7, 0x47c35000u, 7, 0x47c35000u},
        {"9999999.000000", 7, 0x4b18967fu, 7, 0x4b18967fu},
        {"-9999999.000000", 7, 0xcb18967fu, 7, 0xcb18967fu},
        {"340282346638528859811704183484516925440.000000", 7, 0x7f7fffffu, 7, 0x7f7fffffu},
        {"340282356779733661637539395458142568448", 7, 0x7f800000u, 7, 0x7f800000u},
        {"3.4028236e38", 7, 0x7f800000u, 7, 0x7f800000u},
        {std::string(4000, '9'), 7, 0x7f800000u, 7, 0x7f800000u},
        {fraction, 7, 0x3d97ee76u, 7, 0x3d97ee76u},
        {"-" + std::string(3999, '0') + "2.5", 7, 0xc0200000u, 7, 0xc0200000u},
        {"0." + zeros + "1", 7, 0x00000000u, 7, 0x7f800000u},
        {"1" + std::string(3999, '0') + "e-10", 7, 0x7f800000u, 7, 0x00000000u},
    };
    int changed = 0;
    for (const auto& c : cases) {
        // Shortened because some of these texts are thousands of characters long.
        SCOPED_TRACE(c.text.substr(0, 40));
        const Prop prop(1, "", Prop::kTypeNumber, "1,2," + c.text + ",4,5,6,Label", "");
        int32_t unit = 0, decimals = 0;
        float min = std::bit_cast<float>(kUntouched), max = 0, sliderMin = 0, sliderMax = 0;
        std::string label;
        EXPECT_EQ(prop.ParseFloatParams(unit, decimals, min, max, sliderMin, sliderMax, label), c.read);
        // Comparing bits tells -0 from 0 and lets a NaN match itself, neither of which == would
        // do.
        EXPECT_EQ(std::bit_cast<uint32_t>(min), c.bits);
        // Taken from the table alone, whatever the parser returned. A new row whose columns differ
        // must raise the 5 expected below.
        changed += c.read != c.wasRead || c.bits != c.wasBits ? 1 : 0;
    }
    EXPECT_EQ(changed, 5) << "only the hexadecimal numbers and the two beyond the range read otherwise";
}

TEST(Prop, IntParamsNumbersReadAsBefore)
{
    const struct
    {
        std::string text;
        // Fields read from "<text>,2,3,4,5,6,Label" and the unit kind (-7: left as it was).
        int read;
        // A number too big for 32 bits keeps its low 32 bits: 2147483648 becomes INT32_MIN and
        // 4294967297 becomes 1. The 4000 nines give -1, as 10^4000 is a multiple of 2^32. Only
        // decimal digits count, so "0x10" reads 0 and stops at the "x".
        int32_t unit;
    } cases[] = {
        {"0", 7, 0},
        {" +7", 7, 7},
        {"-7", 7, -7},
        {"\t12x", 1, 12},
        {"2147483648", 7, INT32_MIN},
        {"-2147483649", 7, INT32_MAX},
        {"4294967297", 7, 1},
        {std::string(4000, '9'), 7, -1},
        {"+", 0, -7},
        {"-", 0, -7},
        {"x", 0, -7},
        {"1.5", 1, 1},
        {"0x10", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const Prop prop(1, "", Prop::kTypeNumber, c.text + ",2,3,4,5,6,Label", "");
        // The row "-7" reads the same number as this start value, so there only the field count
        // shows that the number was read.
        int32_t unit = -7, decimals = 0;
        float min = 0, max = 0, sliderMin = 0, sliderMax = 0;
        std::string label;
        EXPECT_EQ(prop.ParseFloatParams(unit, decimals, min, max, sliderMin, sliderMax, label), c.read);
        EXPECT_EQ(unit, c.unit);
    }
}

TEST(Prop, FloatParamsReadBackEveryNumberAPanelWrites)
{
    // Judge: the C library's "%f" of the text the panel row holds.
    const float values[] = {0.0f,
                            -0.0f,
                            1.5f,
                            -180.0f,
                            0.1f,
                            1e-7f,
                            123456.789f,
                            9999999.0f,
                            -9999999.0f,
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (const float value : values) {
        // The one value fills all four bounds. For the two slider sentinels this changes nothing,
        // because the bound that replaces them is the same number.
        const Prop prop = Prop::FloatNumber(1, 1, 0.0f, 2, value, value, "Size", value, value);
        SCOPED_TRACE(prop.params);
        // The judge reads the written text, not the original float, because six decimals lose
        // small numbers: 1e-7 is written as 0.000000 and has to read back as zero.
        float cMin = 0, cMax = 0, cSliderMin = 0, cSliderMax = 0;
        int cUnit = 0, cDecimals = 0;
        char cLabel[64] = "";
        ASSERT_EQ(std::sscanf(prop.params.c_str(), "%d,%d,%f,%f,%f,%f,%63[a-zA-Z0-9.=_+#$/ ()]", &cUnit, &cDecimals,
                              &cMin, &cMax, &cSliderMin, &cSliderMax, cLabel),
                  7);
        int32_t unit = 0, decimals = 0;
        float min = 0, max = 0, sliderMin = 0, sliderMax = 0;
        std::string label;
        ASSERT_EQ(prop.ParseFloatParams(unit, decimals, min, max, sliderMin, sliderMax, label), 7);
        // Bits are compared because -0 equals 0 under == and the NaN row would never equal itself.
        EXPECT_EQ(std::bit_cast<uint32_t>(min), std::bit_cast<uint32_t>(cMin));
        EXPECT_EQ(std::bit_cast<uint32_t>(max), std::bit_cast<uint32_t>(cMax));
        EXPECT_EQ(std::bit_cast<uint32_t>(sliderMin), std::bit_cast<uint32_t>(cSliderMin));
        EXPECT_EQ(std::bit_cast<uint32_t>(sliderMax), std::bit_cast<uint32_t>(cSliderMax));
        EXPECT_EQ(label, "Size");
    }
}

TEST(Prop, SplitOptionsDropsLeadingBlanksAndEmptyItems)
{
    const struct
    {
        // Blanks and tabs are dropped only in front of an item, so "Second  " keeps its trailing
        // ones. Empty items are passed over before the first is chosen: ",First" gives "First",
        // and ",,," leaves the first empty.
        const char* params;
        const char* first;
        std::vector<std::string> others;
    } cases[] = {
        {"Small, Medium, Large,", "Small", {"Medium", "Large"}},
        {"Small, Medium,,Large", "Small", {"Medium", "Large"}},
        {"One", "One", {}},
        {"", "", {}},
        {",,,", "", {}},
        {",First,  Second  ", "First", {"Second  "}},
        {"  Padded,\t Tab", "Padded", {"Tab"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        Prop prop(1, "0", Prop::kTypeList, c.params, "");
        // Both outputs start with old content to show that SplitOptions replaces it, even when the
        // params are empty and there is nothing to put there.
        std::string first = "stale";
        std::vector<std::string> others{"stale"};
        prop.SplitOptions(first, others);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(others, c.others);
    }
    // GetParams returns the text whole, with its comma, without splitting it.
    EXPECT_EQ(Prop(1, "", 11, "a,b", "").GetParams(), "a,b");
}

TEST(Prop, LoadValueReadsItsOwnKeyOrEmpties)
{
    MemoryText text;
    // The \x08 stands for a line break inside the value, and the carriage returns at the end of
    // the line must not become part of it.
    text.Read("ID7=first line\x08second\r\r\nID8=x\n");
    Prop seven(7, "old", Prop::kTypeMultiLine, "", "");
    Prop eight(8, "old", Prop::kTypeString, "", "");
    // Record 8 is asked while the "ID7" line is next. It loses its old value but must leave that
    // line unread, or record 7 would find nothing afterwards.
    eight.LoadValue(text.in);
    EXPECT_EQ(eight.value, "") << "not the next line";
    seven.LoadValue(text.in);
    EXPECT_EQ(seven.value, "first line\nsecond");
    // The same record now finds its own key, as the "ID7" line has been used up. Records must
    // therefore be loaded in the order in which their lines stand.
    eight.LoadValue(text.in);
    EXPECT_EQ(eight.value, "x");
}

} // namespace
