// The operations on grids of 16-bit heights: adding deltas, the smoothing filters, mask dilation, rasterising
// meshes and the grading mesh between two polylines.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/geometry/HeightGrid.h"
#include "core/geometry/PolygonClipping.h"
#include "core/geometry/GeometricQueries.h"
#include "core/math/Plane.h"
#include "core/math/Vec3List.h"

namespace {

// Repeatable numbers for the tests' grids: a linear congruential sequence from its seed, 24 bits each.
class Sequence
{
public:
    explicit Sequence(uint32_t first) : seed(first) {}
    uint32_t operator()()
    {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }

private:
    uint32_t seed;
};

std::vector<int16_t> Spike(int w, int h, int16_t value)
{
    std::vector<int16_t> grid(static_cast<size_t>(w * h), 0);
    grid[static_cast<size_t>((h / 2) * w + w / 2)] = value;
    return grid;
}

int CountMarked(const std::vector<uint16_t>& mask)
{
    int n = 0;
    for (uint16_t m : mask)
        n += m == kHeightMaskMarked;
    return n;
}

// Every triangle clipped to the grid's planes (a margin of one cell) and its rows filled, one by one, with nothing
// passed over: what a rasterised mesh must equal whichever triangles are left out early.
void RasteriseEachTriangle(int16_t* grid, int w, int h, const HeightMesh& mesh)
{
    Plane planes[4];
    ClipPlanesOfRect(GridRect(0, 0, w, h), -1.0f, planes);
    const size_t count = mesh.vertices.size();
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (a >= count || b >= count || c >= count)
            continue;
        Vec3 in[32] = {mesh.vertices[a], mesh.vertices[b], mesh.vertices[c]};
        Vec3 out[32];
        const int n = ClipPolygonSequence(in, 3, out, 32, planes, 4);
        if (n < 3)
            continue;
        float zMin = out[0].z, zMax = out[0].z;
        for (int i = 1; i < n; ++i) {
            zMin = std::min(zMin, out[i].z);
            zMax = std::max(zMax, out[i].z);
        }
        if (!std::isfinite(zMin) || !std::isfinite(zMax))
            continue;
        for (int row = std::max(0, static_cast<int>(std::floor(zMin)));
             row <= std::min(h - 1, static_cast<int>(std::floor(zMax))); ++row) {
            const float zc = static_cast<float>(row) + 0.5f;
            if (zc < zMin || zc > zMax)
                continue;
            float xL = 0.0f, vL = 0.0f, xR = 0.0f, vR = 0.0f;
            bool any = false;
            for (int i = 0; i < n; ++i) {
                const Vec3& p = out[i];
                const Vec3& q = out[(i + 1) % n];
                if (zc < std::min(p.z, q.z) || zc > std::max(p.z, q.z))
                    continue;
                float dz = q.z - p.z;
                if (std::fabs(dz) < 1e-6f)
                    dz = 1.0f;
                const float s = std::clamp((zc - p.z) / dz, 0.0f, 1.0f);
                const float x = p.x + (q.x - p.x) * s;
                const float v = p.y + (q.y - p.y) * s;
                if (!any) {
                    xL = xR = x;
                    vL = vR = v;
                    any = true;
                } else if (x < xL) {
                    xL = x;
                    vL = v;
                } else if (x > xR) {
                    xR = x;
                    vR = v;
                }
            }
            if (!any)
                continue;
            const int x0 = std::clamp(static_cast<int>(std::ceil(xL - 0.5f)), 0, w - 1);
            const int x1 = std::clamp(static_cast<int>(std::floor(xR - 0.5f)), 0, w - 1);
            const float width = xR - xL < 1e-6f ? 1.0f : xR - xL;
            for (int x = x0; x <= x1; ++x) {
                int16_t sample = 0;
                if (HeightToSample(vL + (vR - vL) * ((static_cast<float>(x) + 0.5f - xL) / width), sample))
                    grid[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(x)] = sample;
            }
        }
    }
}

} // namespace

