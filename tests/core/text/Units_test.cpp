/*
 * Checks the conversions between stored values and the text people read and type, in imperial and
 * metric: lengths, angles, times, speeds, areas, volumes, money and durations. UnitsTest installs
 * a query that reports g_metric, and a test picks the system with Use before it converts, since
 * the same number or text can mean different things in each. Tables hold the cases, with a trace
 * that names the failing row. Further tests send formatted text back through the parser, so a
 * change to one side has to fit the other.
 */
#include "core/text/Units.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

enum class System
{
    Imperial,
    Metric
};

// ReadMetric takes no arguments, so the setting it reports lives at file scope, where Use can
// change it between two conversions.
bool g_metric = false;
bool ReadMetric()
{
    return g_metric;
}

// Installs a "Metric" setting the test controls and removes it afterwards.
class UnitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The flag outlives a test. Without this reset, a test that ended in metric would decide
        // the system of the next one.
        g_metric = false;
        SetMetricQuery(&ReadMetric);
    }
    void TearDown() override { SetMetricQuery(nullptr); }
    static void Use(System system) { g_metric = system == System::Metric; }
};

const char* Name(System s)
{
    return s == System::Metric ? "metric" : "imperial";
}

// Numbers that name no kind. The conversions must answer them with an empty text or 0 instead of
// relying on the enumeration being complete.
constexpr UnitKind kUnknownKinds[] = {static_cast<UnitKind>(7), static_cast<UnitKind>(-1), static_cast<UnitKind>(1000)};

struct FormatCase
{
    // In the stored unit whatever the system: inches for lengths, square and cubic inches for
    // areas and volumes, feet per second for speeds. So a speed of 10 reads 10 x 0.3048 = 3.05
    // met/s in metric, and 3 stays 3 ft/s in imperial.
    float value;
    System system;
    UnitKind kind;
    int precision;
    const char* text;
};

// In feet and inches the sign stands once, in front of the whole length, and is dropped when the
// rounded value is zero: -0.3 at no decimals gives 0". In metric 66 inches / 39.3700787 = 1.676,
// shown as 1.68m, and 10000 square inches / 1550.0 = 6.45 sq m.
const FormatCase kFormatCases[] = {
    // Plain numbers: trailing zeros and a final point go, nothing else.
    {2.5f, System::Imperial, UnitKind::Number, 2, "2.5"},
    {3.0f, System::Imperial, UnitKind::Number, 2, "3"},
    {0.0f, System::Metric, UnitKind::Number, 2, "0"},
    {1200.0f, System::Imperial, UnitKind::Number, 0, "1200"},
    {-2.5f, System::Imperial, UnitKind::Number, 1, "-2.5"},
    {0.125f, System::Imperial, UnitKind::Number, 2, "0.12"}, // exact tie: printf rounds to even
    {1.5f, System::Imperial, UnitKind::Number, -1, "1.5"},   // negative precision is printf's 6
    // Feet and inches.
    {66.0f, System::Imperial, UnitKind::Length, 0, "5'-6\""},
    {60.0f, System::Imperial, UnitKind::Length, 0, "5'"},
    {3.5f, System::Imperial, UnitKind::Length, 1, "3.5\""},
    {-3.5f, System::Imperial, UnitKind::Length, 1, "-3.5\""},
    {0.0f, System::Imperial, UnitKind::Length, 0, "0\""},
    {-0.3f, System::Imperial, UnitKind::Length, 0, "0\""},
    {-66.0f, System::Imperial, UnitKind::Length, 0, "-5'-6\""},
    {71.6f, System::Imperial, UnitKind::Length, 0, "6'"}, // 11.6 inches round to 12: carried
    {11.99f, System::Imperial, UnitKind::Length, 1, "1'"},
    {12.0f, System::Imperial, UnitKind::Length, 0, "1'"},
    {120.25f, System::Imperial, UnitKind::Length, 2, "10'-0.25\""},
    // Metres.
    {39.3700787f, System::Metric, UnitKind::Length, 0, "1m"},
    {66.0f, System::Metric, UnitKind::Length, 0, "1.68m"},
    {66.0f, System::Metric, UnitKind::Length, 5, "1.68m"}, // always two decimals
    {0.0f, System::Metric, UnitKind::Length, 2, "0m"},
    {-12.0f, System::Metric, UnitKind::Length, 2, "-0.3m"},
    // Angles: whole degrees are rounded half away from zero.
    {44.5f, System::Imperial, UnitKind::Angle, 0, "45\xC2\xB0"},
    {-44.5f, System::Metric, UnitKind::Angle, 0, "-45\xC2\xB0"},
    {30.5f, System::Imperial, UnitKind::Angle, 1, "30.5\xC2\xB0"},
    {90.0f, System::Imperial, UnitKind::Angle, 2, "90\xC2\xB0"},
    // Times and speeds.
    {2.5f, System::Metric, UnitKind::Time, 1, "2.5 s"},
    {3.0f, System::Imperial, UnitKind::Speed, 1, "3 ft/s"},
    {10.0f, System::Metric, UnitKind::Speed, 2, "3.05 met/s"},
    // Areas and volumes.
    {144.0f, System::Imperial, UnitKind::Area, 0, "1 sq ft"},
    {1440.0f, System::Imperial, UnitKind::Area, 1, "10 sq ft"},
    {10000.0f, System::Metric, UnitKind::Area, 2, "6.45 sq m"},
    {-10000.0f, System::Metric, UnitKind::Area, 2, "-6.45 sq m"},
    {1728.0f, System::Imperial, UnitKind::Volume, 0, "1 cu ft"},
    {1000000.0f, System::Metric, UnitKind::Volume, 1, "16.4 cu m"},
    {-1000000.0f, System::Metric, UnitKind::Volume, 1, "-16.4 cu m"},
};

