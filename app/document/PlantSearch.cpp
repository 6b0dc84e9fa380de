/*
 * Rederives both summary flags from the arrays, so call it after changing either.
 */
#include "app/document/PlantSearch.h"

#include <algorithm>

void PlantSearch::UpdateAllFlags()
{
    allCategories = std::all_of(categories.begin(), categories.end(), [](bool on) { return on; });
    allZones = std::all_of(zones.begin(), zones.end(), [](bool on) { return on; });
}
