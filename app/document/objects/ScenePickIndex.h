#pragma once

#include <cstdint>
#include <vector>

#include "core/math/Box.h"

class Object;
struct RayQuery;

// A uniform grid in x and z over the boxes of the objects whose pick stays inside their box
// (Object::IsPickBoundedByBox), under the scene object list's pick. Asked with a query, it answers the positions in
// the update order whose objects the query must ask, ascending: every object whose pick is not bounded by its box
// (the terrain among them), and each bounded object whose box, grown by a margin larger than the rounding of any
// hit test, the query's segment may meet. The objects it leaves out cannot record a hit, so asking the answered
// objects in that order gives the same hit as asking every object.
//
// The index is a copy: it knows nothing of later changes. Its owner rebuilds it when the order changed or when
// Object::GetBoundsGeneration moved on since Build. It is used from one thread at a time.
class ScenePickIndex
{
public:
    // Fewer bounded objects than this are not worth a grid: Collect then answers false.
    static constexpr int kMinIndexedObjects = 16;

    ScenePickIndex() = default;
    ScenePickIndex(const ScenePickIndex&) = delete;
    ScenePickIndex& operator=(const ScenePickIndex&) = delete;

    // Rebuilds over the update order (null entries are never answered); reads every bounded object's box once.
    void Build(const std::vector<Object*>& order);
    // Forgets everything; Collect answers false until the next Build.
    void Clear();

    // Empties out, then appends the positions the query must ask, ascending. False (out empty) when the index cannot
    // answer: not built, too few bounded objects, or a segment end that is not finite; the caller then asks every
    // object.
    bool Collect(const RayQuery& query, std::vector<uint32_t>& out);

    // What the last Build found: objects in the grid, objects every query asks, objects too large for the grid
    // (their boxes are tested on every query).
    int GetIndexedCount() const { return static_cast<int>(entries.size()); }
    int GetAlwaysCount() const { return static_cast<int>(always.size()); }
    int GetLargeCount() const { return static_cast<int>(large.size()); }

private:
    // A bounded object: its box grown by its margin, and its position in the update order.
    struct Entry
    {
        Box box;
        uint32_t position;
    };

    // The cell range of an x or z interval, clamped to the grid.
    int ColumnOf(double x) const;
    int RowOf(double z) const;
    // Whether the segment from s to e may meet the entry's box grown by margin.
    static bool SegmentMayMeet(const Box& box, const double s[3], const double e[3], double margin);
    // Appends the entry's position once per query.
    void Visit(uint32_t entry, const double s[3], const double e[3], double margin, std::vector<uint32_t>& found);

    bool built = false;
    std::vector<Entry> entries;
    // Positions of the objects every query asks, ascending.
    std::vector<uint32_t> always;
    // Entries too large for the grid.
    std::vector<uint32_t> large;
    // The grid: columns along x, rows along z; each cell's entries, ascending, at cellItems[cellStart[c]] up to
    // cellItems[cellStart[c + 1]].
    int columns = 0;
    int rows = 0;
    double originX = 0.0;
    double originZ = 0.0;
    double cellSizeX = 1.0;
    double cellSizeZ = 1.0;
    // The grid's extent (the union of the grown boxes in x and z).
    double endX = 0.0;
    double endZ = 0.0;
    std::vector<uint32_t> cellStart;
    std::vector<uint32_t> cellItems;
    // Marks an entry found by the current query (an entry lies in several cells).
    std::vector<uint32_t> visitMarks;
    uint32_t visitStamp = 0;
};