TEST_F(UnitsTest, FormatValueTable)
{
    for (const FormatCase& c : kFormatCases) {
        // The rows share one EXPECT line, so only this trace tells which of them failed.
        SCOPED_TRACE(testing::Message() << Name(c.system) << " kind " << static_cast<int>(c.kind) << " value "
                                        << c.value << " precision " << c.precision);
        Use(c.system);
        EXPECT_EQ(FormatValue(c.kind, c.value, c.precision), c.text);
    }
}

TEST_F(UnitsTest, UnknownKindsFormatEmptyAndParseZero)
{
    for (System system : {System::Imperial, System::Metric}) {
        Use(system);
        for (UnitKind kind : kUnknownKinds) {
            EXPECT_EQ(FormatValue(kind, 12.0f, 2), "");
            EXPECT_EQ(ParseValue(kind, "12"), 0.0f);
        }
    }
}

TEST_F(UnitsTest, FormatLengthFollowsTheSetting)
{
    EXPECT_EQ(FormatLength(66.0f, 0), "5'-6\"");
    Use(System::Metric);
    EXPECT_EQ(FormatLength(66.0f, 0), "1.68m");
    // Without an installed setting the display is imperial.
    SetMetricQuery(nullptr);
    EXPECT_FALSE(IsMetric());
    EXPECT_EQ(FormatLength(66.0f, 0), "5'-6\"");
}

struct ParseCase
{
    const char* text;
    System system;
    // The expected length. Text that cannot be read expects 0 as well, so a caller cannot tell it
    // from a typed zero by the result alone.
    double inches;
};

// Inches in one metre.
constexpr double kMetre = 39.3700787;

// The marks in the text outrank the setting, which decides only what a bare number means: "6" is 6
// feet = 72 inches in imperial, "1.5" is 1.5 metres = 59.06 inches in metric. One or two dashes
// may join feet and inches, three are refused. A fraction may stand alone or after a whole number,
// so 1 1/2' is 18 inches.
const ParseCase kLengthCases[] = {
    {"5'6\"", System::Imperial, 66},
    {"5' 6\"", System::Imperial, 66},
    {"5-6", System::Imperial, 66},
    {"5ft 6in", System::Imperial, 66},
    {"5'-6\"", System::Imperial, 66},
    {"5`6", System::Imperial, 66},
    {"5--6", System::Imperial, 66},
    {"5 FT 6 IN", System::Imperial, 66},
    {"6\"", System::Imperial, 6},
    {"6in", System::Imperial, 6},
    {"6", System::Imperial, 72}, // a bare number is feet
    {"  6  ", System::Imperial, 72},
    {"-1'", System::Imperial, -12},
    {"+2'", System::Imperial, 24},
    {"- 2'", System::Imperial, -24},
    {"1 1/2\"", System::Imperial, 1.5},
    {"3/4\"", System::Imperial, 0.75},
    {"1 1/2'", System::Imperial, 18},
    {"1/2' 3\"", System::Imperial, 9},
    {".5'", System::Imperial, 6},
    {"2m", System::Imperial, 2 * kMetre}, // metric as the fallback
    {"5'6x", System::Imperial, 0},        // neither syntax takes the trailing text
    {"5'6\"\"", System::Imperial, 0},
    {"1/0", System::Imperial, 0},
    {"1.2.3", System::Imperial, 0},
    {"", System::Imperial, 0},
    {"   ", System::Imperial, 0},
    {"'", System::Imperial, 0},
    {"5---6", System::Imperial, 0},
    {"5\t6", System::Imperial, 0}, // only the space is a blank
    {"1e2", System::Imperial, 0},
    {"0x10", System::Imperial, 0},
    {"1.5", System::Metric, 1.5 * kMetre},
    {"150cm", System::Metric, 1.5 * kMetre},
    {"1500 mm", System::Metric, 1.5 * kMetre},
    {"2 M", System::Metric, 2 * kMetre},
    {"-1.5m", System::Metric, -1.5 * kMetre},
    {"1 1/2 m", System::Metric, 1.5 * kMetre},
    {"5'", System::Metric, 60}, // imperial as the fallback
    {"5'-6\"", System::Metric, 66},
    {"1.5 m m", System::Metric, 0},
    {"1/0 cm", System::Metric, 0},
};