TEST(HeightGridTest, SmoothingTable)
{
    struct Case
    {
        const char* what;
        int16_t spike;
        int passes;
        int16_t centre, edge, corner;
    } cases[] = {
        {"a spike of one unit", 16, 1, 4, 2, 1},
        {"negative values divide toward zero", -15, 1, -3, -1, 0},
        {"no passes keep the inside", 16, 0, 16, 0, 0},
        {"two passes spread further", 256, 2, 36, 24, 16},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> grid = Spike(7, 7, c.spike);
        SmoothHeightGrid(grid.data(), 7, 7, c.passes);
        EXPECT_EQ(grid[3 * 7 + 3], c.centre) << c.what;
        EXPECT_EQ(grid[2 * 7 + 3], c.edge) << c.what;
        EXPECT_EQ(grid[2 * 7 + 2], c.corner) << c.what;
    }
    // The outer ring is zero afterwards, with any number of passes.
    for (int passes : {0, 1, 3}) {
        std::vector<int16_t> grid(25, 100);
        SmoothHeightGrid(grid.data(), 5, 5, passes);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(grid[static_cast<size_t>(i)], 0);
            EXPECT_EQ(grid[static_cast<size_t>(20 + i)], 0);
            EXPECT_EQ(grid[static_cast<size_t>(i * 5)], 0);
            EXPECT_EQ(grid[static_cast<size_t>(i * 5 + 4)], 0);
        }
        EXPECT_EQ(grid[12], 100) << passes;
    }
}

TEST(HeightGridTest, MaskedSmoothingFiltersOnlyNearMarkedCells)
{
    std::vector<int16_t> grid(81, 0);
    grid[2 * 9 + 2] = 160;
    grid[6 * 9 + 6] = 160;
    std::vector<uint16_t> mask(81, 0);
    mask[2 * 9 + 2] = kHeightMaskMarked;
    SmoothHeightGridMasked(grid.data(), 9, 9, 1, mask.data());
    EXPECT_EQ(grid[2 * 9 + 2], 40);
    EXPECT_EQ(grid[6 * 9 + 6], 160);
}

// The nine-term filter cell by cell over a copy of the grid before each pass (masked: only cells with a marked
// neighbour), then the outer ring zeroed.
void SmoothCellByCell(std::vector<int16_t>& grid, int w, int h, int passes, const std::vector<uint16_t>* mask)
{
    const auto at = [w](int x, int z) { return static_cast<size_t>(z * w + x); };
    for (int pass = 0; pass < passes; ++pass) {
        const std::vector<int16_t> before = grid;
        for (int z = 1; z < h - 1; ++z)
            for (int x = 1; x < w - 1; ++x) {
                int32_t sum = 0;
                bool marked = false;
                for (int dz = -1; dz <= 1; ++dz)
                    for (int dx = -1; dx <= 1; ++dx) {
                        sum += before[at(x + dx, z + dz)] * (dx == 0 ? 2 : 1) * (dz == 0 ? 2 : 1);
                        marked = marked || (mask && (*mask)[at(x + dx, z + dz)] == kHeightMaskMarked);
                    }
                if (!mask || marked)
                    grid[at(x, z)] = static_cast<int16_t>(sum / 16);
            }
    }
    for (int z = 0; z < h; ++z)
        for (int x = 0; x < w; ++x)
            if (x == 0 || z == 0 || x == w - 1 || z == h - 1)
                grid[at(x, z)] = 0;
}

