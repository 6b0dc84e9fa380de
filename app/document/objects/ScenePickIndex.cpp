#include "app/document/objects/ScenePickIndex.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/document/objects/Object.h"
#include "core/geometry/RayQuery.h"

namespace {

// A bounded object spanning more cells than this is tested on every query instead of filling the grid.
constexpr int kMaxCellsPerObject = 64;
// The grid's side never exceeds this many cells.
constexpr int kMaxSide = 4096;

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

} // namespace

void ScenePickIndex::Clear()
{
    built = false;
    entries.clear();
    always.clear();
    large.clear();
    columns = 0;
    rows = 0;
    cellStart.clear();
    cellItems.clear();
    visitMarks.clear();
    visitStamp = 0;
}

int ScenePickIndex::ColumnOf(double x) const
{
    const double cell = (x - originX) / cellSizeX;
    if (!(cell >= 0.0))
        return 0;
    if (cell >= static_cast<double>(columns))
        return columns - 1;
    return static_cast<int>(cell);
}

int ScenePickIndex::RowOf(double z) const
{
    const double cell = (z - originZ) / cellSizeZ;
    if (!(cell >= 0.0))
        return 0;
    if (cell >= static_cast<double>(rows))
        return rows - 1;
    return static_cast<int>(cell);
}

void ScenePickIndex::Build(const std::vector<Object*>& order)
{
    Clear();
    built = true;
    for (size_t i = 0; i < order.size(); ++i) {
        Object* object = order[i];
        if (!object)
            continue;
        const auto position = static_cast<uint32_t>(i);
        if (!object->IsPickBoundedByBox()) {
            always.push_back(position);
            continue;
        }
        const Box& box = object->GetBounds();
        // A box that is empty or not finite bounds nothing the grid could hold: such an object is simply asked.
        if (box.IsEmpty() || !IsFinite(box.min) || !IsFinite(box.max)) {
            always.push_back(position);
            continue;
        }
        const float margin = BoxMargin(box);
        const Vec3 grow(margin, margin, margin);
        entries.push_back(Entry{Box(box.min - grow, box.max + grow), position});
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
    // About one object a cell, the cells about square; a line of objects gets a line of cells.
    const double width = endX - originX;
    const double depth = endZ - originZ;
    const auto count = static_cast<double>(entries.size());
    double cell = std::sqrt(width * depth / count);
    if (!(cell > 0.0))
        cell = std::max(width, depth) / count;
    if (!(cell > 0.0))
        cell = 1.0;
    columns = static_cast<int>(std::clamp(std::ceil(width / cell), 1.0, static_cast<double>(kMaxSide)));
    rows = static_cast<int>(std::clamp(std::ceil(depth / cell), 1.0, static_cast<double>(kMaxSide)));
    cellSizeX = width > 0.0 ? width / columns : 1.0;
    cellSizeZ = depth > 0.0 ? depth / rows : 1.0;

    // Two passes over the entries: count each cell's entries, then place them. Entries go in in update order, so
    // every cell's list is ascending.
    const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    cellStart.assign(cells + 1, 0);
    std::vector<uint8_t> isLarge(entries.size(), 0);
    auto forEachCell = [this](const Entry& entry, auto&& visit) {
        const int c0 = ColumnOf(entry.box.min.x);
        const int c1 = ColumnOf(entry.box.max.x);
        const int r0 = RowOf(entry.box.min.z);
        const int r1 = RowOf(entry.box.max.z);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                visit(static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c));
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const int64_t span = static_cast<int64_t>(ColumnOf(entry.box.max.x) - ColumnOf(entry.box.min.x) + 1) *
                             (RowOf(entry.box.max.z) - RowOf(entry.box.min.z) + 1);
        if (span > kMaxCellsPerObject) {
            isLarge[i] = 1;
            large.push_back(static_cast<uint32_t>(i));
            continue;
        }
        forEachCell(entry, [this](size_t c) { ++cellStart[c + 1]; });
    }
    for (size_t c = 0; c < cells; ++c)
        cellStart[c + 1] += cellStart[c];
    cellItems.resize(cellStart.back());
    std::vector<uint32_t> fill(cellStart.begin(), cellStart.end() - 1);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!isLarge[i])
            forEachCell(entries[i], [&](size_t c) { cellItems[fill[c]++] = static_cast<uint32_t>(i); });
    }
    visitMarks.assign(entries.size(), 0);
}

bool ScenePickIndex::SegmentMayMeet(const Box& box, const double s[3], const double e[3], double margin)
{
    const double low[3] = {box.min.x - margin, box.min.y - margin, box.min.z - margin};
    const double high[3] = {box.max.x + margin, box.max.y + margin, box.max.z + margin};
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
    double s[3];
    double e[3];
    ToArray(query.start, s);
    ToArray(query.end, e);
    // The rounding of the hit tests along this segment: they work in float from its ends.
    double scale = 0.0;
    for (int axis = 0; axis < 3; ++axis)
        scale = std::max({scale, std::fabs(s[axis]), std::fabs(e[axis])});
    const double margin = 1e-3 + 1e-5 * scale;

    if (++visitStamp == 0) {
        std::fill(visitMarks.begin(), visitMarks.end(), 0u);
        visitStamp = 1;
    }
    std::vector<uint32_t> found;
    for (uint32_t entry : large)
        Visit(entry, s, e, margin, found);

    const double minX = std::min(s[0], e[0]) - margin;
    const double maxX = std::max(s[0], e[0]) + margin;
    const double minZ = std::min(s[2], e[2]) - margin;
    const double maxZ = std::max(s[2], e[2]) + margin;
    if (maxX >= originX && minX <= endX && maxZ >= originZ && minZ <= endZ) {
        const double dx = e[0] - s[0];
        const double dz = e[2] - s[2];
        const int r0 = RowOf(minZ);
        const int r1 = RowOf(maxZ);
        for (int r = r0; r <= r1; ++r) {
            // The part of the segment over this row of cells (grown by the margin), and its extent in x.
            double enter = 0.0;
            double leave = 1.0;
            if (dz != 0.0) {
                const double low = originZ + r * cellSizeZ - margin;
                const double high = originZ + (r + 1) * cellSizeZ + margin;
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
            const int c0 = ColumnOf(std::min(xa, xb) - margin);
            const int c1 = ColumnOf(std::max(xa, xb) + margin);
            const size_t rowStart = static_cast<size_t>(r) * static_cast<size_t>(columns);
            for (int c = c0; c <= c1; ++c) {
                const size_t cell = rowStart + static_cast<size_t>(c);
                for (uint32_t i = cellStart[cell]; i < cellStart[cell + 1]; ++i)
                    Visit(cellItems[i], s, e, margin, found);
            }
        }
    }
    std::sort(found.begin(), found.end());
    out.reserve(found.size() + always.size());
    std::merge(found.begin(), found.end(), always.begin(), always.end(), std::back_inserter(out));
    return true;
}