TEST_F(UnitsTest, ParseLengthTable)
{
    for (const ParseCase& c : kLengthCases) {
        SCOPED_TRACE(testing::Message() << Name(c.system) << " \"" << c.text << "\"");
        Use(c.system);
        float expected = static_cast<float>(c.inches);
        // The tolerance grows with the length, about 0.00007 inches at 66. Rows that expect 0 keep
        // only 1e-9, so a small leftover value cannot pass as a refusal.
        EXPECT_NEAR(ParseLength(c.text), expected, std::fabs(expected) * 1e-6 + 1e-9);
        EXPECT_EQ(ParseValue(UnitKind::Length, c.text), ParseLength(c.text));
    }
}

TEST_F(UnitsTest, LengthsReadBackWhatTheyShow)
{
    // None of these needs more than two decimals of an inch, the precision used below. That is why
    // the imperial text can give back exactly the same float: 120.25 shows as 10'-0.25" and reads
    // as 120.25.
    const float values[] = {0.0f, 0.5f, 6.0f, 11.25f, 66.0f, 60.0f, -66.0f, 120.25f, 1000.0f, 5952.0f, -0.75f};
    for (System system : {System::Imperial, System::Metric}) {
        Use(system);
        for (float v : values) {
            std::string text = FormatValue(UnitKind::Length, v, 2);
            SCOPED_TRACE(testing::Message() << Name(system) << " " << v << " -> " << text);
            // Metres show two decimals: the read-back is within half a centimetre.
            float tolerance = system == System::Metric ? 0.005f * 39.3700787f : 0.0f;
            // A tolerance of 0 demands equality in imperial. In metric it is 0.005 x 39.37, about
            // 0.2 inches.
            EXPECT_NEAR(ParseLength(text), v, tolerance);
        }
    }
}

TEST_F(UnitsTest, OtherKindsParseTheLeadingNumber)
{
    // These kinds read a number at the start, after any blanks, and ignore the rest, so "12.5abc"
    // is 12.5. Exponents count here, though a length refuses "1e2". -1e39 would fit a double but
    // exceeds a float's largest value of about 3.4e38, so it reads as 0.
    struct Case
    {
        UnitKind kind;
        const char* text;
        float value;
    } cases[] = {
        {UnitKind::Number, "12.5abc", 12.5f},
        {UnitKind::Number, "  -3", -3.0f},
        {UnitKind::Angle, "45\xC2\xB0", 45.0f},
        {UnitKind::Time, "2.5 s", 2.5f},
        {UnitKind::Speed, "4 ft/s", 4.0f}, // no conversion: the number as typed
        {UnitKind::Area, "3e2", 300.0f},
        {UnitKind::Volume, "abc", 0.0f},
        {UnitKind::Number, "", 0.0f},
        // Values that are no finite float read as 0 instead of poisoning the stored value.
        {UnitKind::Number, "nan", 0.0f},
        {UnitKind::Number, "inf", 0.0f},
        {UnitKind::Number, "-1e39", 0.0f},
        {UnitKind::Number, "1e999", 0.0f},
    };
    // The expected value is the same in both systems: the setting matters to the parsing of
    // lengths, not to these kinds.
    for (System system : {System::Imperial, System::Metric}) {
        Use(system);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(ParseValue(c.kind, c.text), c.value);
        }
    }
    // A length too long for a float is refused the same way.
    EXPECT_EQ(ParseLength("99999999999999999999999999999999999999999'"), 0.0f);
}

