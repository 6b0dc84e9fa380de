#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The order of a catalog's items in the chooser: by file name without regard to case, except that names of one
// stem (the title up to its first digit) with trailing numbers sort by those numbers, so chair2 comes before
// chair10.

// True when a sorts before b (their file names with extension compared as above).
bool CompareItemNames(std::string_view a, std::string_view b);
// The titles' stems (each up to its first decimal digit) are the same, case ignored.
bool SameNameStem(std::string_view titleA, std::string_view titleB);
// The number the title ends with (its first character never counts), or -1 when it ends with no digit; a number too
// large for 63 bits reads as the largest such number.
int64_t TrailingNumber(std::string_view title);
// Sorts the paths with CompareItemNames. The order is stable, and a folder of hostile names, whose comparisons need
// not agree with each other, still sorts without harm.
void SortItemNames(std::vector<std::string>& paths);
