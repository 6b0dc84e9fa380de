#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/math/Box.h"

class Object;
struct RayQuery;

// A uniform grid in x and z over the boxes of the objects whose pick stays inside their box
// (Object::IsPickBoundedByBox, the box Object::GetPickBounds), or inside a box in x and z (Object::GetPickPlan: the
// box reaches every height then), under the scene object list's pick. Asked with a query, it answers the positions in
// the update order whose objects the query must ask, ascending: every object whose pick is not bounded by its box
// (the terrain among them), and each bounded object whose box, grown by a margin larger than the rounding of any
// hit test, the query's segment may meet. The objects it leaves out cannot record a hit, so asking the answered
// objects in that order gives the same hit as asking every object. Objects picked only by the user on the screen
// (Object::IsPickedOnlyBySelection) are held apart and answered to selection queries alone: the ground probes that
// rebuilds cast by the thousand never walk past the ground areas and graders they cannot meet.
//
// The index is a copy of the order it was built over: it knows nothing of later changes. Its owner builds it again
// when the order changed, and moves the entry of an object whose box changed (Update), which a rebuild of every
// object's landscape does thousands of times between picks. It is used from one thread at a time.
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
    // The object's box (or whether its pick is bounded by it) may have changed: its entry follows. Nothing for an
    // object the order did not hold. False when the index cannot follow the change in place (the object joins or
    // leaves the objects every query asks, or too many boxes left the grid): it must be built again.
    bool Update(const Object* object);

    // Empties out, then appends the positions the query must ask, ascending (those of objects picked only by
    // selections for selection queries alone). False (out empty) when the index cannot answer: not built, too few
    // bounded objects, or a segment end that is not finite; the caller then asks every object.
    bool Collect(const RayQuery& query, std::vector<uint32_t>& out);
    // Whether the object at a position the last Collect answered for this query may still record a hit nearer
    // than the query's current one: false only for an object bounded by its box when the segment from the start to
    // the current hit, lengthened by a room far beyond the rounding of the hit tests and of a mesh's hit off its
    // triangle, misses that box grown by the room. An object bounded in x and z only is always asked, as is one
    // whose pick the box does not bound: the water's pick, which may take a hit a little beyond a nearer one, is of
    // those.
    bool MayHitBefore(uint32_t position, const RayQuery& query) const;

    // The segment of a query as Collect reads it: its ends, the margin of its hit tests' rounding, its length and
    // the largest of its coordinates' sizes.
    struct Segment
    {
        double start[3] = {0.0, 0.0, 0.0};
        double end[3] = {0.0, 0.0, 0.0};
        double margin = 0.0;
        double length = 0.0;
        double scale = 0.0;
    };
    static Segment SegmentOf(const RayQuery& query);
    // Whether a query may be one of a batch: its segment straight up or down with finite ends, and not a selection.
    static bool IsBatchable(const RayQuery& query);
    // A batch of such queries (IsBatchable) asked together: the positions in the update order some query must ask
    // (asked), ascending, each with the queries (indices into the batch, in no set order: each query's answer is its
    // own) whose Collect would have answered it, from members[starts[k]] up to members[starts[k + 1]]; and each
    // query's segment, for MayHitBefore. The objects near the batch are found once for all of it, and each query is
    // given exactly the positions Collect would give it, in the same order. False (asked empty) when Collect could
    // not answer.
    bool CollectBatch(const std::vector<RayQuery>& queries, std::vector<uint32_t>& asked, std::vector<uint32_t>& starts,
                      std::vector<uint32_t>& members, std::vector<Segment>& segments);
    // MayHitBefore for a query of a batch, with the segment CollectBatch gave it.
    bool MayHitBefore(uint32_t position, const RayQuery& query, const Segment& segment) const;

    // What the index holds: objects in the grid, objects every query asks, and objects whose boxes left the grid
    // since it was built (their boxes are tested on every query).
    int GetIndexedCount() const { return static_cast<int>(entries.size()); }
    int GetAlwaysCount() const { return static_cast<int>(always.size()); }
    int GetLargeCount() const { return static_cast<int>(large.size()); }
    // Of the objects every query asks, those that other queries than selections ask.
    int GetAlwaysGeneralCount() const { return static_cast<int>(alwaysGeneral.size()); }