TEST_F(UnitsTest, ArbitraryTypedTextGivesFiniteValues)
{
    // Texts built from the characters the length syntax cares about, plus a few it does not.
    const char alphabet[] = "0123456789./'`\"-+ ftinmcMFT$e\t\x80";
    // A fixed start value makes each run produce the same texts, so a failure can be repeated. The
    // arithmetic is on unsigned 32-bit numbers, where overflow wraps by definition.
    uint32_t state = 2024;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        state = state * 1664525u + 1013904223u;
        // The top four bits give a length from 0 to 15, so empty texts turn up too.
        int length = static_cast<int>(state >> 28);
        for (int k = 0; k < length; ++k) {
            state = state * 1664525u + 1013904223u;
            // The index uses the upper half of the state because the low bits of such a generator
            // repeat after short cycles. One is taken off the size to leave out the terminator of
            // the alphabet.
            text += alphabet[(state >> 16) % (sizeof alphabet - 1)];
        }
        Use(i % 2 ? System::Metric : System::Imperial);
        SCOPED_TRACE(text);
        // ASSERT ends the test at the first bad text, where EXPECT could report thousands. The
        // trace shows the text.
        ASSERT_TRUE(std::isfinite(ParseLength(text)));
        ASSERT_TRUE(std::isfinite(ParseValue(UnitKind::Angle, text)));
        ASSERT_TRUE(std::isfinite(ParseMoney(text)));
    }
}

