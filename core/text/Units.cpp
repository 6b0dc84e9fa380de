#include "core/text/Units.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

#include "core/math/MathUtil.h"
#include "core/text/TextUtils.h"

namespace {

// Conversion factors are single-precision constants, widened where the arithmetic is double.
constexpr float kInchToMetre = 0.0254f;
constexpr float kInchToFoot = 1.0f / 12.0f;       // 0.0833333358
constexpr float kSqInchToSqFoot = 1.0f / 144.0f;  // 0.0069444445
constexpr float kCuInchToCuFoot = 1.0f / 1728.0f; // 0.0005787037
constexpr float kSqInchToSqMetre = 0.00064516f;
constexpr float kCuInchToCuMetre = 0.000016387064f;
constexpr double kMetreToInch = 39.3700787;
constexpr float kMonthToYear = 1.0f / 12.0f;

constexpr const char* kDegreeSign = "\xC2\xB0"; // U+00B0 in UTF-8
constexpr const char* kInchMark = "\"";

MetricQuery g_metricQuery = nullptr;

// C atof in the "C" locale: leading white space, a sign, decimal or hexadecimal digits,
// "inf" and "nan"; 0 when no number starts the text.
double CAtof(std::string_view text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, cLocale);
}

// A parsed value as a float in the stored unit; values that are not finite floats give 0.
float ToStoredFloat(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(FLT_MAX))
        return 0.0f;
    return static_cast<float>(value);
}

// The scanner of typed lengths. Blanks (only the space character) are skipped before every
// number and token; tokens match as prefixes without regard to case; a failed match leaves
// the position where it was (apart from skipped blanks).
class LengthScanner
{
public:
    explicit LengthScanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    const char* Position() const { return p_; }
    void Restore(const char* position) { p_ = position; }

    bool AtEnd()
    {
        SkipBlanks();
        return p_ == end_;
    }

    bool Token(std::string_view token)
    {
        SkipBlanks();
        if (!StartsWithNoCase(std::string_view(p_, static_cast<size_t>(end_ - p_)), token))
            return false;
        p_ += token.size();
        return true;
    }

    // "+" gives 1, "-" gives -1, nothing gives 1.
    double Sign()
    {
        if (Token("+"))
            return 1.0;
        if (Token("-"))
            return -1.0;
        return 1.0;
    }

    // At least one digit with at most one '.' among them.
    bool Number(double& value)
    {
        SkipBlanks();
        const char* start = p_;
        const char* q = p_;
        int digits = 0;
        int points = 0;
        for (; q < end_; ++q) {
            if (*q >= '0' && *q <= '9')
                ++digits;
            else if (*q == '.')
                ++points;
            else
                break;
            if (points > 1)
                return false;
        }
        if (digits == 0)
            return false;
        // The token is followed by no exponent or hexadecimal part that a longer C reading could
        // take, or the text is refused later anyway; reading the token alone gives the same value.
        value = CAtof(std::string_view(start, static_cast<size_t>(q - start)));
        p_ = q;
        return true;
    }

    // number "/" number; 0 when the divisor is (nearly) zero.
    bool Fraction(double& value)
    {
        const char* start = p_;
        double numerator = 0.0;
        double divisor = 0.0;
        if (!Number(numerator) || !Token("/") || !Number(divisor)) {
            p_ = start;
            return false;
        }
        value = std::fabs(divisor) < 0.000001 ? 0.0 : numerator / divisor;
        return true;
    }

    // A fraction, or a number optionally followed by a fraction that is added ("1 1/2").
    bool NumberOrFraction(double& value)
    {
        if (Fraction(value))
            return true;
        if (!Number(value))
            return false;
        double fraction = 0.0;
        if (Fraction(fraction))
            value += fraction;
        return true;
    }

    // Inches: a number or fraction, an optional inch mark and an optional "in".
    bool Inches(double& value)
    {
        if (!NumberOrFraction(value))
            return false;
        Token(kInchMark);
        Token("in");
        return true;
    }

private:
    void SkipBlanks()
    {
        while (p_ < end_ && *p_ == ' ')
            ++p_;
    }

    const char* p_;
    const char* end_;
};

bool ParseMetricLength(std::string_view text, double& inches)
{
    LengthScanner s(text);
    double sign = s.Sign();
    double number = 0.0;
    if (!s.NumberOrFraction(number))
        return false;
    double factor = 1.0;
    if (s.Token("mm"))
        factor = 0.001;
    else if (s.Token("cm"))
        factor = 0.01;
    else
        s.Token("m");
    if (!s.AtEnd())
        return false;
    inches = number * kMetreToInch * factor * sign;
    return true;
}