TEST(HeightGridTest, SmoothingGivesTheNineTermFilterOnEvenAndNoisyGrids)
{
    // Grids of a raised plateau with a ramp (even but along the edges, as a slope's), of noise, and of single
    // spikes on even ground; widths that end a row inside, at and past a run of the cells passed over together;
    // with and without a mask (marks everywhere, or a few with long stretches far from any), one to six passes;
    // and without a mask as a rectangle of a wider grid.
    Sequence next(11);
    const int sizes[][2] = {{2, 5}, {3, 3}, {17, 4}, {18, 9}, {19, 6}, {40, 33}, {70, 21}, {150, 40}};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        for (int kind = 0; kind < 3; ++kind) {
            for (const int marks : {0, 5, 211}) {
                const bool masked = marks != 0;
                for (int passes : {1, 2, 6}) {
                    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", kind " + std::to_string(kind) +
                                 ", one mark in " + std::to_string(marks) + ", passes " + std::to_string(passes));
                    std::vector<int16_t> grid(static_cast<size_t>(w * h));
                    std::vector<uint16_t> mask(grid.size(), 0);
                    for (int z = 0; z < h; ++z)
                        for (int x = 0; x < w; ++x) {
                            const size_t i = static_cast<size_t>(z * w + x);
                            const int16_t plateau = x > w / 3 && z > h / 4 ? int16_t{-1600} : int16_t{0};
                            const int16_t ramp = x > w / 4 && x <= w / 3 ? static_cast<int16_t>(-200 * x) : plateau;
                            if (kind == 0)
                                grid[i] = ramp;
                            else if (kind == 1)
                                grid[i] = static_cast<int16_t>(next() % 4001) - 2000;
                            else
                                grid[i] = next() % 53 == 0 ? static_cast<int16_t>(next() % 3000) : int16_t{700};
                            mask[i] = masked && next() % static_cast<uint32_t>(marks) == 0 ? kHeightMaskMarked
                                      : masked && next() % 2 == 0                          ? uint16_t{3}
                                                                                           : uint16_t{0};
                        }
                    std::vector<int16_t> expected = grid;
                    SmoothCellByCell(expected, w, h, passes, masked ? &mask : nullptr);
                    if (!masked) {
                        // The same grid as a rectangle of a wider one: smoothed but for its ring, the rest alone.
                        const int stride = w + 6;
                        std::vector<int16_t> wide(static_cast<size_t>(stride * (h + 5)));
                        for (size_t i = 0; i < wide.size(); ++i)
                            wide[i] = static_cast<int16_t>(next() % 999);
                        std::vector<int16_t> wideExpected = wide;
                        for (int z = 0; z < h; ++z)
                            for (int x = 0; x < w; ++x) {
                                const size_t i = static_cast<size_t>((z + 2) * stride + x + 3);
                                const size_t own = static_cast<size_t>(z * w + x);
                                wide[i] = grid[own];
                                const bool ring = x == 0 || z == 0 || x == w - 1 || z == h - 1;
                                wideExpected[i] = ring ? grid[own] : expected[own];
                            }
                        SmoothHeightGridRect(wide.data(), stride, GridRect(3, 2, 3 + w, 2 + h), passes);
                        EXPECT_EQ(wide, wideExpected);
                    }
                    if (masked)
                        SmoothHeightGridMasked(grid.data(), w, h, passes, mask.data());
                    else
                        SmoothHeightGrid(grid.data(), w, h, passes);
                    EXPECT_EQ(grid, expected);
                }
            }
        }
    }
}

TEST(HeightGridTest, DilationGrowsTheMarkOneCellAPass)
{
    const int sizes[] = {1, 9, 25, 49};
    for (int passes = 0; passes < 4; ++passes) {
        std::vector<uint16_t> mask(121, 0);
        mask[5 * 11 + 5] = kHeightMaskMarked;
        DilateHeightMask(mask.data(), 11, 11, passes);
        EXPECT_EQ(CountMarked(mask), sizes[passes]) << passes;
    }
    // The border never changes.
    std::vector<uint16_t> mask(25, 0);
    mask[6] = kHeightMaskMarked;
    DilateHeightMask(mask.data(), 5, 5, 3);
    EXPECT_EQ(mask[0], 0);
    EXPECT_EQ(mask[24], 0);
}

// Dilation of masks of scattered marks among other values, on grids too narrow for an interior and wider ones:
// each pass marks what a cell-by-cell look at the marks of the pass before finds, and leaves the rest as it was.
TEST(HeightGridTest, DilationMarksWhatACellByCellLookFinds)
{
    Sequence next(5);
    const int sizes[][2] = {{1, 4}, {2, 2}, {3, 3}, {4, 9}, {17, 5}, {33, 20}};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        for (int passes : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", passes " + std::to_string(passes));
            std::vector<uint16_t> mask(static_cast<size_t>(w * h));
            for (uint16_t& cell : mask)
                cell = next() % 23 == 0 ? kHeightMaskMarked : static_cast<uint16_t>(next() % 3);
            std::vector<uint16_t> expected = mask;
            for (int pass = 0; pass < passes; ++pass) {
                const std::vector<uint16_t> before = expected;
                for (int z = 1; z < h - 1; ++z)
                    for (int x = 1; x < w - 1; ++x) {
                        bool marked = false;
                        for (int dz = -1; dz <= 1; ++dz)
                            for (int dx = -1; dx <= 1; ++dx)
                                marked =
                                    marked || before[static_cast<size_t>((z + dz) * w + x + dx)] == kHeightMaskMarked;
                        if (marked)
                            expected[static_cast<size_t>(z * w + x)] = kHeightMaskMarked;
                    }
            }
            DilateHeightMask(mask.data(), w, h, passes);
            EXPECT_EQ(mask, expected);
        }
    }
}

