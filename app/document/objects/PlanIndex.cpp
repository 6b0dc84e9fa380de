/*
 * Sorts the plan boxes of a list of objects into a square grid and answers which of them may meet
 * a rectangle. Build lays the grid out as two flat arrays, the places cell after cell and where
 * each cell's run starts. Each ask first lets FollowChanges catch up with box changes, then
 * gathers the always-answered places and those in the cells under the rectangle. Candidates are
 * matched by cell, not box against box, so a caller that needs an exact answer still has to
 * compare the boxes.
 */
#include "app/document/objects/PlanIndex.h"

#include <algorithm>
#include <cmath>

#include "app/document/objects/Object.h"

namespace {

// An object whose box covers more cells than this is answered to every ask instead.
constexpr int64_t kMostCellsAnObject = 64;
constexpr int32_t kMostCellsASide = 1024;

uint64_t HandleKey(const ObjectHandle& handle)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(handle.Index)) << 32) | handle.Magic;
}

// Refuses NaN alone. Infinite sides pass, because Cells can clamp them to the edge of the grid.
bool IsPlanNumber(const Box& box)
{
    return !std::isnan(box.min.x) && !std::isnan(box.max.x) && !std::isnan(box.min.z) && !std::isnan(box.max.z);
}

} // namespace

PlanIndex::PlanIndex(const std::vector<Object*>& list) : objects(list)
{
    places.reserve(objects.size());
    placesByHandle.reserve(objects.size());
    for (uint32_t i = 0; i < objects.size(); ++i) {
        // emplace leaves an entry that is already there, so of several objects with one handle
        // Find gives the first place.
        places.emplace(objects[i], i);
        placesByHandle.emplace(HandleKey(ObjectHandle(objects[i])), i);
    }
    lastAsk.assign(objects.size(), 0);
    Build();
}

int32_t PlanIndex::Find(const ObjectHandle& handle) const
{
    const auto found = placesByHandle.find(HandleKey(handle));
    return found == placesByHandle.end() ? -1 : static_cast<int32_t>(found->second);
}

bool PlanIndex::Cells(const Box& box, CellRange& range) const
{
    if (!IsPlanNumber(box))
        return false;
    // In double and clamped to the grid, so that far and endless boxes land on its edge cells.
    const auto cell = [this](float v, float origin, int32_t count) {
        // With origin 10 and cell size 2.5, 16 gives 2.4 and so cell 2. Object boxes and asked
        // rectangles are clamped alike, so two that overlap outside the grid still share an edge
        // cell.
        const double at = std::floor((static_cast<double>(v) - origin) / cellSize);
        return static_cast<int32_t>(std::clamp(at, 0.0, static_cast<double>(count - 1)));
    };
    range.left = cell(box.min.x, originX, columns);
    range.right = cell(box.max.x, originX, columns);
    range.top = cell(box.min.z, originZ, rows);
    range.bottom = cell(box.max.z, originZ, rows);
    return true;
}

