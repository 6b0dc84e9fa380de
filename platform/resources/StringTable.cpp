/*
 * Parses the string-table text into a map from id to unescaped text and answers lookups from it.
 * Parse takes one line at a time and skips a bad one without giving up the rest. The program's own
 * table is parsed on first use and shared by every later LoadString call.
 */
#include "platform/resources/StringTable.h"

#include <algorithm>
#include <charconv>

// The string-table file of `brellow`, embedded by the build (generated from
// resources/brellow/strings.txt).
extern const std::string_view brellowStringTableFile;

namespace {

// One pass from left to right, so an escaped backslash is used up before the next character is
// looked at: two backslashes and an n give a backslash and an n, not a line feed.
std::string Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            char next = text[i + 1];
            if (next == 'n') {
                out += '\n';
                ++i;
                continue;
            }
            if (next == 't') {
                out += '\t';
                ++i;
                continue;
            }
            if (next == '\\') {
                out += '\\';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

StringTable StringTable::Parse(std::string_view fileText, std::vector<std::string>* problems)
{
    StringTable table;
    std::size_t lineNumber = 0;
    auto report = [&](const char* what, std::string_view line) {
        if (problems)
            problems->push_back("line " + std::to_string(lineNumber) + ": " + what + ": " + std::string(line));
    };

    std::size_t pos = 0;
    while (pos < fileText.size()) {
        std::size_t end = fileText.find('\n', pos);
        if (end == std::string_view::npos)
            end = fileText.size();
        std::string_view line = fileText.substr(pos, end - pos);
        pos = end + 1;
        // Counted before blank lines and comments are skipped, so reported numbers match the lines
        // of the file.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;

        // Only the first tab separates; later ones stay in the text.
        std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            report("no tab after the id", line);
            continue;
        }
        int id = -1;
        std::string_view idText = line.substr(0, tab);
        auto [ptr, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        // The id must fill everything before the tab: "12 " fails on its blank, "-5" and "70000"
        // on the range.
        if (ec != std::errc() || ptr != idText.data() + idText.size() || id < 0 || id > 65535) {
            report("bad id", line);
            continue;
        }
        // emplace leaves an existing entry untouched, which is how the first text of an id wins.
        if (!table.texts.emplace(id, Unescape(line.substr(tab + 1))).second)
            report("id given twice", line);
    }
    return table;
}

const StringTable& StringTable::Program()
{
    static const StringTable table = Parse(brellowStringTableFile);
    return table;
}

const std::string* StringTable::Find(int id) const
{
    // The pointer leads into the table's own entry and is good only while the table lives.
    auto it = texts.find(id);
    return it == texts.end() ? nullptr : &it->second;
}

std::string StringTable::Get(int id) const
{
    const std::string* text = Find(id);
    return text ? *text : std::string();
}

std::vector<int> StringTable::Ids() const
{
    std::vector<int> ids;
    ids.reserve(texts.size());
    for (const auto& entry : texts)
        ids.push_back(entry.first);
    // The map has no order of its own, so the ids are sorted here.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::string LoadString(int id)
{
    return StringTable::Program().Get(id);
}