private:
    // A bounded object: its box grown by its margin, its position in the update order, whether selections alone
    // meet it, and the cells it fills (the level, its columns c0..c1 and rows r0..r1), or level -1 when it is in the
    // large list instead.
    struct Entry
    {
        Box box;
        uint32_t position;
        bool selectionOnly = false;
        // Bounded in x and z only (its box reaches every height).
        bool plan = false;
        int level = -1;
        int c0 = 0;
        int c1 = -1;
        int r0 = 0;
        int r1 = -1;
    };
    // One level of the grid over the same extent: columns along x, rows along z, each cell's entries (those every
    // query may meet, and those only selections meet), and how many of each it holds.
    struct Level
    {
        int columns = 0;
        int rows = 0;
        double cellSizeX = 1.0;
        double cellSizeZ = 1.0;
        std::vector<std::vector<uint32_t>> cells;
        std::vector<std::vector<uint32_t>> selectionCells;
        size_t count = 0;
        size_t selectionCount = 0;
    };
    // Ground probes come in rows a little apart (a stream's water, a model's corners): a few areas in x and z
    // (the finest level's cells, a little widened), each with the entries of the grid whose boxes meet it in plan,
    // ascending by position, answer the probes inside them without walking the cells. A box that a segment straight
    // up or down inside the area meets also meets the area, so the exact test keeps the entries the cells would have
    // given. An area holds while the grid's cells are as they were when it was gathered (layout).
    struct ProbeArea
    {
        double minX = 0.0;
        double maxX = -1.0;
        double minZ = 0.0;
        double maxZ = -1.0;
        uint64_t layout = 0;
        std::vector<uint32_t> entries;
    };
    // What a position of the order holds: nothing (null), an object every query asks, or an entry.
    static constexpr int32_t kNoEntry = -1;
    static constexpr int32_t kAsked = -2;

    // The cell of an x or z on a level, clamped to the grid.
    int ColumnOf(const Level& level, double x) const;
    int RowOf(const Level& level, double z) const;
    // The grown box of a bounded object, or false when it is not bounded or its box is empty or not finite (it is
    // asked by every query).
    static bool GrownBox(Object& object, Box& grown, bool* planOnly = nullptr);
    // Puts the entry into the cells its box fills on the finest level where they are few, or into the large list
    // when it reaches beyond the grid; takes it out again.
    void Place(uint32_t entry);
    void Unplace(uint32_t entry);
    // Whether the segment from s to e may meet the entry's box grown by margin.
    static bool SegmentMayMeet(const Box& box, const double s[3], const double e[3], double margin);
    // Appends the entry's position once per query.
    void Visit(uint32_t entry, const double s[3], const double e[3], double margin, std::vector<uint32_t>& found);
    // A new mark for the entries the current walk meets (an entry lies in several cells).
    void NextVisitStamp();
    // The area kept for a segment straight up or down at x, z, whose margin takes it that far each side (other
    // queries than selections): one that holds it, or one gathered anew around it in place of the oldest; null
    // when no area can be trusted to hold it (coordinates far beyond any landscape's).
    const ProbeArea* AreaFor(double x, double z, double margin);

    bool built = false;
    // The order it was built over, what each position holds, and where each object stands in it.
    std::vector<Object*> objects;
    std::vector<int32_t> held;
    std::unordered_map<const Object*, uint32_t> positions;
    std::vector<Entry> entries;
    // Positions of the objects every query asks, ascending, and of those of them that are not picked only by
    // selections.
    std::vector<uint32_t> always;
    std::vector<uint32_t> alwaysGeneral;
    // Whether the object at each position is picked only by selections, as it answered when the index was built.
    std::vector<uint8_t> selectionOnlyAt;
    // Entries beyond the grid (moved out of it since it was built).
    std::vector<uint32_t> large;
    // The most entries the large list may take through updates before the grid must be built again.
    size_t largeLimit = 0;
    // The grid's extent (the union of the grown boxes in x and z when it was built), and its levels, finest first.
    double originX = 0.0;
    double originZ = 0.0;
    double endX = 0.0;
    double endZ = 0.0;
    std::vector<Level> levels;
    // The segment of the last query Collect answered.
    Segment querySegment;
    // The entries the current query found, before the objects every query asks join them.
    std::vector<uint32_t> collected;
    // Marks an entry found by the current query (an entry lies in several cells).
    std::vector<uint32_t> visitMarks;
    uint32_t visitStamp = 0;
    static constexpr size_t kProbeAreas = 16;
    ProbeArea probeAreas[kProbeAreas];
    // The area the last probe found, and the one the next new area takes the place of.
    size_t lastProbeArea = 0;
    size_t nextProbeArea = 0;
    // Counts every change of what the cells hold.
    uint64_t layout = 1;
    // CollectBatch's own lists, kept from one batch to the next: the entries near the batch, the queries sorted
    // into small cells over the batch's extent (their first index in binned for each cell), and the entries'
    // queries before they are put in order.
    std::vector<uint32_t> batchEntries;
    std::vector<uint32_t> binStarts;
    std::vector<uint32_t> binned;
    std::vector<uint32_t> binOf;
};
