#pragma once

#include <string>
#include <string_view>
#include <vector>

// An ordered list of strings with the case-insensitive searches the program
// uses on file lists, category names and choices. It is a plain vector of
// strings otherwise; StringArray is the same list under the name the
// indexed-array callers use.
class StringList : public std::vector<std::string>
{
public:
    using std::vector<std::string>::vector;

    // Appends text and returns its position.
    int Add(std::string text);
    // Position of the first string equal to text, case ignored, or -1.
    int IndexOf(std::string_view text) const;
    // Position of the first string that contains text, case ignored, or -1.
    int FindContaining(std::string_view text) const;
};

using StringArray = StringList;
