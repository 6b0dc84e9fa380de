// The installed font families, judged by fontconfig's own tool.

#include "platform/text/FontFamilies.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The output of a command, or nothing when it cannot run.
bool RunCommand(const char* command, std::string& output)
{
    // The deleter closes the pipe when the pointer goes out of scope with the pipe still open.
    // popen starts a shell, so it can succeed even when the command itself does not exist.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command, "r"), ::pclose);
    if (!pipe)
        return false;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        output.append(buffer, got);
    // release() hands the pipe over, so pclose runs once and its result can be read. A missing
    // command makes the shell exit with 127, which gives false here.
    return ::pclose(pipe.release()) == 0;
}

// The first family name of each line of `fc-list : family` (names are joined
// by commas; a comma inside a name is written "\,").
std::vector<std::string> FirstFamilies(const std::string& listing)
{
    // The set drops a family repeated on several lines and leaves the names in byte order.
    std::set<std::string> names;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos)
            end = listing.size();
        std::string name;
        for (size_t i = start; i < end; ++i) {
            // The character after a backslash is taken as it is, so `Foo\,Bar,Baz` gives
            // "Foo,Bar": the first comma belongs to the name and the second ends it.
            if (listing[i] == '\\' && i + 1 < end) {
                name += listing[++i];
                continue;
            }
            if (listing[i] == ',')
                break;
            name += listing[i];
        }
        if (!name.empty())
            names.insert(name);
        // When the last line has no newline, end is the listing's size and start moves one past
        // it, which ends the loop.
        start = end + 1;
    }
    return {names.begin(), names.end()};
}

std::string Lower(std::string text)
{
    // Only ASCII letters change, whatever the locale, so the bytes of UTF-8 names stay as they
    // are.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

TEST(FontFamilies, AreTheScalableFamiliesFontconfigListsSortedWithoutRegardToCase)
{
    std::string listing;
    if (!RunCommand("fc-list :scalable=true family 2>/dev/null", listing))
        GTEST_SKIP() << "fc-list did not run";
    std::vector<std::string> expected = FirstFamilies(listing);
    std::stable_sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        const std::string la = Lower(a);
        const std::string lb = Lower(b);
        // Names that differ only in case fall back to byte order, so "ABC" comes before "abc" and
        // the expected order is fixed.
        return la != lb ? la < lb : a < b;
    });

    std::vector<std::string> families;
    ListFontFamilies(families);
    EXPECT_EQ(families, expected);
    EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end())
        << "the package's fonts are installed with the program";
}

TEST(FontFamilies, AreAppendedAndTheWholeListIsSorted)
{
    std::vector<std::string> families{"zzz Last", "AAA first"};
    ListFontFamilies(families);
    // The two given names and at least one listed family.
    ASSERT_GE(families.size(), 3u);
    EXPECT_EQ(families.front(), "AAA first");
    EXPECT_EQ(families.back(), "zzz Last");
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end(),
                               [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); }));
}

} // namespace
