#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A table of texts keyed by string id, read from the text form of a string-table file:
// one entry a line, the decimal id, a tab and the text. In the text "\n" stands for a line
// feed, "\t" for a tab and "\\" for a backslash; any other backslash is kept as it is.
// Trailing blanks are part of the text. Empty lines and lines that begin with '#' are
// skipped; a line may end in CR LF. The program's own table is built into the program.
class StringTable
{
public:
    StringTable() = default;

    // Reads the entries of a string-table file. Lines that are not entries (no tab, an id
    // that is not a number in 0..65535, an id given twice) are skipped and, when problems is
    // given, described there one line each; the first entry of an id wins.
    static StringTable Parse(std::string_view fileText, std::vector<std::string>* problems = nullptr);

    // The texts of the program `brellow`, parsed once from the embedded file.
    static const StringTable& Program();

    // The text of an id, or null when the table holds none.
    const std::string* Find(int id) const;
    // The text of an id, or the empty text when the table holds none.
    std::string Get(int id) const;
    bool Has(int id) const { return Find(id) != nullptr; }
    std::size_t Count() const { return texts.size(); }

    // Every id of the table, ascending.
    std::vector<int> Ids() const;

private:
    std::unordered_map<int, std::string> texts;
};

// The text of the program's string id, empty when the id has no string: the program's
// "load string" service, on which messages, command prompts and labels are built.
std::string LoadString(int id);
