#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Units, money and durations: every number the user types or sees with a unit passes
// through here. Values are stored in fixed units - lengths in inches, areas in square
// inches, volumes in cubic inches, speeds in feet per second, angles in degrees, times in
// seconds and money in cents - and shown metric or imperial by the "Metric" setting, which is
// read at every call. Imperial lengths use the builders' feet-and-inches notation (5'-6"),
// metric ones metres (cm and mm are accepted on input). Numbers are written and read with a
// point as decimal separator whatever the locale; the degree sign is written in UTF-8.

// The unit of a value. Kinds arrive as plain numbers from property parameters, so any
// 32-bit value may be cast to it; kinds outside Number..Volume parse as 0 and format as "".
enum class UnitKind : int32_t
{
    Number = 0,
    Length = 1,
    Angle = 2,
    Time = 3,
    Speed = 4,
    Area = 5,
    Volume = 6,
};

// The "Metric" setting as the unit functions see it. The program's settings install the
// query that reads the stored value; until then (and when null is installed) the display is
// imperial, the setting's default.
using MetricQuery = bool (*)();
void SetMetricQuery(MetricQuery query);
bool IsMetric();

// A typed value in its stored unit: lengths by ParseLength, every other known kind as the
// leading number of the text (C atof rules); 0 for an unknown kind. A value that is not a
// finite float (typed "nan", "inf" or out of the float range) reads as 0.
float ParseValue(UnitKind kind, std::string_view text);
// The display text of a value of the kind with the given number of decimals.
std::string FormatValue(UnitKind kind, float value, int precision);

// Inches from a typed length in metric ("1.5", "150cm", "1500 mm", "2 M") or imperial
// ("5'6\"", "5-6", "5ft 6in", "6\"", "6" = 6 feet, "1 1/2\"") notation; the notation of the
// current setting is tried first. 0 when neither accepts the whole text.
float ParseLength(std::string_view text);
// Metric: FormatMetricLength (precision unused); imperial: FormatFeetInches.
std::string FormatLength(float inches, int precision);
// "%.*f" (a negative precision gives 6 decimals) with trailing zeros and a final point
// removed: (2.5, 2) -> "2.5", (3, 2) -> "3", (1200, 0) -> "1200".
std::string FormatNumber(float value, int precision);
// 66 -> 5'-6", 60 -> 5', 3.5 (1 decimal) -> 3.5", 0 -> 0", -66 -> -5'-6"; inches that round
// to 12 carry into the feet (71.6 -> 6').
std::string FormatFeetInches(float inches, int precision);
// Metres with at most 2 decimals followed by "m".
std::string FormatMetricLength(float inches);

// Whole cents from a typed amount: blanks and one "$" are skipped, then the number is read
// and rounded half away from zero ("$12.34" -> 1234, "$-12.34" -> -1234).
double ParseMoney(std::string_view text);
// Dollars and cents, "$12.34" or "12.34"; fractions of a cent are dropped and amounts of
// 999999999 cents or more print as 9999999.99. A negative amount shows its magnitude with
// one "-" after the optional "$" ("$-12.34"), which ParseMoney reads back.
std::string FormatMoney(double cents, bool withDollarSign);

// Lengths, areas and volumes rounded for lists: whole feet, square feet and cubic feet, or
// metres, square metres and cubic metres to one decimal; other kinds unchanged.
double ToDisplayUnits(UnitKind kind, float value);
// The same in the unit system given (metric or imperial) rather than the setting's.
double ToDisplayUnits(UnitKind kind, float value, bool metric);
// A price per display unit of a list's kind (length, area, volume; others are per piece and stay as they are) in one
// unit system as a price per display unit of the other: per foot to per metre and so on, unrounded, so that a
// quantity priced in either costs the same.
double ConvertUnitPrice(UnitKind kind, double price, bool fromMetric, bool toMetric);
// The display unit of a list's kind: "ft", "sq ft", "cu ft", "m", "sq m", "cu m"; "" for the other kinds.
const char* DisplayUnitName(UnitKind kind, bool metric);
// The list quantity text: "12 ft", "3.5 sq m", "7 cu ft" ...; other kinds the whole number.
std::string FormatAreaOrVolume(UnitKind kind, float value);

// A plant age: "1 month", "6 months", "1 year", "2 years", with "+" after the number when
// the months exceed the largest age shown ("2+ years").
std::string FormatDuration(float months, float largestMonths);
