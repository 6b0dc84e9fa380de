#include "app/document/objects/ScenePickIndex.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/document/objects/Object.h"
#include "core/geometry/RayQuery.h"

namespace {

// A bounded object fills at most this many cells of a level: a larger one goes to a coarser level.
constexpr int kMaxCellsPerObject = 64;
// The grid's side never exceeds this many cells.
constexpr int kMaxSide = 4096;
// Each level's cells are this many times as wide as the level's below.
constexpr double kLevelStep = 4.0;
// The height an object bounded in x and z only reaches, up and down.
constexpr float kEveryHeight = 1e30f;

bool IsFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float LargestMagnitude(const Box& box)
{
    return std::max({std::fabs(box.min.x), std::fabs(box.min.y), std::fabs(box.min.z), std::fabs(box.max.x),
                     std::fabs(box.max.y), std::fabs(box.max.z)});
}

// The room a hit test's own float rounding needs around a box: far beyond the rounding of a box test or a triangle
// test at the box's magnitude, and still small against any object.
float BoxMargin(const Box& box)
{
    return 1e-3f + 1e-5f * LargestMagnitude(box);
}

void ToArray(const Vec3& v, double out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// SegmentMayMeet for a segment straight up or down from (x, z), between the heights low and high, in line: ground
// probes come by the million.
inline bool VerticalMayMeet(const Box& box, double x, double z, double low, double high, double margin)
{
    return x >= box.min.x - margin && x <= box.max.x + margin && z >= box.min.z - margin && z <= box.max.z + margin &&
           high >= box.min.y - margin && low <= box.max.y + margin;
}

} // namespace

void ScenePickIndex::Clear()
{
    built = false;
    objects.clear();
    held.clear();
    positions.clear();
    entries.clear();
    always.clear();
    alwaysGeneral.clear();
    selectionOnlyAt.clear();
    large.clear();
    largeLimit = 0;
    levels.clear();
    visitMarks.clear();
    visitStamp = 0;
    ++layout;
}

int ScenePickIndex::ColumnOf(const Level& level, double x) const
{
    const double cell = (x - originX) / level.cellSizeX;
    if (!(cell >= 0.0))
        return 0;
    if (cell >= static_cast<double>(level.columns))
        return level.columns - 1;
    return static_cast<int>(cell);
}

int ScenePickIndex::RowOf(const Level& level, double z) const
{
    const double cell = (z - originZ) / level.cellSizeZ;
    if (!(cell >= 0.0))
        return 0;
    if (cell >= static_cast<double>(level.rows))
        return level.rows - 1;
    return static_cast<int>(cell);
}

bool ScenePickIndex::GrownBox(Object& object, Box& grown, bool* planOnly)
{
    Box plan;
    const bool inPlan = !object.IsPickBoundedByBox() && object.GetPickPlan(plan);
    if (!object.IsPickBoundedByBox() && !inPlan)
        return false;
    const Box& box = inPlan ? plan : object.GetPickBounds();
    // A box that is empty or not finite bounds nothing the grid could hold: such an object is simply asked.
    if (box.IsEmpty() || !IsFinite(box.min) || !IsFinite(box.max))
        return false;
    const float margin = BoxMargin(box);
    const Vec3 grow(margin, margin, margin);
    grown = Box(box.min - grow, box.max + grow);
    // An object bounded in x and z only reaches every height.
    if (planOnly)
        *planOnly = inPlan;
    if (inPlan) {
        grown.min.y = -kEveryHeight;
        grown.max.y = kEveryHeight;
    }
    return true;
}

void ScenePickIndex::Place(uint32_t entry)
{
    ++layout;
    Entry& e = entries[entry];
    e.level = -1;
    // A box beyond the grid's extent cannot be found through its border cells: it is tested on every query. Other
    // boxes go to the finest level on which they fill few cells.
    const bool inside = e.box.min.x >= originX && e.box.max.x <= endX && e.box.min.z >= originZ && e.box.max.z <= endZ;
    for (size_t k = 0; inside && k < levels.size(); ++k) {
        Level& level = levels[k];
        const int c0 = ColumnOf(level, e.box.min.x);
        const int c1 = ColumnOf(level, e.box.max.x);
        const int r0 = RowOf(level, e.box.min.z);
        const int r1 = RowOf(level, e.box.max.z);
        if (static_cast<int64_t>(c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCellsPerObject)
            continue;
        e.level = static_cast<int>(k);
        e.c0 = c0;
        e.c1 = c1;
        e.r0 = r0;
        e.r1 = r1;
        ++(e.selectionOnly ? level.selectionCount : level.count);
        std::vector<std::vector<uint32_t>>& cells = e.selectionOnly ? level.selectionCells : level.cells;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                cells[static_cast<size_t>(r) * static_cast<size_t>(level.columns) + static_cast<size_t>(c)].push_back(
                    entry);
        return;
    }
    large.push_back(entry);
}

void ScenePickIndex::Unplace(uint32_t entry)
{
    ++layout;
    const Entry& e = entries[entry];
    if (e.level < 0) {
        auto found = std::find(large.begin(), large.end(), entry);
        if (found != large.end())
            large.erase(found);
        return;
    }
    Level& level = levels[static_cast<size_t>(e.level)];
    --(e.selectionOnly ? level.selectionCount : level.count);
    std::vector<std::vector<uint32_t>>& cells = e.selectionOnly ? level.selectionCells : level.cells;
    for (int r = e.r0; r <= e.r1; ++r) {
        for (int c = e.c0; c <= e.c1; ++c) {
            std::vector<uint32_t>& cell =
                cells[static_cast<size_t>(r) * static_cast<size_t>(level.columns) + static_cast<size_t>(c)];
            auto found = std::find(cell.begin(), cell.end(), entry);
            if (found != cell.end()) {
                *found = cell.back();
                cell.pop_back();
            }
        }
    }
}

void ScenePickIndex::Build(const std::vector<Object*>& order)
{
    Clear();
    built = true;
    objects = order;
    held.assign(order.size(), kNoEntry);
    selectionOnlyAt.assign(order.size(), 0);
    positions.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        Object* object = order[i];
        if (!object)
            continue;
        const auto position = static_cast<uint32_t>(i);
        positions.emplace(object, position);
        const bool selectionOnly = object->IsPickedOnlyBySelection();
        selectionOnlyAt[i] = selectionOnly ? 1 : 0;
        Box grown;
        bool plan = false;
        if (!GrownBox(*object, grown, &plan)) {
            held[i] = kAsked;
            always.push_back(position);
            if (!selectionOnly)
                alwaysGeneral.push_back(position);
            continue;
        }
        held[i] = static_cast<int32_t>(entries.size());
        entries.push_back(Entry{grown, position, selectionOnly, plan});
    }
    if (entries.size() < static_cast<size_t>(kMinIndexedObjects))
        return;

    originX = entries.front().box.min.x;
    originZ = entries.front().box.min.z;
    endX = entries.front().box.max.x;
    endZ = entries.front().box.max.z;
    for (const Entry& entry : entries) {
        originX = std::min(originX, static_cast<double>(entry.box.min.x));
        originZ = std::min(originZ, static_cast<double>(entry.box.min.z));
        endX = std::max(endX, static_cast<double>(entry.box.max.x));
        endZ = std::max(endZ, static_cast<double>(entry.box.max.z));
    }
    // About one object a cell on the finest level, the cells about square; a line of objects gets a line of cells.
    // Each further level's cells are kLevelStep times as wide, up to a level of one cell, so that a box many times an
    // object's size (a grader's reach, a slope's band) fills a few cells of a coarser level instead of being tested
    // by every query.
    const double width = endX - originX;
    const double depth = endZ - originZ;
    const auto count = static_cast<double>(entries.size());
    double cell = std::sqrt(width * depth / count);
    if (!(cell > 0.0))
        cell = std::max(width, depth) / count;
    if (!(cell > 0.0))
        cell = 1.0;
    for (;;) {
        Level level;
        level.columns = static_cast<int>(std::clamp(std::ceil(width / cell), 1.0, static_cast<double>(kMaxSide)));
        level.rows = static_cast<int>(std::clamp(std::ceil(depth / cell), 1.0, static_cast<double>(kMaxSide)));
        level.cellSizeX = width > 0.0 ? width / level.columns : 1.0;
        level.cellSizeZ = depth > 0.0 ? depth / level.rows : 1.0;
        level.cells.assign(static_cast<size_t>(level.columns) * static_cast<size_t>(level.rows), {});
        level.selectionCells.assign(level.cells.size(), {});
        const bool last = level.columns == 1 && level.rows == 1;
        levels.push_back(std::move(level));
        if (last)
            break;
        cell *= kLevelStep;
    }
    for (size_t i = 0; i < entries.size(); ++i)
        Place(static_cast<uint32_t>(i));
    // Boxes moved out of the grid join the large list; past this many the grid no longer pays and is built again.
    largeLimit = large.size() + 16 + entries.size() / 16;
    visitMarks.assign(entries.size(), 0);
}

bool ScenePickIndex::Update(const Object* changed)
{
    if (!built)
        return true;
    // Only the object's address is looked up: a change told by an object the order does not hold touches nothing.
    const auto found = positions.find(changed);
    if (found == positions.end())
        return true;
    const uint32_t position = found->second;
    Object& object = *objects[position];
    // An object that changed its answer cannot move between the lists in place.
    if (object.IsPickedOnlyBySelection() != (selectionOnlyAt[position] != 0))
        return false;
    Box grown;
    bool plan = false;
    const bool bounded = GrownBox(object, grown, &plan);
    const int32_t slot = held[position];
    if (slot == kAsked || !bounded)
        return slot == kAsked && !bounded;
    const auto entry = static_cast<uint32_t>(slot);
    if (levels.empty()) {
        // No grid (too few boxes): the entry keeps the box for the next build.
        entries[entry].box = grown;
        entries[entry].plan = plan;
        return true;
    }
    Unplace(entry);
    entries[entry].box = grown;
    entries[entry].plan = plan;
    Place(entry);
    return large.size() <= largeLimit;
}

bool ScenePickIndex::SegmentMayMeet(const Box& box, const double s[3], const double e[3], double margin)
{
    const double low[3] = {box.min.x - margin, box.min.y - margin, box.min.z - margin};
    const double high[3] = {box.max.x + margin, box.max.y + margin, box.max.z + margin};
    // A segment straight up or down (the ground probes) meets the box where its heights overlap the box's.
    if (s[0] == e[0] && s[2] == e[2])
        return s[0] >= low[0] && s[0] <= high[0] && s[2] >= low[2] && s[2] <= high[2] &&
               std::max(s[1], e[1]) >= low[1] && std::min(s[1], e[1]) <= high[1];
    double enter = 0.0;
    double leave = 1.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double d = e[axis] - s[axis];
        if (d == 0.0) {
            if (s[axis] < low[axis] || s[axis] > high[axis])
                return false;
            continue;
        }
        double t0 = (low[axis] - s[axis]) / d;
        double t1 = (high[axis] - s[axis]) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    return true;
}

void ScenePickIndex::Visit(uint32_t entry, const double s[3], const double e[3], double margin,
                           std::vector<uint32_t>& found)
{
    if (visitMarks[entry] == visitStamp)
        return;
    visitMarks[entry] = visitStamp;
    if (SegmentMayMeet(entries[entry].box, s, e, margin))
        found.push_back(entries[entry].position);
}

bool ScenePickIndex::Collect(const RayQuery& query, std::vector<uint32_t>& out)
{
    out.clear();
    if (!built || entries.size() < static_cast<size_t>(kMinIndexedObjects))
        return false;
    if (!IsFinite(query.start) || !IsFinite(query.end))
        return false;
    querySegment = SegmentOf(query);
    const double* s = querySegment.start;
    const double* e = querySegment.end;
    const double margin = querySegment.margin;

    NextVisitStamp();
    // Queries of every other purpose pass over the objects only selections meet.
    const bool selection = query.purpose == RayQuery::kPurposeSelection;
    // The list of the index's own, kept from one query to the next: ground probes come by the million.
    std::vector<uint32_t>& found = collected;
    found.clear();
    for (uint32_t entry : large)
        if (selection || !entries[entry].selectionOnly)
            Visit(entry, s, e, margin, found);

    const ProbeArea* area = !selection && s[0] == e[0] && s[2] == e[2] ? AreaFor(s[0], s[2], margin) : nullptr;
    if (area) {
        // Straight up or down: the entries of the area around it, already in order, that the segment meets.
        const bool sorted = found.empty();
        const double low = std::min(s[1], e[1]);
        const double high = std::max(s[1], e[1]);
        for (uint32_t entry : area->entries)
            if (VerticalMayMeet(entries[entry].box, s[0], s[2], low, high, margin))
                found.push_back(entries[entry].position);
        if (!sorted)
            std::sort(found.begin(), found.end());
        out.reserve(found.size() + alwaysGeneral.size());
        std::merge(found.begin(), found.end(), alwaysGeneral.begin(), alwaysGeneral.end(), std::back_inserter(out));
        return true;
    }

    const double minX = std::min(s[0], e[0]) - margin;
    const double maxX = std::max(s[0], e[0]) + margin;
    const double minZ = std::min(s[2], e[2]) - margin;
    const double maxZ = std::max(s[2], e[2]) + margin;
    if (maxX >= originX && minX <= endX && maxZ >= originZ && minZ <= endZ) {
        const double dx = e[0] - s[0];
        const double dz = e[2] - s[2];
        for (const Level& level : levels) {
            if (level.count == 0 && !(selection && level.selectionCount != 0))
                continue;
            const int r0 = RowOf(level, minZ);
            const int r1 = RowOf(level, maxZ);
            for (int r = r0; r <= r1; ++r) {
                // The part of the segment over this row of cells (grown by the margin), and its extent in x.
                double enter = 0.0;
                double leave = 1.0;
                if (dz != 0.0) {
                    const double low = originZ + r * level.cellSizeZ - margin;
                    const double high = originZ + (r + 1) * level.cellSizeZ + margin;
                    double t0 = (low - s[2]) / dz;
                    double t1 = (high - s[2]) / dz;
                    if (t0 > t1)
                        std::swap(t0, t1);
                    enter = std::max(enter, t0);
                    leave = std::min(leave, t1);
                    if (enter > leave)
                        continue;
                }
                const double xa = s[0] + dx * enter;
                const double xb = s[0] + dx * leave;
                const int c0 = ColumnOf(level, std::min(xa, xb) - margin);
                const int c1 = ColumnOf(level, std::max(xa, xb) + margin);
                const size_t rowStart = static_cast<size_t>(r) * static_cast<size_t>(level.columns);
                for (int c = c0; c <= c1; ++c) {
                    for (uint32_t entry : level.cells[rowStart + static_cast<size_t>(c)])
                        Visit(entry, s, e, margin, found);
                    if (selection)
                        for (uint32_t entry : level.selectionCells[rowStart + static_cast<size_t>(c)])
                            Visit(entry, s, e, margin, found);
                }
            }
        }
    }
    std::sort(found.begin(), found.end());
    const std::vector<uint32_t>& asked = selection ? always : alwaysGeneral;
    out.reserve(found.size() + asked.size());
    std::merge(found.begin(), found.end(), asked.begin(), asked.end(), std::back_inserter(out));
    return true;
}

void ScenePickIndex::NextVisitStamp()
{
    if (++visitStamp == 0) {
        std::fill(visitMarks.begin(), visitMarks.end(), 0u);
        visitStamp = 1;
    }
}

const ScenePickIndex::ProbeArea* ScenePickIndex::AreaFor(double x, double z, double margin)
{
    const auto holds = [&](const ProbeArea& area) {
        return area.layout == layout && x - margin >= area.minX && x + margin <= area.maxX && z - margin >= area.minZ &&
               z + margin <= area.maxZ;
    };
    if (holds(probeAreas[lastProbeArea]))
        return &probeAreas[lastProbeArea];
    for (size_t i = 0; i < kProbeAreas; ++i)
        if (holds(probeAreas[i])) {
            lastProbeArea = i;
            return &probeAreas[i];
        }
    lastProbeArea = nextProbeArea;
    ProbeArea& area = probeAreas[nextProbeArea];
    nextProbeArea = (nextProbeArea + 1) % kProbeAreas;
    area.layout = layout;
    // The finest level's cell under it, widened by a tenth each side so that the probes near its sides fall inside
    // too; never narrower than the segment's own margin.
    const Level& finest = levels.front();
    const double column = std::floor((x - originX) / finest.cellSizeX);
    const double row = std::floor((z - originZ) / finest.cellSizeZ);
    const double widenX = std::max(0.1 * finest.cellSizeX, 2.0 * margin);
    const double widenZ = std::max(0.1 * finest.cellSizeZ, 2.0 * margin);
    area.minX = originX + column * finest.cellSizeX - widenX;
    area.maxX = originX + (column + 1.0) * finest.cellSizeX + widenX;
    area.minZ = originZ + row * finest.cellSizeZ - widenZ;
    area.maxZ = originZ + (row + 1.0) * finest.cellSizeZ + widenZ;
    if (!holds(area)) {
        // Rounding at the lattice's far reaches: the area is centred on the probe instead.
        area.minX = x - finest.cellSizeX - 2.0 * margin;
        area.maxX = x + finest.cellSizeX + 2.0 * margin;
        area.minZ = z - finest.cellSizeZ - 2.0 * margin;
        area.maxZ = z + finest.cellSizeZ + 2.0 * margin;
        if (!holds(area)) {
            area.layout = 0;
            return nullptr;
        }
    }
    area.entries.clear();
    // Marks of its own: the query's walk of the large list is done.
    NextVisitStamp();
    for (const Level& level : levels) {
        if (level.count == 0)
            continue;
        const int c0 = ColumnOf(level, area.minX);
        const int c1 = ColumnOf(level, area.maxX);
        const int r0 = RowOf(level, area.minZ);
        const int r1 = RowOf(level, area.maxZ);
        for (int r = r0; r <= r1; ++r) {
            const size_t rowStart = static_cast<size_t>(r) * static_cast<size_t>(level.columns);
            for (int c = c0; c <= c1; ++c) {
                for (uint32_t entry : level.cells[rowStart + static_cast<size_t>(c)]) {
                    if (visitMarks[entry] == visitStamp)
                        continue;
                    visitMarks[entry] = visitStamp;
                    const Box& box = entries[entry].box;
                    if (box.min.x <= area.maxX && box.max.x >= area.minX && box.min.z <= area.maxZ &&
                        box.max.z >= area.minZ)
                        area.entries.push_back(entry);
                }
            }
        }
    }
    std::sort(area.entries.begin(), area.entries.end(),
              [this](uint32_t a, uint32_t b) { return entries[a].position < entries[b].position; });
    return &area;
}

bool ScenePickIndex::MayHitBefore(uint32_t position, const RayQuery& query) const
{
    return MayHitBefore(position, query, querySegment);
}

bool ScenePickIndex::MayHitBefore(uint32_t position, const RayQuery& query, const Segment& segment) const
{
    if (!query.HasHit() || position >= held.size() || held[position] < 0)
        return true;
    const Entry& entry = entries[static_cast<size_t>(held[position])];
    if (entry.plan)
        return true;
    // A hit test keeps a hit only nearer than the current one, on the segment give or take its rounding, and on
    // the object: a mesh's hit lies within a ten-thousandth of the largest coordinate around of its triangle, inside
    // the box. So the hit lies near the box and near the part of the segment before the current hit; twice and more
    // that room is left.
    const double room =
        segment.margin + 4e-4 * std::max({1.0, segment.scale, static_cast<double>(LargestMagnitude(entry.box))});
    const double share = (static_cast<double>(query.hitDistance) + room) / segment.length;
    if (!(share < 1.0))
        return true;
    double end[3];
    for (int axis = 0; axis < 3; ++axis)
        end[axis] = segment.start[axis] + (segment.end[axis] - segment.start[axis]) * share;
    return SegmentMayMeet(entry.box, segment.start, end, room);
}

ScenePickIndex::Segment ScenePickIndex::SegmentOf(const RayQuery& query)
{
    Segment segment;
    double* s = segment.start;
    double* e = segment.end;
    ToArray(query.start, s);
    ToArray(query.end, e);
    // The rounding of the hit tests along this segment: they work in float from its ends.
    double scale = 0.0;
    for (int axis = 0; axis < 3; ++axis)
        scale = std::max({scale, std::fabs(s[axis]), std::fabs(e[axis])});
    segment.margin = 1e-3 + 1e-5 * scale;
    segment.scale = scale;
    segment.length =
        std::sqrt((e[0] - s[0]) * (e[0] - s[0]) + (e[1] - s[1]) * (e[1] - s[1]) + (e[2] - s[2]) * (e[2] - s[2]));
    return segment;
}

bool ScenePickIndex::IsBatchable(const RayQuery& query)
{
    return query.purpose != RayQuery::kPurposeSelection && IsFinite(query.start) && IsFinite(query.end) &&
           query.start.x == query.end.x && query.start.z == query.end.z;
}

bool ScenePickIndex::CollectBatch(const std::vector<RayQuery>& queries, std::vector<uint32_t>& asked,
                                  std::vector<uint32_t>& starts, std::vector<uint32_t>& members,
                                  std::vector<Segment>& segments)
{
    asked.clear();
    starts.clear();
    members.clear();
    segments.clear();
    if (!built || entries.size() < static_cast<size_t>(kMinIndexedObjects) || queries.empty())
        return false;
    for (const RayQuery& query : queries)
        if (!IsBatchable(query))
            return false;
    const size_t count = queries.size();
    // The batch's extent in x and z, and the largest margin of its queries.
    double minX = 0.0;
    double maxX = 0.0;
    double minZ = 0.0;
    double maxZ = 0.0;
    double margin = 0.0;
    segments.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        segments.push_back(SegmentOf(queries[i]));
        const Segment& segment = segments.back();
        const double x = segment.start[0];
        const double z = segment.start[2];
        minX = i == 0 ? x : std::min(minX, x);
        maxX = i == 0 ? x : std::max(maxX, x);
        minZ = i == 0 ? z : std::min(minZ, z);
        maxZ = i == 0 ? z : std::max(maxZ, z);
        margin = std::max(margin, segment.margin);
    }