TEST_F(UnitsTest, NumbersIgnoreTheLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string the returned pointer
    // refers to.
    std::string saved = previous ? previous : "C";
    const std::string comma = CommaLocale();
    // The empty name is ruled out first, since setlocale takes it as a request for the
    // environment's locale. A failed call leaves the locale unchanged, so skipping here has
    // nothing to restore.
    if (comma.empty() || !std::setlocale(LC_NUMERIC, comma.c_str()))
        GTEST_SKIP() << "no comma-decimal locale could be made";
    EXPECT_EQ(FormatNumber(2.5f, 2), "2.5");
    EXPECT_FLOAT_EQ(ParseValue(UnitKind::Number, "2.5"), 2.5f);
    EXPECT_FLOAT_EQ(ParseLength("1.5'"), 18.0f);
    EXPECT_EQ(ParseMoney("$12.34"), 1234.0);
    // The locale belongs to the whole process and would reach later tests. The checks above are
    // EXPECTs, so a failed one still gets to this line.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(UnitsTest, FormatMoneyTable)
{
    // Amounts are in cents. They are held within 9999999.99 on either side of zero, infinity
    // included, and NaN shows as zero. The minus sign comes after the dollar sign, the place where
    // ParseMoney also accepts it.
    struct Case
    {
        double cents;
        bool dollar;
        const char* text;
    } cases[] = {
        {1234.5, true, "$12.34"}, // fractions of a cent are dropped
        {1234, false, "12.34"},
        {0, true, "$0.00"},
        {5, false, "0.05"},
        {100, true, "$1.00"},
        {999999999, false, "9999999.99"},
        {1e12, false, "9999999.99"},
        {std::numeric_limits<double>::infinity(), true, "$9999999.99"},
        {-1234, true, "$-12.34"},
        {-1234, false, "-12.34"},
        {-5, false, "-0.05"},
        {-0.4, true, "$0.00"}, // no sign on an amount that shows as zero
        {-1e12, false, "-9999999.99"},
        {std::numeric_limits<double>::quiet_NaN(), false, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cents);
        EXPECT_EQ(FormatMoney(c.cents, c.dollar), c.text);
    }
}

TEST_F(UnitsTest, ParseMoneyAndReadBack)
{
    EXPECT_EQ(ParseMoney("  $12.34"), 1234);
    EXPECT_EQ(ParseMoney("12.34"), 1234);
    EXPECT_EQ(ParseMoney("abc"), 0);
    EXPECT_EQ(ParseMoney(""), 0);
    EXPECT_EQ(ParseMoney("$-12.34"), -1234);
    // Parsing rounds where formatting cuts off: 12.345 is 1234.5 cents and becomes 1235, while
    // FormatMoney shows 1234.5 cents as 12.34.
    EXPECT_EQ(ParseMoney("12.345"), 1235); // half a cent rounds away from zero
    EXPECT_EQ(ParseMoney("-0.005"), -1);
    EXPECT_EQ(ParseMoney("$$5"), 0); // only one dollar sign is skipped
    EXPECT_EQ(ParseMoney("nan"), 0);
    // Above a float's whole numbers the cents stay exact.
    EXPECT_EQ(ParseMoney("$1677721.61"), 167772161);

    // Whole cents inside FormatMoney's limit. A fraction of a cent or a larger amount would lose
    // something in the text and could not come back equal.
    for (double cents : {-123456789.0, -1234.0, -1.0, 0.0, 1.0, 99.0, 100.0, 1234.0, 123456789.0}) {
        for (bool dollar : {true, false}) {
            SCOPED_TRACE(FormatMoney(cents, dollar));
            EXPECT_EQ(ParseMoney(FormatMoney(cents, dollar)), cents);
        }
    }
}

TEST_F(UnitsTest, QuantitiesForLists)
{
    struct Case
    {
        System system;
        UnitKind kind;
        float value;
        // What ToDisplayUnits returns, which is already rounded for lengths, areas and volumes: to
        // whole units in imperial (66 / 12 = 5.5 gives 6), to one decimal in metric (1.676 gives
        // 1.7). Number and Angle pass through unrounded, and only their text is rounded: 2.6 stays
        // 2.6 but reads "3".
        double display;
        const char* text;
    } cases[] = {
        {System::Imperial, UnitKind::Length, 66.0f, 6.0, "6 ft"}, // 5.5 ft rounds up
        {System::Imperial, UnitKind::Length, 65.0f, 5.0, "5 ft"},
        {System::Imperial, UnitKind::Area, 1440.0f, 10.0, "10 sq ft"},
        {System::Imperial, UnitKind::Volume, 3456.0f, 2.0, "2 cu ft"},
        {System::Metric, UnitKind::Length, 66.0f, 1.7, "1.7 m"},
        {System::Metric, UnitKind::Area, 10000.0f, 6.5, "6.5 sq m"},
        {System::Metric, UnitKind::Volume, 1000000.0f, 16.4, "16.4 cu m"},
        {System::Metric, UnitKind::Length, -66.0f, -1.7, "-1.7 m"},
        {System::Imperial, UnitKind::Number, 2.6f, 2.6, "3"},
        {System::Metric, UnitKind::Angle, 2.4f, 2.4, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Name(c.system) << " " << c.value);
        Use(c.system);
        EXPECT_NEAR(ToDisplayUnits(c.kind, c.value), c.display, 1e-6);
        EXPECT_EQ(FormatAreaOrVolume(c.kind, c.value), c.text);
    }
}

TEST_F(UnitsTest, FormatDurationTable)
{
    struct Case
    {
        float months;
        // The top of the range, in months. A value beyond it shows this limit with a plus sign: 30
        // of 24 gives "2+ years". Otherwise months are rounded before the unit is chosen, so 11.6
        // becomes 12 and reads "1 year", and 18 months are 1.5 years and read "2 years".
        float largest;
        const char* text;
    } cases[] = {
        {1, 24, "1 month"},     {30, 24, "2+ years"},  {12, 24, "1 year"},    {18, 24, "2 years"},
        {0.4f, 24, "0 months"}, {6, 24, "6 months"},   {11.6f, 24, "1 year"}, {5, 1, "1+ months"},
        {13, 12, "1+ years"},   {-3, 24, "-3 months"}, {60, 120, "5 years"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.months << " of " << c.largest);
        EXPECT_EQ(FormatDuration(c.months, c.largest), c.text);
    }
}

TEST_F(UnitsTest, ExtremeValuesFormatWithoutFailing)
{
    const float extremes[] = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    for (System system : {System::Imperial, System::Metric}) {
        Use(system);
        for (float v : extremes) {
            // Runs past the named kinds at both ends, so unknown kinds meet the extreme values as
            // well.
            for (int kind = -1; kind <= 7; ++kind) {
                // The results are not compared; what counts is that the calls return. The
                // precision of 1000 asks for far more digits than a normal display text has.
                FormatValue(static_cast<UnitKind>(kind), v, 1000);
                FormatAreaOrVolume(static_cast<UnitKind>(kind), v);
            }
            FormatDuration(v, 24);
            FormatMoney(v, true);
        }
    }
    // The smallest positive float is about 1.4e-45, so its first decimals are zeros. Only the
    // start is compared, which leaves open how many digits such a precision really yields.
    EXPECT_EQ(FormatNumber(std::numeric_limits<float>::denorm_min(), 1000).substr(0, 4), "0.00");
}

} // namespace