void PlanIndex::Build()
{
    // Taken before the boxes are read, so a change told during the reading counts as newer than
    // the grid.
    generation = Object::GetBoundsGeneration();
    always.clear();
    isAlways.assign(objects.size(), 0);
    std::vector<Box> boxes(objects.size());
    // The finite sides' span in x and in z.
    float low[2] = {0.0f, 0.0f}, high[2] = {0.0f, 0.0f};
    bool any[2] = {false, false};
    const auto take = [&low, &high, &any](int axis, float v) {
        if (!std::isfinite(v))
            return;
        low[axis] = any[axis] ? std::min(low[axis], v) : v;
        high[axis] = any[axis] ? std::max(high[axis], v) : v;
        any[axis] = true;
    };
    for (size_t i = 0; i < objects.size(); ++i) {
        boxes[i] = objects[i]->GetBounds();
        for (const Vec3& corner : {boxes[i].min, boxes[i].max}) {
            take(0, corner.x);
            take(1, corner.z);
        }
    }
    const float minX = low[0], maxX = high[0], minZ = low[1], maxZ = high[1];
    // About one object a cell over the lot the boxes cover.
    const auto side = static_cast<int32_t>(std::clamp(std::ceil(std::sqrt(static_cast<double>(objects.size()))), 1.0,
                                                      static_cast<double>(kMostCellsASide)));
    // The longer side sets the cell size for both axes: 100 objects over 50 by 30 give 10 cells a
    // side of size 5, with the last rows left empty. A span of zero, as with one point or no
    // objects, falls back to size 1.
    const double extent = std::max(static_cast<double>(maxX) - minX, static_cast<double>(maxZ) - minZ);
    const double size = extent / side;
    cellSize = std::isfinite(size) && size >= 1e-3 && size <= 1e30 ? static_cast<float>(size) : 1.0f;
    originX = minX;
    originZ = minZ;
    columns = rows = side;

    std::vector<CellRange> ranges(objects.size());
    cellStart.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows) + 1, 0);
    for (uint32_t i = 0; i < objects.size(); ++i) {
        CellRange& r = ranges[i];
        // A box whose sides are the wrong way round may still meet a rectangle: it is answered always.
        const Box& b = boxes[i];
        // A box over 8 by 8 cells still goes into the grid; one over 9 by 8, 72 cells, is answered
        // always.
        const bool placed = b.min.x <= b.max.x && b.min.z <= b.max.z && Cells(b, r) &&
                            static_cast<int64_t>(r.right - r.left + 1) * (r.bottom - r.top + 1) <= kMostCellsAnObject;
        if (!placed) {
            isAlways[i] = 1;
            always.push_back(i);
            continue;
        }
        // Counts go one slot up, so that the running sum below turns them into starts: cells
        // holding 2, 0 and 1 places give 0, 2, 0, 1 and then 0, 2, 2, 3. Cell c runs from
        // cellStart[c] up to cellStart[c + 1].
        for (int32_t z = r.top; z <= r.bottom; ++z)
            for (int32_t x = r.left; x <= r.right; ++x)
                ++cellStart[static_cast<size_t>(z) * static_cast<size_t>(columns) + static_cast<size_t>(x) + 1];
    }
    for (size_t c = 1; c < cellStart.size(); ++c)
        cellStart[c] += cellStart[c - 1];
    cellObjects.assign(cellStart.back(), 0);
    // A copy of the starts that moves on as each cell fills, leaving cellStart itself intact for
    // the asks.
    std::vector<uint32_t> fill(cellStart.begin(), cellStart.end() - 1);
    for (uint32_t i = 0; i < objects.size(); ++i) {
        if (isAlways[i])
            continue;
        const CellRange& r = ranges[i];
        for (int32_t z = r.top; z <= r.bottom; ++z)
            for (int32_t x = r.left; x <= r.right; ++x)
                cellObjects[fill[static_cast<size_t>(z) * static_cast<size_t>(columns) + static_cast<size_t>(x)]++] = i;
    }
}

void PlanIndex::FollowChanges()
{
    if (generation == Object::GetBoundsGeneration())
        return;
    std::vector<const Object*> moved;
    if (!Object::GetBoundsChangesSince(generation, moved)) {
        Build();
        return;
    }
    generation = Object::GetBoundsGeneration();
    for (const Object* object : moved) {
        const auto found = places.find(object);
        if (found == places.end() || isAlways[found->second])
            continue;
        // The place also stays in the cells of its old box; the ask mark in Overlapping keeps it
        // from being answered twice.
        isAlways[found->second] = 1;
        always.push_back(found->second);
    }
}

void PlanIndex::Overlapping(const Box& box, std::vector<uint32_t>& out)
{
    FollowChanges();
    const size_t first = out.size();
    // A rectangle whose sides are the wrong way round meets what lies between them.
    Box plan = box;
    plan.min.x = std::min(box.min.x, box.max.x);
    plan.max.x = std::max(box.min.x, box.max.x);
    plan.min.z = std::min(box.min.z, box.max.z);
    plan.max.z = std::max(box.min.z, box.max.z);
    CellRange r;
    // Tests box rather than plan, since std::min and std::max can drop a NaN. When the rectangle
    // covers more cells than there are objects, listing them all is less work, and that list is
    // already in order.
    if (!IsPlanNumber(box) || !Cells(plan, r) ||
        static_cast<int64_t>(r.right - r.left + 1) * (r.bottom - r.top + 1) > static_cast<int64_t>(objects.size())) {
        for (uint32_t i = 0; i < objects.size(); ++i)
            out.push_back(i);
        return;
    }
    // 0 means never answered, so when the counter wraps round the old marks are cleared and
    // counting restarts at 1.
    if (++asks == 0) {
        std::fill(lastAsk.begin(), lastAsk.end(), 0);
        asks = 1;
    }
    for (uint32_t i : always) {
        lastAsk[i] = asks;
        out.push_back(i);
    }
    for (int32_t z = r.top; z <= r.bottom; ++z) {
        for (int32_t x = r.left; x <= r.right; ++x) {
            const size_t cell = static_cast<size_t>(z) * static_cast<size_t>(columns) + static_cast<size_t>(x);
            for (uint32_t c = cellStart[cell]; c < cellStart[cell + 1]; ++c) {
                const uint32_t i = cellObjects[c];
                if (lastAsk[i] == asks)
                    continue;
                lastAsk[i] = asks;
                out.push_back(i);
            }
        }
    }
    // Sorts only what this ask appended; what the caller already had in out keeps its order.
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}