TEST(HeightGridTest, RectangleSmoothingLeavesItsRingAndTheOutsideAlone)
{
    std::vector<int16_t> grid(100, 0);
    for (int i = 0; i < 100; ++i)
        grid[static_cast<size_t>(i)] = static_cast<int16_t>((i * 37) % 200);
    const std::vector<int16_t> before = grid;
    SmoothHeightGridRect(grid.data(), 10, GridRect(2, 3, 7, 8), 2);
    for (int z = 0; z < 10; ++z)
        for (int x = 0; x < 10; ++x) {
            const bool inner = x > 2 && x < 6 && z > 3 && z < 7;
            if (!inner) {
                EXPECT_EQ(grid[static_cast<size_t>(z * 10 + x)], before[static_cast<size_t>(z * 10 + x)]) << x << z;
            }
        }
    EXPECT_NE(grid, before);
}

// Heights at and near the 16-bit limits, of either sign, in rectangles of a wider grid whose widths end a row inside,
// at and past a whole run of cells, including rectangles too thin to have an interior: each pass is the nine-term
// filter of the heights the pass before left, toward zero, on the rectangle's interior and nowhere else.
TEST(HeightGridTest, RectangleSmoothingOfHeightsAtTheLimitsIsTheNineTermFilter)
{
    Sequence next(29);
    const int16_t extremes[] = {INT16_MIN, INT16_MIN + 1, -17, -1, 0, 1, 15, INT16_MAX - 1, INT16_MAX};
    const int sizes[][2] = {{1, 6}, {2, 2}, {3, 7}, {5, 2}, {16, 5}, {17, 9}, {18, 3}, {33, 12}, {50, 41}};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        for (int passes : {0, 1, 3}) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", passes " + std::to_string(passes));
            std::vector<int16_t> own(static_cast<size_t>(w * h));
            for (int16_t& cell : own)
                cell = next() % 3 == 0 ? static_cast<int16_t>(static_cast<int>(next() % 65536) - 32768)
                                       : extremes[next() % std::size(extremes)];
            std::vector<int16_t> expected = own;
            SmoothCellByCell(expected, w, h, passes, nullptr);
            const int stride = w + 5, left = 2, top = 3;
            std::vector<int16_t> wide(static_cast<size_t>(stride * (h + 6)));
            for (int16_t& cell : wide)
                cell = extremes[next() % std::size(extremes)];
            std::vector<int16_t> wideExpected = wide;
            for (int z = 0; z < h; ++z)
                for (int x = 0; x < w; ++x) {
                    const size_t i = static_cast<size_t>((z + top) * stride + x + left);
                    const size_t at = static_cast<size_t>(z * w + x);
                    wide[i] = own[at];
                    const bool ring = x == 0 || z == 0 || x == w - 1 || z == h - 1;
                    wideExpected[i] = ring ? own[at] : expected[at];
                }
            SmoothHeightGridRect(wide.data(), stride, GridRect(left, top, left + w, top + h), passes);
            EXPECT_EQ(wide, wideExpected);
        }
    }
}

TEST(HeightGridTest, AddingDeltasSaturates)
{
    struct Case
    {
        int16_t sample, delta, result;
    } cases[] = {{100, 50, 150}, {32000, 1000, 32767}, {-32000, -1000, -32768}, {-5, 5, 0}};
    for (const Case& c : cases) {
        std::vector<int16_t> heights(16, c.sample);
        const std::vector<int16_t> deltas(4, c.delta);
        AddHeightDeltas(heights.data(), 4, GridRect(1, 1, 3, 3), deltas.data());
        EXPECT_EQ(heights[5], c.result);
        EXPECT_EQ(heights[10], c.result);
        EXPECT_EQ(heights[0], c.sample);
        EXPECT_EQ(heights[15], c.sample);
    }
    EXPECT_EQ(AddHeightsSaturated(32767, 1), 32767);
    EXPECT_EQ(AddHeightsSaturated(-32768, -1), -32768);
}