    // Every entry a query of the batch may meet: a box that takes in a query's x and z, grown by its margin, meets
    // the extent grown by the largest margin (rounding only ever moves the sums the same way).
    NextVisitStamp();
    batchEntries.clear();
    const auto gather = [&](uint32_t entry) {
        if (visitMarks[entry] == visitStamp)
            return;
        visitMarks[entry] = visitStamp;
        const Entry& e = entries[entry];
        if (!e.selectionOnly && e.box.min.x - margin <= maxX && e.box.max.x + margin >= minX &&
            e.box.min.z - margin <= maxZ && e.box.max.z + margin >= minZ)
            batchEntries.push_back(entry);
    };
    for (uint32_t entry : large)
        gather(entry);
    // Twice the margin: the cells' own rounding never hides an entry.
    const double lowX = minX - 2.0 * margin;
    const double highX = maxX + 2.0 * margin;
    const double lowZ = minZ - 2.0 * margin;
    const double highZ = maxZ + 2.0 * margin;
    if (highX >= originX && lowX <= endX && highZ >= originZ && lowZ <= endZ) {
        for (const Level& level : levels) {
            if (level.count == 0)
                continue;
            const int c0 = ColumnOf(level, lowX);
            const int c1 = ColumnOf(level, highX);
            const int r0 = RowOf(level, lowZ);
            const int r1 = RowOf(level, highZ);
            for (int r = r0; r <= r1; ++r) {
                const size_t rowStart = static_cast<size_t>(r) * static_cast<size_t>(level.columns);
                for (int c = c0; c <= c1; ++c)
                    for (uint32_t entry : level.cells[rowStart + static_cast<size_t>(c)])
                        gather(entry);
            }
        }
    }
    std::sort(batchEntries.begin(), batchEntries.end(),
              [this](uint32_t a, uint32_t b) { return entries[a].position < entries[b].position; });

