/*
 * Appends to the list and searches it front to back with the ASCII case folding of TextUtils, so
 * the earliest of several matches wins.
 */
#include "core/text/StringList.h"

#include "core/text/TextUtils.h"

int StringList::Add(std::string text)
{
    push_back(std::move(text));
    return static_cast<int>(size()) - 1;
}

int StringList::IndexOf(std::string_view text) const
{
    for (std::size_t i = 0; i < size(); ++i) {
        if (EqualsNoCase((*this)[i], text))
            return static_cast<int>(i);
    }
    return -1;
}

int StringList::FindContaining(std::string_view text) const
{
    for (std::size_t i = 0; i < size(); ++i) {
        // Empty text matches the first entry, even an empty one.
        if (FindNoCase(std::string_view((*this)[i]), text) != std::string_view::npos)
            return static_cast<int>(i);
    }
    return -1;
}