bool ParseImperialLength(std::string_view text, double& inches)
{
    LengthScanner s(text);
    double sign = s.Sign();
    const char* afterSign = s.Position();

    // Feet, with a mark or as a bare number, then optionally inches.
    double feet = 0.0;
    if (s.NumberOrFraction(feet)) {
        if (s.Token("'") || s.Token("`") || s.Token("ft") || s.Token("-")) {
            s.Token("-");
            double rest = 0.0;
            s.Inches(rest);
            if (s.AtEnd()) {
                inches = (feet * 12.0 + rest) * sign;
                return true;
            }
        } else if (s.AtEnd()) {
            inches = feet * 12.0 * sign;
            return true;
        }
    }

    // Inches alone.
    s.Restore(afterSign);
    double rest = 0.0;
    if (s.Inches(rest) && s.AtEnd()) {
        inches = rest * sign;
        return true;
    }
    return false;
}

std::string WithSuffix(std::string text, const char* suffix)
{
    text += suffix;
    return text;
}

} // namespace

void SetMetricQuery(MetricQuery query)
{
    g_metricQuery = query;
}

bool IsMetric()
{
    return g_metricQuery && g_metricQuery();
}

float ParseValue(UnitKind kind, std::string_view text)
{
    switch (kind) {
    case UnitKind::Length:
        return ParseLength(text);
    case UnitKind::Number:
    case UnitKind::Angle:
    case UnitKind::Time:
    case UnitKind::Speed:
    case UnitKind::Area:
    case UnitKind::Volume:
        return ToStoredFloat(CAtof(text));
    }
    return 0.0f;
}

std::string FormatValue(UnitKind kind, float value, int precision)
{
    const bool metric = IsMetric();
    switch (kind) {
    case UnitKind::Number:
        return FormatNumber(value, precision);
    case UnitKind::Length:
        return metric ? FormatMetricLength(value) : FormatFeetInches(value, precision);
    case UnitKind::Angle:
        if (precision == 0)
            return std::to_string(RoundToInt(value)) + kDegreeSign;
        return WithSuffix(FormatNumber(value, precision), kDegreeSign);
    case UnitKind::Time:
        return WithSuffix(FormatNumber(value, precision), " s");
    case UnitKind::Speed:
        if (metric) {
            double metres = static_cast<double>(value) * 12.0 * static_cast<double>(kInchToMetre);
            return WithSuffix(FormatNumber(static_cast<float>(metres), precision), " met/s");
        }
        return WithSuffix(FormatNumber(value, precision), " ft/s");
    case UnitKind::Area:
        if (metric) {
            // The square root of a negative area would print "nan": convert the magnitude
            // and keep the sign.
            double side = std::sqrt(std::fabs(static_cast<double>(value))) * static_cast<double>(kInchToMetre);
            double area = value < 0.0f ? -(side * side) : side * side;
            return WithSuffix(FormatNumber(static_cast<float>(area), precision), " sq m");
        }
        return WithSuffix(
            FormatNumber(static_cast<float>(static_cast<double>(value) * static_cast<double>(kSqInchToSqFoot)),
                         precision),
            " sq ft");
    case UnitKind::Volume:
        if (metric) {
            double side = std::cbrt(static_cast<double>(value)) * static_cast<double>(kInchToMetre);
            return WithSuffix(FormatNumber(static_cast<float>(side * side * side), precision), " cu m");
        }
        return WithSuffix(
            FormatNumber(static_cast<float>(static_cast<double>(value) * static_cast<double>(kCuInchToCuFoot)),
                         precision),
            " cu ft");
    }
    return std::string();
}

float ParseLength(std::string_view text)
{
    double inches = 0.0;
    bool parsed = IsMetric() ? ParseMetricLength(text, inches) || ParseImperialLength(text, inches)
                             : ParseImperialLength(text, inches) || ParseMetricLength(text, inches);
    return parsed ? ToStoredFloat(inches) : 0.0f;
}

std::string FormatLength(float inches, int precision)
{
    return IsMetric() ? FormatMetricLength(inches) : FormatFeetInches(inches, precision);
}