    // The queries sorted into cells of about four each over the extent, so that an entry looks only at those its
    // box may take in.
    const double width = maxX - minX;
    const double depth = maxZ - minZ;
    const double perCell = std::max(1.0, static_cast<double>(count) / 4.0);
    double side = std::sqrt(width * depth / perCell);
    if (!(side > 0.0))
        side = std::max(width, depth) / perCell;
    int columns = 1;
    int rows = 1;
    if (side > 0.0 && std::isfinite(side)) {
        columns = static_cast<int>(std::clamp(std::ceil(width / side), 1.0, 256.0));
        rows = static_cast<int>(std::clamp(std::ceil(depth / side), 1.0, 256.0));
    }
    const double sizeX = width > 0.0 ? width / columns : 1.0;
    const double sizeZ = depth > 0.0 ? depth / rows : 1.0;
    const auto binOfCoordinate = [](double at, double origin, double size, int cells) {
        const double cell = (at - origin) / size;
        if (!(cell >= 0.0))
            return 0;
        if (cell >= static_cast<double>(cells))
            return cells - 1;
        return static_cast<int>(cell);
    };
    binStarts.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows) + 1, 0);
    binOf.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t bin = static_cast<size_t>(binOfCoordinate(segments[i].start[2], minZ, sizeZ, rows)) *
                               static_cast<size_t>(columns) +
                           static_cast<size_t>(binOfCoordinate(segments[i].start[0], minX, sizeX, columns));
        binOf[i] = static_cast<uint32_t>(bin);
        ++binStarts[bin + 1];
    }
    for (size_t bin = 1; bin < binStarts.size(); ++bin)
        binStarts[bin] += binStarts[bin - 1];
    // Each cell's start runs on as its queries are placed, ending at the next cell's start; then all move back.
    binned.resize(count);
    for (size_t i = 0; i < count; ++i)
        binned[binStarts[binOf[i]]++] = static_cast<uint32_t>(i);
    for (size_t bin = binStarts.size() - 1; bin > 0; --bin)
        binStarts[bin] = binStarts[bin - 1];
    binStarts[0] = 0;

    // The entries and the objects every query asks, by position: each with the queries that Collect would have
    // given it.
    starts.push_back(0);
    size_t a = 0;
    size_t b = 0;
    while (a < batchEntries.size() || b < alwaysGeneral.size()) {
        const bool fromEntries = b == alwaysGeneral.size() ||
                                 (a < batchEntries.size() && entries[batchEntries[a]].position < alwaysGeneral[b]);
        uint32_t position = 0;
        if (!fromEntries) {
            position = alwaysGeneral[b++];
            for (size_t i = 0; i < count; ++i)
                members.push_back(static_cast<uint32_t>(i));
        } else {
            const Entry& e = entries[batchEntries[a++]];
            position = e.position;
            const int c0 = binOfCoordinate(e.box.min.x - margin, minX, sizeX, columns);
            const int c1 = binOfCoordinate(e.box.max.x + margin, minX, sizeX, columns);
            const int r0 = binOfCoordinate(e.box.min.z - margin, minZ, sizeZ, rows);
            const int r1 = binOfCoordinate(e.box.max.z + margin, minZ, sizeZ, rows);
            for (int r = r0; r <= r1; ++r) {
                for (int c = c0; c <= c1; ++c) {
                    const size_t bin = static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c);
                    for (uint32_t k = binStarts[bin]; k < binStarts[bin + 1]; ++k) {
                        const Segment& g = segments[binned[k]];
                        if (VerticalMayMeet(e.box, g.start[0], g.start[2], std::min(g.start[1], g.end[1]),
                                            std::max(g.start[1], g.end[1]), g.margin))
                            members.push_back(binned[k]);
                    }
                }
            }
        }
        if (members.size() > starts.back()) {
            asked.push_back(position);
            starts.push_back(static_cast<uint32_t>(members.size()));
        }
    }
    return true;
}
