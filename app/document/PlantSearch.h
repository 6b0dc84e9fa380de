#pragma once

#include <array>
#include <string>

// The plant search filter of the content catalog's "Search..." category: a
// common-name and a botanical-name text and which plant types and hardiness
// zones to show. It lives for the run only. Every flag starts set and the
// texts empty.
struct PlantSearch
{
    // Annuals, Perennials, Water Garden, Trees and Shrubs, in that order.
    static constexpr int kCategoryCount = 5;
    // Zones 1 to 11.
    static constexpr int kZoneCount = 11;

    std::string nameText;
    std::string botanicalText;
    std::array<bool, kCategoryCount> categories{true, true, true, true, true};
    // All five categories are set.
    bool allCategories = true;
    std::array<bool, kZoneCount> zones{true, true, true, true, true, true, true, true, true, true, true};
    // All eleven zones are set.
    bool allZones = true;

    // Sets the two "all" flags from the flags they summarise.
    void UpdateAllFlags();

    bool operator==(const PlantSearch&) const = default;
};
