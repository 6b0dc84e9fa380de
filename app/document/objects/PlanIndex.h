#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/base/ObjectHandle.h"
#include "core/math/Box.h"

class Object;

// The boxes of a list of objects in plan (x and z) in a grid, for the objects whose box may meet a rectangle: each
// model told of an open of thousands of ponds asks for those under it alone. The index follows the box changes told
// after it was built (Object::NoteBoundsChanged): an object of the list that told one is answered to every ask from
// then on, and a change that named no object, or one no longer recorded, builds the grid again. Used on the
// document's thread.
class PlanIndex
{
public:
    // The list must stay as it is while the index is used.
    explicit PlanIndex(const std::vector<Object*>& objects);

    // Appends, in ascending order and each once, the places in the list of every object whose box meets box in plan
    // now (edges included), and maybe of others: an object whose box is not a number anywhere, or spans very many
    // cells, is answered always, and a box that is not a number anywhere is met by every object.
    void Overlapping(const Box& box, std::vector<uint32_t>& out);
    // The place in the list of the object whose own handle is handle, or -1.
    int32_t Find(const ObjectHandle& handle) const;

private:
    struct CellRange
    {
        int32_t left, top, right, bottom;
    };

    void Build();
    void FollowChanges();
    bool Cells(const Box& box, CellRange& range) const;

    const std::vector<Object*>& objects;
    // The grid: columns x rows cells of cellSize from origin in plan, each the places of the objects over it.
    float originX = 0.0f, originZ = 0.0f, cellSize = 1.0f;
    int32_t columns = 1, rows = 1;
    std::vector<uint32_t> cellStart;
    std::vector<uint32_t> cellObjects;
    // The places answered to every ask, and whether a place is among them.
    std::vector<uint32_t> always;
    std::vector<uint8_t> isAlways;
    // The ask each place was last answered to, so that one over many cells is answered once.
    std::vector<uint32_t> lastAsk;
    uint32_t asks = 0;
    // The box change count the grid holds the boxes of.
    uint64_t generation = 0;
    std::unordered_map<const Object*, uint32_t> places;
    std::unordered_map<uint64_t, uint32_t> placesByHandle;
};
