/*
 * Compares the distances that NearestPointField writes into a grid of marked cells with a plain
 * search over every point, measured in x and z only. Each field is given its points, grid origin
 * and cell size by Reset, then filled either by one Fill or by Prepare followed by FillRows on
 * several threads. Outputs start at -1, which no distance can be, so a cell that was never written
 * stays visible. Points and marks that are not read from the ring file come from generators with
 * fixed seeds.
 */
#include "core/geometry/NearestPointField.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/geometry/PointTree.h"
#include "core/geometry/RealOutlines.h"
#include "core/geometry/SplineCurves.h"

namespace {

TEST(NearestPointFieldTest, EveryMarkedCellGetsTheDistanceOfASearchOverEveryPoint)
{
    std::vector<RealRing> rings = ReadRings("polygon-rings.txt", true, true);
    // The loop below takes one ring in four, so six rings are the fewest that let it reach a
    // second one (0 and 4).
    ASSERT_GT(rings.size(), 5u);
    uint32_t seed = 3;
    // The unsigned arithmetic wraps by design. The shift drops the weak low bits: multiplier and
    // increment are both odd, so the lowest bit of seed merely alternates, and next() % 2 would
    // mark a checkerboard-like pattern without it.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int compared = 0;
    for (size_t k = 0; k < rings.size(); k += 4) {
        SCOPED_TRACE(rings[k].name);
        Vec3List points;
        SplinePolyline(rings[k].outline, nullptr, points, true, nullptr, 0, 32);
        if (points.Size() < 3 || points.Size() > 40000)
            continue;
        // A grid of 6-unit cells over the outline's box and around it, about half its cells marked.
        float x0 = points[0].x, z0 = points[0].z;
        for (const Vec3& p : points) {
            x0 = std::min(x0, p.x);
            z0 = std::min(z0, p.z);
        }
        const float cell = 6.0f;
        // The origin is in whole cells, 20 cells (120 units) before the smallest coordinates.
        // Floor keeps negative coordinates inside: -7 / 6 goes to -2, where a cast alone would
        // give -1.
        const int left = static_cast<int>(std::floor(x0 / cell)) - 20,
                  top = static_cast<int>(std::floor(z0 / cell)) - 20;
        // The size, 60 to 209 cells a side, ignores the outline's extent, so points may also lie
        // outside the grid.
        const int w = 60 + static_cast<int>(next() % 150), h = 60 + static_cast<int>(next() % 150);
        std::vector<uint8_t> marked(static_cast<size_t>(w * h));
        for (uint8_t& m : marked)
            m = next() % 2 ? 1 : 0;
        std::vector<float> distance(marked.size(), -1.0f);
        NearestPointField field;
        field.Reset(points, left, top, cell);
        field.Fill(marked, w, h, distance);
        PointTree tree;
        if (points.Size() <= 4000)
            tree.Build(points, true);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const size_t at = static_cast<size_t>(j * w + i);
                if (!marked[at]) {
                    EXPECT_EQ(distance[at], -1.0f) << "left alone";
                    continue;
                }
                // Distances are taken from the cell's corner at (left + i) * cell, not its middle.
                // The comparison below is exact, so this arithmetic must stay in step with the
                // field's, down to the rounding.
                const float x = static_cast<float>(left + i) * cell, z = static_cast<float>(top + j) * cell;
                float best = std::numeric_limits<float>::infinity();
                for (const Vec3& p : points) {
                    const float dx = p.x - x, dz = p.z - z;
                    best = std::min(best, dx * dx + dz * dz);
                }
                ASSERT_EQ(distance[at], std::sqrt(best)) << i << ", " << j;
                // The search the area grader took before: the same answer.
                if (points.Size() <= 4000) {
                    ASSERT_EQ(distance[at], tree.FindNearest(PointTree::Key{x, z}, nullptr));
                }
                ++compared;
            }
    }
    // Short or very long rings are skipped above, so without this count the test could pass having
    // compared almost nothing.
    EXPECT_GT(compared, 10000);
}

