#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3.h"
#include "engine/lightmap/ShadowCaster.h"

class LightmapWorkers;

// Tells quickly whether a point lies in the sun's shadow. Space is turned so that the sun light travels along
// +z; the box to cover is spread over 512 x 512 cells in x and y, and every sun-facing triangle is filed in the
// cells its x-y bounds touch, sorted by nearest depth. A point is shadowed when a caster of its cell covers it
// at a smaller depth; shadow rays are not traced.
//
// A crowded cell (a detailed model under a few cells) is split into finer squares: each square keeps, in the
// cell's order, only the casters that may cover some point of it (every edge test is tried at the square's
// corners with room for rounding), so a point tests fewer casters and gets the answer its whole cell gives.
//
// After Finalize the grid is only read. Each thread that tests points keeps its own HitCache (the caster that
// shadowed the last point of each cell, tried first); the answers do not depend on it.
class ShadowGrid
{
public:
    static constexpr int32_t kCells = 512;

    // The last caster that shadowed a point, per cell, for one thread. Its memory is taken once and filled with
    // nothing but the cells the thread touched (the pages of the others are never written); Clear empties those
    // cells only, so a cache is kept from grid to grid.
    class HitCache
    {
    public:
        HitCache() = default;
        HitCache(const HitCache&) = delete;
        HitCache& operator=(const HitCache&) = delete;
        HitCache(HitCache&& other) noexcept;
        HitCache& operator=(HitCache&& other) noexcept;
        ~HitCache();

        // The cell's last caster; null when none.
        const ShadowCaster* Get(int32_t cell) const { return lastHit ? lastHit[static_cast<size_t>(cell)] : nullptr; }
        void Set(int32_t cell, const ShadowCaster* caster);
        // Every cell empty again (the casters of a grid that is gone).
        void Clear();
        // Cells that hold a caster or held one since the last Clear.
        size_t GetTouchedCount() const { return touched.size(); }

    private:
        // kCells x kCells entries, zero pages until written.
        const ShadowCaster** lastHit = nullptr;
        std::vector<uint32_t> touched;
    };

    // matrix: a look-at along the light direction, then the bounds spread over the cells (points inside the
    // bounds land from 0.5 to 511.5 in x and y).
    ShadowGrid(const Vec3& lightDirection, const Box& bounds);
    ShadowGrid(const ShadowGrid&) = delete;
    ShadowGrid& operator=(const ShadowGrid&) = delete;
    ~ShadowGrid();

    // World to grid space.
    const Matrix& GetMatrix() const { return matrix; }
    // Room for that many casters in all.
    void Reserve(size_t casters);
    // Adds the grid-space triangle when it faces the sun (degenerate and non-finite triangles never do); true
    // when it was added.
    bool AddCaster(const Vec3& a, const Vec3& b, const Vec3& c);
    // Files the casters by cell, each cell in the order they were added, then sorted by nearest depth (a stable
    // sort). Casters added later are ignored. With workers, bands of cells are filed on them, each band by one
    // thread: the cells come out the same.
    void Finalize(LightmapWorkers* workers = nullptr);
    // Whether the grid-space point is in shadow (the grid's own cache: one thread only).
    bool IsShadowed(const Vec3& p);
    // The same with the calling thread's cache.
    bool IsShadowed(const Vec3& p, HitCache& cache) const;

    int32_t GetCasterCount() const { return static_cast<int32_t>(allCasters.size()); }
    // Casters filed in the cell (after Finalize).
    int32_t GetCellCasterCount(int32_t x, int32_t y) const;
    // The side of the cell's squares: 1 when it is not split (after Finalize).
    int32_t GetCellSplit(int32_t x, int32_t y) const;

private:
    // The cells a caster is filed in: x from left to right, y from top to bottom.
    struct CellBounds
    {
        int16_t left;
        int16_t right;
        int16_t top;
        int16_t bottom;
    };

    // Rows of cells [firstRow, endRow): counts every caster touching them in cells[cell] (before the cells'
    // casters exist) or files it at cells[cell], moving that on.
    void FileRows(int32_t firstRow, int32_t endRow, uint32_t* cells);

    // A crowded cell's squares: square k's casters are casters[starts[k] .. starts[k + 1]), k = row * side + column.
    struct Split
    {
        const uint32_t* starts;
        const ShadowCaster* const* casters;
        int32_t side;
    };
    // What one band of rows splits: per split cell its number, side and first entries in the two lists.
    struct BandSplits
    {
        struct Cell
        {
            uint32_t cell;
            int32_t side;
            size_t start;
            size_t caster;
        };
        std::vector<Cell> cells;
        std::vector<uint32_t> starts;
        std::vector<const ShadowCaster*> casters;
    };
    // Splits the band's crowded cells when that pays.
    void SplitCells(int32_t firstRow, int32_t endRow, BandSplits& band) const;

    Matrix matrix;
    std::vector<ShadowCaster> allCasters;
    std::vector<CellBounds> casterCells;
    // Per cell: its casters are cellCasters[cellStart[cell] .. cellStart[cell + 1]).
    std::vector<uint32_t> cellStart;
    std::unique_ptr<const ShadowCaster*[]> cellCasters;
    // Per cell: the index of its split, or -1.
    std::vector<int32_t> splitOf;
    std::vector<Split> splits;
    std::vector<BandSplits> bandSplits;
    bool finalized = false;
    HitCache ownCache;
};
