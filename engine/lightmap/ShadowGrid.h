#pragma once

#include <cstdint>
#include <vector>

#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3.h"
#include "engine/lightmap/ShadowCaster.h"

// Tells quickly whether a point lies in the sun's shadow. Space is turned so that the sun light travels along
// +z; the box to cover is spread over 512 x 512 cells in x and y, and every sun-facing triangle is filed in the
// cells its x-y bounds touch, sorted by nearest depth. A point is shadowed when a caster of its cell covers it
// at a smaller depth; shadow rays are not traced.
//
// After Finalize the grid is only read. Each thread that tests points keeps its own HitCache (the caster that
// shadowed the last point of each cell, tried first); the answers do not depend on it.
class ShadowGrid
{
public:
    static constexpr int32_t kCells = 512;

    // The last caster that shadowed a point, per cell, for one thread.
    class HitCache
    {
    public:
        const ShadowCaster*& At(int32_t cell)
        {
            if (lastHit.empty())
                lastHit.assign(static_cast<size_t>(kCells) * kCells, nullptr);
            return lastHit[static_cast<size_t>(cell)];
        }

    private:
        std::vector<const ShadowCaster*> lastHit;
    };

    // matrix: a look-at along the light direction, then the bounds spread over the cells (points inside the
    // bounds land from 0.5 to 511.5 in x and y).
    ShadowGrid(const Vec3& lightDirection, const Box& bounds);
    ShadowGrid(const ShadowGrid&) = delete;
    ShadowGrid& operator=(const ShadowGrid&) = delete;
    ~ShadowGrid();

    // World to grid space.
    const Matrix& GetMatrix() const { return matrix; }
    // Adds the grid-space triangle when it faces the sun (degenerate and non-finite triangles never do); true
    // when it was added.
    bool AddCaster(const Vec3& a, const Vec3& b, const Vec3& c);
    // Files the casters by cell, each cell sorted by nearest depth. Casters added later are ignored.
    void Finalize();
    // Whether the grid-space point is in shadow (the grid's own cache: one thread only).
    bool IsShadowed(const Vec3& p);
    // The same with the calling thread's cache.
    bool IsShadowed(const Vec3& p, HitCache& cache) const;

    int32_t GetCasterCount() const { return static_cast<int32_t>(allCasters.size()); }
    // Casters filed in the cell (after Finalize).
    int32_t GetCellCasterCount(int32_t x, int32_t y) const;

private:
    struct Filing
    {
        uint32_t cell;
        uint32_t caster;
    };

    Matrix matrix;
    std::vector<ShadowCaster> allCasters;
    std::vector<Filing> filings;
    // Per cell: its casters are cellCasters[cellStart[cell] .. cellStart[cell + 1]).
    std::vector<uint32_t> cellStart;
    std::vector<const ShadowCaster*> cellCasters;
    bool finalized = false;
    HitCache ownCache;
};
