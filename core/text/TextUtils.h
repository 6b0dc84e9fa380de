#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Small text helpers shared by the whole program. Names of data files,
// resources, classes and keys are compared without regard to case; the
// comparison folds ASCII letters only, so it is the same under every locale
// and never splits a UTF-8 sequence.

// <0, 0 or >0 as a sorts before, equals or sorts after b, case ignored.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
// True when text begins with prefix, case ignored.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
char ToLowerAscii(char c);

// Ordering for maps and sorted tables keyed without regard to case.
struct LessNoCase
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return CompareNoCase(a, b) < 0; }
};

// Pointer past leading blanks; null for null.
const char* SkipBlanks(const char* text);
// Pointer past leading blanks and tabs; null for null.
const char* SkipBlanksAndTabs(const char* text);

// The first occurrence of pattern in text, case ignored, or null (also for an
// empty or null text). An empty pattern matches at the start.
const char* FindNoCase(const char* text, const char* pattern);
// Position of the first occurrence, case ignored, or npos.
std::size_t FindNoCase(std::string_view text, std::string_view pattern);

// Removes every double-quote character in place.
void RemoveQuotes(char* text);
void RemoveQuotes(std::string& text);

// Copies at most size - 1 characters of source and always terminates (nothing
// is written when size is 0).
void CopyStringLimited(char* destination, const char* source, std::size_t size);

// The parts of text between the separators, in order, nothing trimmed; an
// empty text gives no parts ("a,,b" gives "a", "" and "b"; "a," gives "a"
// and ""). The parts replace what the list held.
void SplitString(std::string_view text, std::vector<std::string>& parts, char separator);

// Appends the parts of text between the separators (an empty text gives one
// empty part), then removes white space (space, tab, line feed, vertical tab,
// form feed, carriage return) from both ends of every entry of the list,
// those it held before included: " a , b,,c" gives "a", "b", "" and "c". The
// resource information files split their tab-separated lines with it.
void SplitFields(std::string_view text, std::vector<std::string>& fields, char separator);
// Appends the lines of text, each without its line feed, and answers how many
// were appended: an empty text gives none, a last line feed no empty last
// line, two line feeds in a row an empty line; carriage returns stay.
int SplitLines(std::string_view text, std::vector<std::string>& lines);
