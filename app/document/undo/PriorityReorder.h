#pragma once

#include <cstdint>
#include <vector>

#include "core/base/ObjectHandle.h"

// The renumbering behind the order commands: the scene objects of one band, sorted by their priority, with the
// selected ones moved to the top (after the others) or to the bottom (before them), numbered band + 1, band + 2,
// ... in that order. It works on the render priority (drawing order) or on the update priority (sculpting order).
class PriorityReorder
{
public:
    // One renumbered object.
    struct Record
    {
        ObjectHandle object;
        uint32_t oldPriority = 0;
        uint32_t newPriority = 0;
    };

    // Which priority the reorder works on.
    enum class Kind
    {
        Render,
        Update,
    };

    // Renumbers the scene's objects of the band at once and answers the records. Empty (nothing changed) when the
    // band has no objects, none of them or all of them are selected, or every object keeps its priority.
    static std::vector<Record> Renumber(Kind kind, uint32_t band, bool toBottom);
    // Gives every record's object that still resolves its new (or old) priority, then sorts the scene's order of
    // that kind again.
    static void Apply(Kind kind, const std::vector<Record>& records, bool useNew);
};
