/*
 * Cuts single lines out of string resources: the three getters load a text by id and let TextLine
 * pick the line, while PanelTitle fills one resource text with another.
 */
#include "core/text/StringResource.h"

#include "core/base/Program.h"
#include "platform/resources/StringTable.h"

std::string TextLine(const std::string& text, int line)
{
    std::size_t start = 0;
    for (int i = 0; i < line; ++i) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string::npos)
            break; // fewer lines: the last one there is
        start = feed + 1;
    }
    if (start == 0 && line > 0)
        return text;
    const std::size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string StringResourceFirstLine(int id)
{
    return TextLine(LoadString(id), 0);
}

std::string StringResourceSecondLine(int id)
{
    return TextLine(LoadString(id), 1);
}

std::string StringResourceThirdLine(int id)
{
    return TextLine(LoadString(id), 2);
}

std::string PanelTitle(int formatId, int nameId)
{
    return Program::FormatStringResource(formatId, LoadString(nameId).c_str());
}
