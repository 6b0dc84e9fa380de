/*
 * Compares, searches, cleans and splits text. The functions that ignore case all come down to
 * ToLowerAscii: CompareNoCase folds byte by byte, EqualsNoCase puts a length check before it, and
 * the prefix test and the search apply EqualsNoCase to slices. The splitters cut a shrinking view
 * at each separator and copy the pieces out; SplitString replaces the list, while SplitFields and
 * SplitLines append to it.
 */
#include "core/text/TextUtils.h"

#include <algorithm>
#include <cstring>

char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int CompareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, bytes from 0x80 up sort after ASCII whether or not char is signed.
        const auto ca = static_cast<unsigned char>(ToLowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(ToLowerAscii(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    // With equal beginnings the shorter text sorts first: "ab" before "ABC".
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

const char* SkipBlanks(const char* text)
{
    if (!text)
        return nullptr;
    while (*text == ' ')
        ++text;
    return text;
}

const char* SkipBlanksAndTabs(const char* text)
{
    if (!text)
        return nullptr;
    while (*text == ' ' || *text == '\t')
        ++text;
    return text;
}

std::size_t FindNoCase(std::string_view text, std::string_view pattern)
{
    if (pattern.size() > text.size())
        return std::string_view::npos;
    for (std::size_t i = 0; i + pattern.size() <= text.size(); ++i) {
        if (EqualsNoCase(text.substr(i, pattern.size()), pattern))
            return i;
    }
    return std::string_view::npos;
}

const char* FindNoCase(const char* text, const char* pattern)
{
    if (!text || !*text || !pattern)
        return nullptr;
    const std::size_t at = FindNoCase(std::string_view(text), std::string_view(pattern));
    return at == std::string_view::npos ? nullptr : text + at;
}

void RemoveQuotes(char* text)
{
    if (!text)
        return;
    // The write position never passes the read position, so the text can be compacted within its
    // own buffer.
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (*in != '"')
            *out++ = *in;
    }
    *out = '\0';
}

void RemoveQuotes(std::string& text)
{
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
}

void CopyStringLimited(char* destination, const char* source, std::size_t size)
{
    if (!destination || size == 0)
        return;
    std::size_t n = 0;
    if (source) {
        // Stopping at n + 1 keeps a byte for the terminator: size 4 and "abcdef" copy "abc". A
        // null source leaves n at 0 and gives an empty string.
        while (n + 1 < size && source[n])
            ++n;
        std::memcpy(destination, source, n);
    }
    destination[n] = '\0';
}

void SplitString(std::string_view text, std::vector<std::string>& parts, char separator)
{
    // text must not view an entry of parts, since clearing destroys those strings before text is
    // read.
    parts.clear();
    if (text.empty())
        return;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.emplace_back(text.substr(0, at));
        // Tested after the part is added, so the piece behind the last separator is kept even when
        // empty.
        if (at == std::string_view::npos)
            return;
        text.remove_prefix(at + 1);
    }
}

namespace {

bool IsFieldBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void TrimField(std::string& field)
{
    std::size_t end = field.size();
    while (end > 0 && IsFieldBlank(field[end - 1]))
        --end;
    // The forward scan stops at the trimmed end, so a field of blanks alone becomes empty.
    std::size_t start = 0;
    while (start < end && IsFieldBlank(field[start]))
        ++start;
    field = field.substr(start, end - start);
}

} // namespace

void SplitFields(std::string_view text, std::vector<std::string>& fields, char separator)
{
    for (;;) {
        const std::size_t at = text.find(separator);
        fields.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    for (std::string& field : fields)
        TrimField(field);
}

int SplitLines(std::string_view text, std::vector<std::string>& lines)
{
    int count = 0;
    // A final line feed leaves an empty view, which ends the loop: "a\n" counts 1, "a\n\nb" counts
    // 3.
    while (!text.empty()) {
        const std::size_t at = text.find('\n');
        lines.emplace_back(text.substr(0, at));
        ++count;
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    return count;
}