// An outline whose points jump about (a hostile file's), and duplicates, with and without a limit: the runs are the
// points' places, not their order, and every cell still gets what a search over every point gives.
TEST(NearestPointFieldTest, PointsScatteredInAnyOrderGiveTheSearchOverEveryPoint)
{
    uint32_t seed = 11;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (const int count : {5, 33, 64, 65, 1000, 5000}) {
        SCOPED_TRACE(count);
        Vec3List points;
        // Each k with k % 7 == 3 repeats the point before it: point 3 equals point 2, point 10
        // equals point 9. The conditional yields a copy, so PushBack is not handed a reference
        // into the list it may be growing.
        for (int k = 0; k < count; ++k)
            points.PushBack(k % 7 == 3 && k > 0 ? points[k - 1]
                                                : Vec3(static_cast<float>(next() % 6000) * 0.1f, 0.0f,
                                                       static_cast<float>(next() % 6000) * 0.1f));
        const int w = 90, h = 70;
        const float cell = 7.0f;
        std::vector<uint8_t> marked(static_cast<size_t>(w * h));
        for (uint8_t& m : marked)
            m = next() % 3 ? 1 : 0;
        for (const float limit : {std::numeric_limits<float>::infinity(), 25.0f}) {
            std::vector<float> distance(marked.size(), -1.0f);
            NearestPointField field;
            field.Reset(points, -5, -3, cell);
            field.Fill(marked, w, h, distance, limit);
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) {
                    const size_t at = static_cast<size_t>(j * w + i);
                    if (!marked[at]) {
                        ASSERT_EQ(distance[at], -1.0f);
                        continue;
                    }
                    const float x = static_cast<float>(-5 + i) * cell, z = static_cast<float>(-3 + j) * cell;
                    float best = std::numeric_limits<float>::infinity();
                    for (const Vec3& p : points) {
                        const float dx = p.x - x, dz = p.z - z;
                        best = std::min(best, dx * dx + dz * dz);
                    }
                    // Beyond the limit a cell may be left as it was.
                    if (std::sqrt(best) > limit && distance[at] == -1.0f)
                        continue;
                    // A cell beyond the limit may be skipped, but if it was written it must still
                    // hold the exact distance. With an infinite limit no marked cell may be
                    // skipped.
                    ASSERT_EQ(distance[at], std::sqrt(best)) << i << ", " << j;
                }
        }
    }
}

// Rows taken apart in bands of any height, in any order and on several threads at once, with and without a limit:
// every cell, marked or not, ends as the fill of the whole grid leaves it, to the bit.
TEST(NearestPointFieldTest, RowsFilledApartOnSeveralThreadsGiveTheWholeFillsDistances)
{
    uint32_t seed = 5;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (const int count : {3, 40, 500, 3000}) {
        SCOPED_TRACE(count);
        Vec3List points;
        for (int k = 0; k < count; ++k) {
            const float a = static_cast<float>(k) * 6.2831853f / static_cast<float>(count);
            // The radius wobbles between 300 and 389.9 around (400, 380), so cells near the centre
            // are far beyond the limit of 40.
            const float r = 300.0f + static_cast<float>(next() % 900) * 0.1f;
            points.PushBack(Vec3(400.0f + r * std::cos(a), 0.0f, 380.0f + r * std::sin(a)));
        }
        const int w = 130, h = 117;
        const float cell = 6.0f;
        std::vector<uint8_t> marked(static_cast<size_t>(w * h));
        for (uint8_t& m : marked)
            m = next() % 5 ? 1 : 0;
        for (const float limit : {std::numeric_limits<float>::infinity(), 40.0f}) {
            std::vector<float> whole(marked.size(), -1.0f);
            NearestPointField field;
            field.Reset(points, 0, 0, cell);
            field.Fill(marked, w, h, whole, limit);
            for (const int threads : {1, 2, 3, 8})
                for (const int band : {1, 4, 13, h}) {
                    SCOPED_TRACE(testing::Message() << threads << " threads, bands of " << band);
                    std::vector<float> apart(marked.size(), -1.0f);
                    // Prepare runs once, before any thread starts, and is told how many there will
                    // be; each thread then passes its own index below that number to FillRows.
                    field.Prepare(marked, w, h, apart, limit, threads);
                    // Thread t takes the bands t, t + threads, ... from the last row up.
                    std::vector<std::thread> running;
                    for (int t = 0; t < threads; ++t)
                        running.emplace_back([&, t] {
                            // Rounded up so that a short last band counts: 117 rows in bands of 4
                            // make 30 bands. When there are more threads than bands, b starts
                            // below zero for the extra threads and they do nothing.
                            const int bands = (h + band - 1) / band;
                            for (int b = bands - 1 - t; b >= 0; b -= threads)
                                field.FillRows(b * band, b * band + band, t);
                        });
                    // All threads must finish before apart is read and before the next round
                    // prepares the same field again.
                    for (std::thread& thread : running)
                        thread.join();
                    // Cells beyond the limit may be left by either, as the blocks around them are cut.
                    int differing = 0;
                    // An unwritten cell counts as limit + 1, and a mismatch is excused only if the
                    // cell is marked and both values then exceed the limit. With limit 40, -1
                    // against 52.3 becomes 41 against 52.3 and passes, while -1 against 39.5
                    // counts as differing. With an infinite limit nothing exceeds it, so no
                    // mismatch is excused.
                    for (size_t at = 0; at < whole.size(); ++at)
                        if (std::memcmp(&apart[at], &whole[at], sizeof(float)) != 0 &&
                            !(marked[at] && std::min(apart[at] < 0.0f ? limit + 1.0f : apart[at],
                                                     whole[at] < 0.0f ? limit + 1.0f : whole[at]) > limit))
                            ++differing;
                    EXPECT_EQ(differing, 0);
                    if (limit == std::numeric_limits<float>::infinity()) {
                        EXPECT_EQ(std::memcmp(apart.data(), whole.data(), whole.size() * sizeof(float)), 0);
                    }
                }
        }
    }
}

} // namespace
