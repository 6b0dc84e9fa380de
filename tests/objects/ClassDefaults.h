#pragma once

#include <string>

#include "app/document/properties/DefaultPropSet.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassRegistry.h"

// Every registered default list emptied, and the sets let go.
inline void ClearClassDefaults()
{
    for (const auto& set : GetDefaultPropSets())
        if (set->GetList())
            set->GetList()->Clear();
    ClearDefaultProps();
}

// The class initialisations as the program's start-up runs them, every list built from empty: the registered sets,
// and with them the "[DefaultProps]" block, are the program's whatever ran before in this process.
inline void InitClassesAsAtStartUp()
{
    ClearClassDefaults();
    ClassRegistry::Get().InitClasses();
}

// The classes whose default sets earlier builds titled under id 1, by their display names.
inline constexpr const char* kRetitled[] = {"Region",      "Area Grader", "Path Grader", "Slope",
                                            "Height Grid", "Height Map",  "Rock Border"};

// A landscape's text with the titles of those classes' default sets moved from id 2 to id 1, as earlier builds
// wrote them; count gets how many titles were moved, and stray how many stood under id 1 already.
inline std::string WithEarlierDefaultTitles(std::string text, int& count, int& stray)
{
    count = 0;
    stray = 0;
    const size_t block = text.find("\n[DefaultProps]=");
    const size_t end = text.find("\n[ViewSettings", block);
    if (block == std::string::npos || end == std::string::npos)
        return text;
    std::string defaults = text.substr(block, end - block);
    for (const char* name : kRetitled) {
        const std::string now = std::string("\nID2=Add ") + name + "\n";
        const std::string landed = std::string("\nID1=Add ") + name + "\n";
        for (size_t at = defaults.find(landed); at != std::string::npos; at = defaults.find(landed, at + 1))
            ++stray;
        for (size_t at = defaults.find(now); at != std::string::npos; at = defaults.find(now, at + 1)) {
            defaults.replace(at, now.size(), landed);
            ++count;
        }
    }
    return text.replace(block, end - block, defaults);
}