std::string FormatNumber(float value, int precision)
{
    // A negative precision means the default of 6, as in printf. A float has at most 149
    // decimals, so a larger precision only adds zeros that are removed below.
    if (precision < 0)
        precision = 6;
    precision = std::min(precision, 150);
    char buffer[320];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, precision);
    std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
    if (text.find('.') != std::string::npos) {
        while (text.size() > 1 && text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

std::string FormatFeetInches(float inches, int precision)
{
    const bool negative = inches < 0.0f;
    const float a = std::fabs(inches);
    int32_t feet = SaturateToInt32(a * kInchToFoot);
    float rest = a - static_cast<float>(feet) * 12.0f;

    std::string inchesText = FormatNumber(rest, precision);
    if (std::fabs(CAtof(inchesText) - 12.0) <= 0.000001) {
        inchesText = "0";
        if (feet < INT32_MAX)
            ++feet;
    }
    const bool zero = std::fabs(CAtof(inchesText)) < 0.000001;
    inchesText += kInchMark;

    const char* sign = negative ? "-" : "";
    if (feet > 0) {
        std::string text = sign + std::to_string(feet) + "'";
        if (!zero)
            text += "-" + inchesText;
        return text;
    }
    if (zero)
        return std::string("0") + kInchMark;
    return sign + inchesText;
}

std::string FormatMetricLength(float inches)
{
    double metres = static_cast<double>(inches) * static_cast<double>(kInchToMetre);
    return FormatNumber(static_cast<float>(metres), 2) + "m";
}

double ParseMoney(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && text[i] == '$')
        ++i;
    return RoundToInt(CAtof(text.substr(i)) * 100.0);
}

std::string FormatMoney(double cents, bool withDollarSign)
{
    // The magnitude is formatted and one "-" put in front of it: splitting a negative amount
    // into two negative parts would print "-12.-34", which reads back as a different amount.
    if (std::isnan(cents))
        cents = 0.0;
    const bool negative = cents < 0.0;
    double c = std::min(std::fabs(cents), 999999999.0);
    c = std::floor(c * 100.0 + 0.5) * 0.01;
    const int32_t dollars = SaturateToInt32(c * 0.01);
    const int32_t rest = SaturateToInt32(std::fmod(c, 100.0));

    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%s%s%d.%02d", withDollarSign ? "$" : "",
                  negative && (dollars != 0 || rest != 0) ? "-" : "", dollars, rest);
    return buffer;
}

namespace {

// Display units per stored unit of a list's kind: feet, square or cubic feet per inch, square or cubic inch, or
// their metric counterparts; 0 for the kinds that are shown as they are stored.
float DisplayFactor(UnitKind kind, bool metric)
{
    switch (kind) {
    case UnitKind::Length:
        return metric ? kInchToMetre : kInchToFoot;
    case UnitKind::Area:
        return metric ? kSqInchToSqMetre : kSqInchToSqFoot;
    case UnitKind::Volume:
        return metric ? kCuInchToCuMetre : kCuInchToCuFoot;
    default:
        return 0.0f;
    }
}

} // namespace

double ToDisplayUnits(UnitKind kind, float value)
{
    return ToDisplayUnits(kind, value, IsMetric());
}

double ToDisplayUnits(UnitKind kind, float value, bool metric)
{
    const float factor = DisplayFactor(kind, metric);
    if (factor == 0.0f)
        return value;
    if (metric)
        return RoundToInt(static_cast<double>(value) * static_cast<double>(factor) * 10.0) * 0.1;
    return std::floor(static_cast<double>(value) * static_cast<double>(factor) + 0.5);
}

double ConvertUnitPrice(UnitKind kind, double price, bool fromMetric, bool toMetric)
{
    const float from = DisplayFactor(kind, fromMetric);
    const float to = DisplayFactor(kind, toMetric);
    if (fromMetric == toMetric || from == 0.0f || to == 0.0f)
        return price;
    return price * static_cast<double>(from) / static_cast<double>(to);
}

const char* DisplayUnitName(UnitKind kind, bool metric)
{
    switch (kind) {
    case UnitKind::Length:
        return metric ? "m" : "ft";
    case UnitKind::Area:
        return metric ? "sq m" : "sq ft";
    case UnitKind::Volume:
        return metric ? "cu m" : "cu ft";
    default:
        return "";
    }
}

std::string FormatAreaOrVolume(UnitKind kind, float value)
{
    const bool metric = IsMetric();
    const float d = static_cast<float>(ToDisplayUnits(kind, value, metric));
    if (DisplayFactor(kind, metric) == 0.0f)
        return FormatNumber(d, 0);
    return FormatNumber(d, metric ? 1 : 0) + " " + DisplayUnitName(kind, metric);
}

std::string FormatDuration(float months, float largestMonths)
{
    const bool over = months > largestMonths;
    const char* mark = over ? "+" : "";
    const char* plural = over ? "s" : "";
    const float m = std::min(months, largestMonths);
    const int32_t n = RoundToInt(m);
    const int32_t years = RoundToInt(m * kMonthToYear);

    char buffer[64];
    if (n == 1)
        std::snprintf(buffer, sizeof buffer, "1%s month%s", mark, plural);
    else if (n < 12)
        std::snprintf(buffer, sizeof buffer, "%d%s months", n, mark);
    else if (n == 12)
        std::snprintf(buffer, sizeof buffer, "1%s year%s", mark, plural);
    else
        std::snprintf(buffer, sizeof buffer, "%d%s years", years, mark);
    return buffer;
}
