// The questions about water outlines on rings of many points: the inside grid and the self-crossing test answer as
// their plain forms over every edge do.

#include "objects/water/WaterOutline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/geometry/GeometricQueries.h"
#include "core/geometry/SplineCurves.h"

namespace {

// The inside grid as every row asks every edge.
std::vector<uint8_t> PlainInsideGrid(const Vec3List& ring, float x0, float z0, float dx, float dz, int cols, int rows)
{
    std::vector<uint8_t> inside(static_cast<size_t>(cols) * static_cast<size_t>(rows), 0);
    const int n = ring.Size();
    // Fewer than three points enclose nothing, so the grid stays all zero.
    if (n < 3)
        return inside;
    for (int r = 0; r < rows; ++r) {
        const float z = z0 + static_cast<float>(r) * dz;
        std::vector<float> crossings;
        Vec3 prev = ring[n - 1];
        for (int i = 0; i < n; ++i) {
            const Vec3& cur = ring[i];
            // A point on the row counts as above it, so a corner shared by two edges is never
            // counted twice, and a level edge is skipped, which keeps the division below from a
            // zero divisor. On the square from 0 to 240, row z = 0 meets no edge, while row z =
            // 240 crosses at x = 0 and x = 240.
            if ((prev.z >= z) != (cur.z >= z))
                crossings.push_back(cur.x - (cur.z - z) * (prev.x - cur.x) / (prev.z - cur.z));
            prev = cur;
        }
        for (int c = 0; c < cols; ++c) {
            const float x = x0 + static_cast<float>(c) * dx;
            // A crossing exactly at x counts as lying to the right. With crossings at 0 and 240, x
            // = 0 has two and is outside, while x = 240 has one and is inside.
            const auto right = std::count_if(crossings.begin(), crossings.end(), [x](float v) { return !(v < x); });
            inside[static_cast<size_t>(r * cols + c)] = right % 2 ? 1 : 0;
        }
    }
    return inside;
}

// Whether any two edges that are not neighbours meet, every pair asked.
bool PlainCrossesItself(const Vec3List& ring)
{
    std::vector<Vec3> points;
    // Repeats in a row are dropped because a zero-length edge would make its two neighbours look
    // like separate edges that touch.
    for (const Vec3& p : ring)
        if (std::isfinite(p.x) && std::isfinite(p.z) &&
            (points.empty() || points.back().x != p.x || points.back().z != p.z))
            points.push_back(Vec3(p.x, 0.0f, p.z));
    // The ring closes by itself, so a last point equal to the first is a repeat too; one point is
    // kept if all coincide.
    while (points.size() > 1 && points.back().x == points.front().x && points.back().z == points.front().z)
        points.pop_back();
    const size_t n = points.size();
    if (n < 4)
        return false;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            // The first and the closing edge share point 0, so they are neighbours although their
            // indices are far apart.
            if (i == 0 && j == n - 1)
                continue;
            if (SegmentsIntersectXZ(points[i], points[(i + 1) % n], points[j], points[(j + 1) % n]))
                return true;
        }
    return false;
}

// Repeatable numbers: the same seed gives the same rings on every run.
class Seeded
{
public:
    explicit Seeded(uint32_t seed) : state(seed) {}
    float Next(float low, float high)
    {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly, and dividing by 2^24 gives a fraction from 0 to
        // just below 1.
        return low + (high - low) * static_cast<float>(state >> 8) / 16777216.0f;
    }

private:
    uint32_t state;
};

// Rings a pond may have: drawn ones through the curve, stars crossing themselves, slivers, points repeated or all
// but on top of each other, corners on the grid's rows.
std::vector<Vec3List> Rings()
{
    std::vector<Vec3List> rings;
    Seeded random(11);
    for (int k = 0; k < 24; ++k) {
        const int count = 3 + k % 9;
        Vec3List controls;
        for (int i = 0; i < count; ++i) {
            const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
            const float radius = k % 3 == 0 ? random.Next(20.0f, 300.0f) : 200.0f;
            // Where k % 4 is 1, x turns twice as fast as z; with a constant radius the corners
            // then run along one arc and back over it.
            controls.PushBack(Vec3(500.0f + radius * std::cos(angle * (k % 4 == 1 ? 2.0f : 1.0f)), 0.0f,
                                   400.0f + radius * std::sin(angle)));
        }
        Vec3List curve;
        SplinePolyline(controls, nullptr, curve, true, nullptr, 0, 32);
        rings.push_back(k % 5 == 4 ? controls : curve);
    }
    rings.push_back({{0, 0, 0}, {240, 0, 0}, {240, 0, 240}, {0, 0, 240}});
    rings.push_back({{0, 0, 0}, {400, 0, 1}, {0, 0, 2}});
    rings.push_back({{10, 0, 10}, {10, 0, 10}, {90, 0, 10}, {90, 0, 90}, {90, 0, 90}, {10, 0, 90}});
    Vec3List near;
    // Floats near 1344 are about 0.00012 apart, so these 3000 points fall on only a dozen distinct
    // positions.
    for (int i = 0; i < 3000; ++i)
        near.PushBack(
            Vec3(1344.0f + static_cast<float>(i % 3) * 1e-4f, 0.0f, 1344.0f + static_cast<float>(i % 5) * 1e-4f));
    rings.push_back(near);
    return rings;
}

TEST(WaterOutlineTest, TheInsideGridAnswersAsEveryRowAskingEveryEdge)
{
    for (const Vec3List& ring : Rings()) {
        SCOPED_TRACE(std::to_string(ring.Size()) + " points");
        float x0 = ring[0].x, x1 = x0, z0 = ring[0].z, z1 = z0;
        for (const Vec3& p : ring) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            z0 = std::min(z0, p.z);
            z1 = std::max(z1, p.z);
        }
        // The step divides by cells - 1 so the samples span both sides of the bounds: 5 cells over
        // 240 stand at 0, 60, 120, 180 and 240.
        for (const int cells : {5, 31, 128}) {
            const float dx = (x1 - x0) / static_cast<float>(cells - 1), dz = (z1 - z0) / static_cast<float>(cells - 1);
            EXPECT_EQ(EvenOddInsideGrid(ring, x0, z0, dx, dz, cells, cells),
                      PlainInsideGrid(ring, x0, z0, dx, dz, cells, cells));
            // Rows that go down, and rows that stay.
            EXPECT_EQ(EvenOddInsideGrid(ring, x0, z1, dx, -dz, cells, cells),
                      PlainInsideGrid(ring, x0, z1, dx, -dz, cells, cells));
            // A zero step puts all three rows at z0 + 7; for the sliver two units deep that is
            // beyond the ring, so every cell is 0.
            EXPECT_EQ(EvenOddInsideGrid(ring, x0, z0 + 7.0f, dx, 0.0f, cells, 3),
                      PlainInsideGrid(ring, x0, z0 + 7.0f, dx, 0.0f, cells, 3));
        }
    }
}

TEST(WaterOutlineTest, TheCrossingTestAnswersAsAskingEveryPairOfEdges)
{
    int crossing = 0, plain = 0;
    for (const Vec3List& ring : Rings()) {
        SCOPED_TRACE(std::to_string(ring.Size()) + " points");
        const bool expected = PlainCrossesItself(ring);
        EXPECT_EQ(RingCrossesItself(ring), expected);
        (expected ? crossing : plain) += 1;
    }
    // Agreement proves little if the rings are all of one kind, so at least four of each are
    // required; keep this when changing Rings.
    EXPECT_GT(crossing, 3);
    EXPECT_GT(plain, 3);
}

} // namespace