// Rows shorter than, as long as and longer than a run of cells added together, ending anywhere in it, with heights
// and deltas that saturate either way: deltas and a grid's runs add, cell by cell, the saturated sum, and nothing
// outside the rectangle changes.
TEST(HeightGridTest, LongRowsOfDeltasAndRunsAddTheSaturatedSumOfEachCell)
{
    Sequence next(3);
    const int16_t extremes[] = {INT16_MIN, -20000, -1, 0, 1, 20000, INT16_MAX};
    const auto pick = [&] {
        return next() % 2 ? extremes[next() % std::size(extremes)]
                          : static_cast<int16_t>(static_cast<int>(next() % 65536) - 32768);
    };
    for (int w : {1, 7, 15, 16, 17, 31, 32, 33, 70}) {
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(std::to_string(w) + (kind ? " wide, deltas in runs" : " wide, deltas varying"));
            const int h = 3, stride = w + 4;
            const GridRect rect(1, 2, 1 + w, 2 + h);
            std::vector<int16_t> deltas(static_cast<size_t>(w * h));
            for (int z = 0; z < h; ++z)
                for (int x = 0; x < w; ++x)
                    // Runs of the same delta as long as a row, or a few cells long.
                    deltas[static_cast<size_t>(z * w + x)] =
                        kind == 0 ? pick() : extremes[static_cast<size_t>(z + x / 13 * 3) % std::size(extremes)];
            std::vector<int16_t> heights(static_cast<size_t>(stride * (h + 4)));
            for (int16_t& cell : heights)
                cell = pick();
            std::vector<int16_t> expected = heights;
            for (int z = 0; z < h; ++z)
                for (int x = 0; x < w; ++x) {
                    int16_t& cell = expected[static_cast<size_t>((z + rect.top) * stride + x + rect.left)];
                    cell =
                        static_cast<int16_t>(std::clamp(cell + deltas[static_cast<size_t>(z * w + x)], -32768, 32767));
                }
            std::vector<int16_t> added = heights;
            AddHeightDeltas(added.data(), stride, rect, deltas.data());
            EXPECT_EQ(added, expected);
            HeightRuns runs;
            runs.Assign(deltas.data(), w, h);
            std::vector<int16_t> fromRuns = heights;
            runs.AddTo(fromRuns.data(), stride, rect);
            EXPECT_EQ(fromRuns, expected);
        }
    }
}

// A grid's runs add to the heights exactly what the grid itself adds, whatever its rows hold: even rows, rows
// that vary everywhere, rows longer than the longest run, values that saturate; and they take fewer entries than
// the grid where its rows are even.
// Runs of every length from one to eleven cells, ending anywhere in a row and at its end, between heights that
// differ only in their low byte, only in their high byte, or in sign: the runs are the grid's own, one a change.
TEST(HeightGridTest, RunsEndWhereverTheHeightsFirstDiffer)
{
    const int16_t pairs[][2] = {{256, 257}, {255, 511}, {-1, 255}, {0, -32768}, {7, 7 + 4096}};
    for (const auto& pair : pairs) {
        for (int w : {1, 3, 4, 5, 8, 13, 61}) {
            SCOPED_TRACE(std::to_string(pair[0]) + " and " + std::to_string(pair[1]) + ", " + std::to_string(w) +
                         " wide");
            const int h = 11;
            std::vector<int16_t> grid(static_cast<size_t>(w * h));
            size_t expectedRuns = 0;
            for (int z = 0; z < h; ++z) {
                // Row z: runs of lengths 1 + z, 2 + z, ... (up to eleven, then from one again), the two heights in
                // turn.
                int length = 1 + z, left = length, which = 0;
                for (int x = 0; x < w; ++x) {
                    if (left == 0) {
                        length = length % 11 + 1;
                        left = length;
                        which ^= 1;
                    }
                    grid[static_cast<size_t>(z * w + x)] = pair[which];
                    --left;
                    if (x == 0 || grid[static_cast<size_t>(z * w + x)] != grid[static_cast<size_t>(z * w + x - 1)])
                        ++expectedRuns;
                }
            }
            HeightRuns runs;
            runs.Assign(grid.data(), w, h);
            EXPECT_EQ(runs.RunCount(), expectedRuns);
            std::vector<int16_t> expected(grid.size(), 100);
            AddHeightDeltas(expected.data(), w, GridRect(0, 0, w, h), grid.data());
            std::vector<int16_t> got(grid.size(), 100);
            runs.AddTo(got.data(), w, GridRect(0, 0, w, h));
            EXPECT_EQ(got, expected);
        }
    }
}

