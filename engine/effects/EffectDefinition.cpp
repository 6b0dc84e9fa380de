#include "engine/effects/EffectDefinition.h"

#include <cstring>
#include <string_view>

#include "core/io/DataStream.h"

bool EffectDefinition::Read(DataStream& stream, PropertyBag& properties)
{
    char line[kMaxLine];
    // The line reader answers 0 for an empty line as at the end: either ends the definition.
    while (stream.ReadLine(line, kMaxLine) > 0) {
        // A CR LF line end leaves an empty line empty.
        if (line[0] == '\0')
            break;
        std::string_view text(line);
        const size_t start = text.find_first_not_of(' ');
        text.remove_prefix(start == std::string_view::npos ? text.size() : start);
        if (text.substr(0, 2) == "//")
            continue;
        const size_t equals = text.find('=');
        if (equals == std::string_view::npos)
            return false;
        properties.Add(text.substr(0, equals), text.substr(equals + 1));
    }
    return true;
}
