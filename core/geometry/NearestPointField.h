#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/math/Vec2.h"
#include "core/math/Vec3List.h"

// The distance from cell centres to the nearest point of a list (in x and z): the cells of a grid a mask marks, such
// as those inside a region's outline or around a grader's. The points are taken in runs of points that lie together
// (a dense curve's runs are pieces of it; an outline whose points jump about the lot is sorted into such runs first),
// each in its box. The cells are searched in blocks, each with only the runs that
// may hold the nearest point of one of its cells: every cell of a block lies within the smallest of the runs'
// farthest reaches over the block, so a run whose box comes no nearer to the block than that holds no cell's nearest
// point. A block that keeps many runs is split in four, and each quarter sifts its parent's runs again. A cell then
// reads first the run that held its neighbour's nearest point, and the others only where their boxes come nearer
// than the best point found. The distance itself is the same sum of squares a plain search over all points takes
// (and PointTree's), and every bound is widened by far more than its rounding, so the answer is the plain search's.
class NearestPointField
{
public:
    // Takes the outline's points for a grid whose cell (i, j) lies at ((gridLeft + i) * cellSize, (gridTop + j) *
    // cellSize); what the last outline left behind is cleared but its room kept.
    void Reset(const Vec3List& points, int gridLeft, int gridTop, float gridCellSize);

    // Writes the distance of every cell of the w x h grid marked (non-zero, row by row); leaves the others. Nothing
    // without a finite point. A marked cell whose distance exceeds limit may be left as it is too: a caller that
    // needs only the distances up to a reach is spared the search of the cells beyond.
    void Fill(const std::vector<uint8_t>& marked, int w, int h, std::vector<float>& distance,
              float limit = std::numeric_limits<float>::infinity());

    // The same fill taken apart by rows, for threads: Prepare takes what Fill takes, then FillRows writes the rows
    // [j0, j1) as Fill would, the same distances to the bit. Calls with different worker numbers (0 .. workers - 1)
    // may run at once on rows that do not overlap; the mask, the distances and the points must stay as they are
    // until the last row is written.
    void Prepare(const std::vector<uint8_t>& marked, int w, int h, std::vector<float>& distance, float limit,
                 int workers);
    void FillRows(int j0, int j1, int worker);

private:
    // Points to a run.
    static constexpr size_t kRun = 32;
    // A block of at most this many cells, or with at most this many runs, is searched cell by cell.
    static constexpr int kLeafCells = 16;
    static constexpr size_t kLeafRuns = 4;
    // A bound is trusted only this far: float rounding of a distance is a few parts in ten million.
    static constexpr float kSlack = 1e-5f;

    // What one thread's search works in.
    struct Searcher
    {
        // The runs every block on the way down kept, each block's after its parent's.
        std::vector<uint32_t> kept;
        // A leaf's run boxes side by side, and their squared distances from one cell.
        std::vector<float> boxes, nearSquared;
    };

    struct Run
    {
        uint32_t first = 0, last = 0;
        float x0 = 0.0f, x1 = 0.0f, z0 = 0.0f, z1 = 0.0f;
    };

    float X(int i) const { return static_cast<float>(left + i) * cellSize; }
    float Z(int j) const { return static_cast<float>(top + j) * cellSize; }

    int MarkedCount(int i0, int i1, int j0, int j1) const
    {
        const size_t stride = static_cast<size_t>(width) + 1;
        auto at = [&](int i, int j) { return markedSums[static_cast<size_t>(j) * stride + static_cast<size_t>(i)]; };
        return at(i1, j1) - at(i0, j1) - at(i1, j0) + at(i0, j0);
    }

    // Cells [i0, i1) x [j0, j1) with the runs kept[begin, end) that may hold the nearest point of one of them.
    void Block(Searcher& searcher, int i0, int i1, int j0, int j1, size_t begin, size_t end);

    // The least squared distance from (x, z) to the run's points, or best if none is nearer.
    float Scan(const Run& run, float x, float z, float best) const;

    void Leaf(Searcher& searcher, int i0, int i1, int j0, int j1, size_t begin, size_t end);

    int left = 0, top = 0;
    float cellSize = 1.0f;
    int width = 0, height = 0;
    // The finite points (x and z) in the order of their runs, and the runs.
    std::vector<Vec2> order;
    std::vector<float> xs, zs;
    std::vector<Run> runs;
    std::vector<Searcher> searchers;
    std::vector<int32_t> markedSums;
    const std::vector<uint8_t>* markedMask = nullptr;
    // The squared limit of the current fill, grown by far more than its rounding.
    float limitSquared = std::numeric_limits<float>::infinity();
    std::vector<float>* out = nullptr;
};