TEST(HeightGridTest, AGridsRunsAddWhatTheGridAdds)
{
    struct Case
    {
        const char* name;
        int w, h;
        int16_t (*value)(int x, int z);
        size_t runs;
    };
    const Case cases[] = {
        {"even", 40, 6, [](int, int) { return int16_t{960}; }, 6},
        {"zero", 40, 6, [](int, int) { return int16_t{0}; }, 6},
        {"a ramp onto a plateau", 50, 5, [](int x, int) { return static_cast<int16_t>(std::min(x, 20) * 48); }, 5 * 21},
        {"varying everywhere", 13, 7,
         [](int x, int z) { return static_cast<int16_t>((x * 7919 + z * 104729) % 2001 - 1000); }, 13 * 7},
        {"saturating", 9, 3, [](int x, int) { return static_cast<int16_t>(x % 2 ? 32767 : -32768); }, 9 * 3},
        {"rows longer than a run", 70000, 2, [](int x, int) { return static_cast<int16_t>(x < 3 ? 5 : 7); }, 2 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> grid(static_cast<size_t>(c.w) * static_cast<size_t>(c.h));
        for (int z = 0; z < c.h; ++z)
            for (int x = 0; x < c.w; ++x)
                grid[static_cast<size_t>(z) * static_cast<size_t>(c.w) + static_cast<size_t>(x)] = c.value(x, z);
        HeightRuns runs;
        runs.Assign(grid.data(), c.w, c.h);
        EXPECT_EQ(runs.Width(), c.w);
        EXPECT_EQ(runs.Height(), c.h);
        EXPECT_EQ(runs.RunCount(), c.runs);
        // Into a wider, taller grid of uneven heights, at an offset.
        const int stride = c.w + 5;
        std::vector<int16_t> base(static_cast<size_t>(stride) * static_cast<size_t>(c.h + 4));
        for (size_t i = 0; i < base.size(); ++i)
            base[i] = static_cast<int16_t>(static_cast<int>(i * 37 % 4001) - 2000 + (i % 5 == 0 ? 31000 : 0));
        const GridRect rect(3, 2, 3 + c.w, 2 + c.h);
        std::vector<int16_t> expected = base;
        AddHeightDeltas(expected.data(), stride, rect, grid.data());
        std::vector<int16_t> got = base;
        runs.AddTo(got.data(), stride, rect);
        EXPECT_EQ(got, expected);
    }
    HeightRuns none;
    none.Assign(nullptr, 4, 4);
    EXPECT_TRUE(none.Empty());
    std::vector<int16_t> heights(16, 3);
    none.AddTo(heights.data(), 4, GridRect(0, 0, 4, 4));
    EXPECT_EQ(heights, std::vector<int16_t>(16, 3));
}

TEST(HeightGridTest, RasterisedTrianglesWriteInsideTheGridOnly)
{
    // A flat triangle at 2 units over the cells whose centres have x + z below 8, reaching beyond the grid.
    HeightMesh mesh;
    mesh.vertices = {Vec3(-8, 2, -8), Vec3(-8, 2, 16), Vec3(16, 2, -8)};
    mesh.indices = {0, 1, 2};
    std::vector<int16_t> grid(64, -1);
    ApplyMeshToHeightGrid(grid.data(), 8, 8, mesh);
    EXPECT_EQ(grid[0], 32);
    EXPECT_EQ(grid[7 * 8 + 7], -1);
    int written = 0;
    for (int16_t v : grid)
        written += v == 32;
    EXPECT_GT(written, 10);
    EXPECT_LT(written, 64);

    struct Case
    {
        float value;
        int16_t cell;
    } cases[] = {{1.5f, 24},
                 {2048.0f, 32767},
                 {5000.0f, 32767},
                 {-5000.0f, -32768},
                 {std::numeric_limits<float>::quiet_NaN(), -1},
                 // Not a number, and not finite: nothing is written.
                 {std::numeric_limits<float>::infinity(), -1}};
    for (const Case& c : cases) {
        HeightMesh flat;
        flat.vertices = {Vec3(0, c.value, 0), Vec3(0, c.value, 8), Vec3(8, c.value, 8), Vec3(8, c.value, 0)};
        flat.indices = {0, 1, 2, 0, 2, 3};
        std::vector<int16_t> cells(64, -1);
        ApplyMeshToHeightGrid(cells.data(), 8, 8, flat);
        EXPECT_EQ(cells[3 * 8 + 4], c.cell) << c.value;
    }
    // A triangle naming a vertex that is not there is skipped.
    HeightMesh broken;
    broken.vertices = {Vec3(0, 1, 0)};
    broken.indices = {0, 5, 9};
    std::vector<int16_t> untouched(64, 7);
    ApplyMeshToHeightGrid(untouched.data(), 8, 8, broken);
    EXPECT_EQ(untouched, std::vector<int16_t>(64, 7));
}

TEST(HeightGridTest, AGradeMeshSpacedWiderThanTheGridsCellsLandsInGridUnits)
{
    // Spaced 12 units apart over a grid of 6-unit cells: half the rows and columns of a 6-unit mesh, the same
    // corners in grid units.
    Vec3List a{{60, 0, 60}, {60, 0, 660}};
    Vec3List b{{180, 16, 60}, {180, 16, 660}};
    HeightMesh mesh;
    BuildGradeMesh(a, b, mesh, Vec3(5, 0, 5), 600.0f, 600.0f, 600.0f, 12.0f, 6.0f);
    ASSERT_EQ(mesh.vertices.size(), 10u * 50u);
    EXPECT_EQ(mesh.vertices.front(), Vec3(5, 0, 5));
    EXPECT_EQ(mesh.vertices.back(), Vec3(25, 16, 105));
    std::vector<int16_t> grid(40 * 120, 0);
    ApplyMeshToHeightGrid(grid.data(), 40, 120, mesh);
    EXPECT_NEAR(grid[static_cast<size_t>(50 * 40 + 15)], 16 * 16 * 10.5f / 20, 1.0f);
    EXPECT_EQ(grid[static_cast<size_t>(50 * 40 + 2)], 0);
}

TEST(HeightGridTest, AGradeMeshAbove65535VerticesRasterisesRight)
{
    // Two parallel edges 1200 units apart and 600 long at a cell size of 2: 600 columns by 300 rows, a plane
    // rising from 0 on edge A to 10 units on edge B.
    Vec3List a, b;
    a.PushBack(Vec3(0, 0, 0));
    a.PushBack(Vec3(0, 0, 600));
    b.PushBack(Vec3(1200, 10, 0));
    b.PushBack(Vec3(1200, 10, 600));
    HeightMesh mesh;
    BuildGradeMesh(a, b, mesh, Vec3(0, 0, 0), 600.0f, 600.0f, 600.0f, 2.0f);
    ASSERT_GT(mesh.vertices.size(), 65535u);
    EXPECT_EQ(mesh.vertices.size(), 600u * 300u);
    const int w = 600, h = 300;
    std::vector<int16_t> grid(static_cast<size_t>(w * h), -1);
    ApplyMeshToHeightGrid(grid.data(), w, h, mesh);
    for (int z : {1, 150, 290})
        for (int x : {1, 300, 590}) {
            const float expected = 10.0f * (static_cast<float>(x) + 0.5f) / 600.0f;
            EXPECT_NEAR(grid[static_cast<size_t>(z * w + x)], 16.0f * expected, 1.0f) << x << " " << z;
        }
}

TEST(HeightGridTest, RasterisingAMeshGivesWhatClippingEachOfItsTrianglesGives)
{
    // Triangles over, across, beside and far beyond a 37 x 23 grid, at the distances where a triangle beyond one
    // side could be passed over and just short of them: every cell must be what clipping each triangle gives.
    constexpr int w = 37, h = 23;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float edges[] = {-1e30f, -1048577.0f, -1048576.0f, -4096.0f, -5.0f, -4.0f, -3.999f,    -2.0f, -1.0f,  -0.5f,
                           0.0f,   0.5f,        3.0f,        11.5f,    22.5f, 23.0f, 24.0f,      27.0f, 27.01f, 36.5f,
                           37.0f,  38.0f,       38.01f,      41.0f,    41.5f, 1e6f,  1048576.0f, 3e30f};
    struct Case
    {
        std::string what;
        HeightMesh mesh;
        bool draws = true;
    };
    std::vector<Case> cases;
    std::mt19937 random(62);
    const auto pick = [&random](const auto& list) {
        return list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(random)];
    };
    {
        // Corners drawn from the edges' values: most triangles lie beyond a side, at every distance above.
        Case c{"corners at the thresholds", {}};
        for (int i = 0; i < 30000; ++i) {
            c.mesh.vertices.emplace_back(pick(edges), std::uniform_real_distribution<float>(-40.0f, 40.0f)(random),
                                         pick(edges));
            c.mesh.indices.push_back(static_cast<uint32_t>(i));
        }
        cases.push_back(std::move(c));
    }
    {
        // Small triangles scattered around and over the grid, a few cells across.
        Case c{"scattered near the grid", {}};
        std::uniform_real_distribution<float> place(-30.0f, 70.0f), size(-6.0f, 6.0f), height(-100.0f, 100.0f);
        for (int i = 0; i < 20000; ++i) {
            const float x = place(random), z = place(random);
            for (int k = 0; k < 3; ++k) {
                c.mesh.vertices.emplace_back(x + size(random), height(random), z + size(random));
                c.mesh.indices.push_back(static_cast<uint32_t>(c.mesh.vertices.size() - 1));
            }
        }
        cases.push_back(std::move(c));
    }
    {
        // Flat triangles (a plateau's rows are at one height) at heights that sample, saturate, are signed zeros,
        // are infinite or are not numbers.
        const float levels[] = {0.0f, -0.0f, 1.5f, -3.0f, 2048.0f, -5000.0f, 1e30f, inf, -inf, nan};
        Case c{"flat triangles", {}};
        std::uniform_real_distribution<float> place(-20.0f, 60.0f), size(-9.0f, 9.0f);
        for (int i = 0; i < 20000; ++i) {
            const float x = place(random), z = place(random), level = pick(levels);
            for (int k = 0; k < 3; ++k) {
                c.mesh.vertices.emplace_back(x + size(random), level, z + size(random));
                c.mesh.indices.push_back(static_cast<uint32_t>(c.mesh.vertices.size() - 1));
            }
        }
        cases.push_back(std::move(c));
    }
    {
        // Hostile corners: far out, not numbers, infinite heights, coincident corners, the largest floats.
        const float wild[] = {1e30f, -1e30f, inf, -inf, nan, 0.0f, 5.0f, -4.0f, 3.4e38f, -3.4e38f};
        Case c{"hostile corners", {}, false};
        for (int i = 0; i < 6000; ++i) {
            c.mesh.vertices.emplace_back(pick(wild), pick(wild), pick(wild));
            c.mesh.indices.push_back(static_cast<uint32_t>(i));
        }
        c.mesh.vertices.emplace_back(-6.0f, 3.0f, 10.0f);
        for (int k = 0; k < 3; ++k)
            c.mesh.indices.push_back(static_cast<uint32_t>(c.mesh.vertices.size() - 1));
        cases.push_back(std::move(c));
    }
    {
        // Grade meshes of 65,536-point circles: a band over the grid, a band far around it (every triangle beyond
        // a side or across the grid), and one between coincident points.
        const auto circle = [](float radius, float height) {
            Vec3List points;
            for (int i = 0; i < 65536; ++i) {
                const float turn = static_cast<float>(i) * 6.2831853f / 65536.0f;
                points.PushBack(Vec3(18.0f + radius * std::cos(turn), height, 11.0f + radius * std::sin(turn)));
            }
            return points;
        };
        const auto grade = [&cases](const char* what, const Vec3List& a, const Vec3List& b, float spacing, bool draws) {
            Case c{what, {}, draws};
            BuildGradeMesh(a, b, c.mesh, Vec3(0, 0, 0), PolylineLength(a, false), PolylineLength(b, false),
                           PolylineLength(a, false), spacing, 1.0f);
            cases.push_back(std::move(c));
        };
        grade("a grade mesh over the grid", circle(8.0f, 0.0f), circle(40.0f, 9.0f), 0.25f, true);
        grade("a grade mesh around the grid", circle(300.0f, 0.0f), circle(330.0f, 9.0f), 1.0f, false);
        Vec3List same, other;
        for (int i = 0; i < 65536; ++i) {
            same.PushBack(Vec3(-50.0f, 1.0f, 7.0f));
            other.PushBack(Vec3(60.0f, 5.0f, 7.0f));
        }
        grade("a grade mesh between coincident points", same, other, 1.0f, false);
    }
    for (const Case& c : cases) {
        std::vector<int16_t> expected(static_cast<size_t>(w * h), -7);
        RasteriseEachTriangle(expected.data(), w, h, c.mesh);
        std::vector<int16_t> grid(static_cast<size_t>(w * h), -7);
        ApplyMeshToHeightGrid(grid.data(), w, h, c.mesh);
        EXPECT_EQ(grid, expected) << c.what;
        // Told what it covers: the same heights, and the marks cleared just where a grid of other values changes.
        std::vector<int16_t> other(static_cast<size_t>(w * h), 5);
        RasteriseEachTriangle(other.data(), w, h, c.mesh);
        std::vector<uint16_t> covered(static_cast<size_t>(w * h), kHeightMaskMarked);
        std::vector<uint16_t> expectedCovered = covered;
        for (size_t i = 0; i < covered.size(); ++i)
            if (other[i] == expected[i])
                expectedCovered[i] = 0;
        std::vector<int16_t> marked(static_cast<size_t>(w * h), -7);
        ApplyMeshToHeightGridCovering(marked.data(), w, h, c.mesh, covered.data());
        EXPECT_EQ(marked, expected) << c.what;
        EXPECT_EQ(covered, expectedCovered) << c.what;
        if (c.draws) {
            EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](int16_t v) { return v != -7; }), w * h / 4)
                << c.what;
        }
    }
}
