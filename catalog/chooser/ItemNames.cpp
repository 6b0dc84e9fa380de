/*
 * Orders a catalog's file paths so that numbered names follow their numbers. SortItemNames gives
 * pairs of paths to CompareItemNames, which weighs TrailingNumber values only when SameNameStem
 * finds the titles alike up to their first digit; in the other cases the whole file names decide.
 */
#include "catalog/chooser/ItemNames.h"

#include <algorithm>
#include <limits>

#include "core/text/PathUtils.h"
#include "core/text/TextUtils.h"

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

size_t StemLength(std::string_view title)
{
    size_t at = 0;
    while (at < title.size() && !IsDigit(title[at]))
        ++at;
    return at;
}

} // namespace

bool SameNameStem(std::string_view titleA, std::string_view titleB)
{
    const size_t length = StemLength(titleA);
    return length == StemLength(titleB) && EqualsNoCase(titleA.substr(0, length), titleB.substr(0, length));
}

int64_t TrailingNumber(std::string_view title)
{
    size_t start = title.size();
    // Stopping at 1 leaves the first character out: "12" reads as 2, and "7" has no number.
    while (start > 1 && IsDigit(title[start - 1]))
        --start;
    if (start == title.size())
        return -1;
    constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
    int64_t number = 0;
    for (size_t at = start; at < title.size(); ++at) {
        const int digit = title[at] - '0';
        // Tested before the multiplication, so the next line can't overflow.
        if (number > (kLargest - digit) / 10)
            return kLargest;
        number = number * 10 + digit;
    }
    return number;
}

bool CompareItemNames(std::string_view a, std::string_view b)
{
    const std::string nameA = FileNameOfPath(a);
    const std::string nameB = FileNameOfPath(b);
    const std::string titleA = FileTitle(a);
    const std::string titleB = FileTitle(b);
    if (!SameNameStem(titleA, titleB))
        return CompareNoCase(nameA, nameB) < 0;
    const int64_t numberA = TrailingNumber(titleA);
    const int64_t numberB = TrailingNumber(titleB);
    // With chair and chair2 the stems agree but chair has no number, so the file names decide.
    if (numberA < 0 || numberB < 0)
        return CompareNoCase(nameA, nameB) < 0;
    return numberA < numberB;
}

void SortItemNames(std::vector<std::string>& paths)
{
    // A merge sort only ever compares elements inside the range, whatever the comparisons answer.
    std::stable_sort(paths.begin(), paths.end(),
                     [](const std::string& a, const std::string& b) { return CompareItemNames(a, b); });
}
