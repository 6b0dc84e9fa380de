#include "core/geometry/DownwardRayReach.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/geometry/GeometricQueries.h"

namespace {

// The directions a probe straight down has in a mesh's space: a unit long, give or take its normalising.
const float kDirections[] = {-1.0f, std::nextafter(-1.0f, 0.0f), std::nextafter(-1.0f, -2.0f), -0.75f};

bool Accepted(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& start, float dy)
{
    Vec3 point;
    Vec2 weights;
    return IntersectRayTriangle(start, Vec3(0.0f, dy, 0.0f), std::numeric_limits<float>::max(), a, b, c, &point,
                                &weights);
}

bool Within(const DownwardRayReach& reach, const Vec3& start)
{
    return reach.reachable && !reach.always && start.x >= reach.lo[0] && start.x <= reach.hi[0] &&
           start.z >= reach.lo[1] && start.z <= reach.hi[1];
}

// A ray refused by the edges is one the test refuses: starts on the corners and sides, a few float steps inside and
// outside them, and far off each corner, of triangles of every size and place.
TEST(DownwardRayReachTest, TheEdgesRefuseOnlyRaysTheTestRefusesAndTellTheFarOnes)
{
    struct Case
    {
        const char* name;
        Vec3 a, b, c;
    };
    // Corners in the order the test meets a triangle facing up from below (the first winding of a stream's ribbon).
    const Case cases[] = {
        {"unit", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}},
        {"tilted", {2, 5, 3}, {2.5f, 9, 7}, {6, -1, 3.5f}},
        {"sliver", {0, 0, 0}, {100, 0, 0.01f}, {100, 0.5f, -0.001f}},
        {"far out", {3.0e5f, 10, -2.0e5f}, {3.0e5f + 0.5f, 10, -2.0e5f + 2}, {3.0e5f + 3, 11, -2.0e5f}},
        {"huge", {-9.0e14f, 0, -9.0e14f}, {-9.0e14f, 0, 9.0e14f}, {9.0e14f, 0, -9.0e14f}},
        {"speck", {1, 1, 1}, {1, 1, 1.0001f}, {1.0001f, 1, 1}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        const DownwardRayEdges edges = EdgesOfDownwardRay(t.a, t.b, t.c);
        const DownwardRayReach reach = ReachOfDownwardRay(t.a, t.b, t.c);
        // The corners, the middles of the sides and the centre, and the points a float's step off each.
        std::vector<Vec3> starts;
        const Vec3 centre = (t.a + t.b + t.c) * (1.0f / 3.0f);
        for (const Vec3& p : {t.a, t.b, t.c, (t.a + t.b) * 0.5f, (t.b + t.c) * 0.5f, (t.c + t.a) * 0.5f, centre}) {
            for (const float toward : {-1e30f, 1e30f}) {
                for (int steps = 0; steps < 4; ++steps) {
                    Vec3 q = p;
                    for (int s = 0; s < steps; ++s) {
                        q.x = std::nextafter(q.x, toward);
                        q.z = std::nextafter(q.z, steps % 2 ? toward : -toward);
                    }
                    starts.push_back(Vec3(q.x, 50.0f, q.z));
                }
            }
        }
        for (const Vec3& start : starts) {
            if (!Within(reach, start))
                continue;
            for (const float dy : kDirections) {
                EXPECT_FALSE(DownwardRayMisses(edges, start, dy) && Accepted(t.a, t.b, t.c, start, dy))
                    << "refused but met at " << start.x << ", " << start.z << " going " << dy;
            }
        }
        // The corners themselves and the centre are never refused; the centre of a triangle whose reach is bounded
        // is met.
        for (const Vec3& p : {t.a, t.b, t.c, centre}) {
            EXPECT_FALSE(DownwardRayMisses(edges, Vec3(p.x, 50.0f, p.z), -1.0f));
        }
        if (Within(reach, centre)) {
            EXPECT_TRUE(Accepted(t.a, t.b, t.c, Vec3(centre.x, 50.0f, centre.z), -1.0f));
        }
        // Far off each side (a tenth of the triangle's size), within its box: refused.
        for (const Vec3& p : {t.a, t.b, t.c}) {
            const Vec3 away = p + (p - centre) * 0.1f;
            const Vec3 start(away.x, 50.0f, away.z);
            for (const float dy : kDirections) {
                EXPECT_TRUE(DownwardRayMisses(edges, start, dy)) << "beyond a corner";
                EXPECT_FALSE(Accepted(t.a, t.b, t.c, start, dy));
            }
            // Directions far from a unit long, and starts too high, are not told.
            EXPECT_FALSE(DownwardRayMisses(edges, start, -0.25f));
            EXPECT_FALSE(DownwardRayMisses(edges, start, -3.0f));
            EXPECT_FALSE(DownwardRayMisses(edges, Vec3(start.x, 1e20f, start.z), -1.0f));
        }
    }
}

// Over many random triangles and starts in and around their reach, every ray refused is refused by the test, and
// most of the starts in the reach but off the triangle are refused.
TEST(DownwardRayReachTest, RandomTrianglesAgreeWithTheTest)
{
    std::mt19937 random(62);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int refused = 0;
    int offTriangle = 0;
    for (int round = 0; round < 20000; ++round) {
        // Places from the origin to far out, sizes from a thousandth to thousands, some nearly slivers.
        const float place = std::pow(10.0f, static_cast<float>(round % 7)) * unit(random);
        const float size = std::pow(10.0f, static_cast<float>(round % 5) - 2.0f);
        const Vec3 origin(place, unit(random) * 10.0f, place * 0.5f);
        const Vec3 a = origin + Vec3(unit(random), unit(random), unit(random)) * size;
        const Vec3 b = origin + Vec3(unit(random), unit(random), unit(random)) * size;
        Vec3 c = origin + Vec3(unit(random), unit(random), unit(random)) * size;
        if (round % 11 == 0)
            c = a + (b - a) * 0.5f + Vec3(unit(random), 0.0f, unit(random)) * (size * 1e-3f);
        const DownwardRayReach reach = ReachOfDownwardRay(a, b, c);
        if (!reach.reachable || reach.always)
            continue;
        const DownwardRayEdges edges = EdgesOfDownwardRay(a, b, c);
        for (int k = 0; k < 16; ++k) {
            const float sx = static_cast<float>(reach.lo[0] + (reach.hi[0] - reach.lo[0]) * (unit(random) + 1.0) / 2);
            const float sz = static_cast<float>(reach.lo[1] + (reach.hi[1] - reach.lo[1]) * (unit(random) + 1.0) / 2);
            const Vec3 start(sx, 100.0f + unit(random) * 50.0f, sz);
            if (!Within(reach, start))
                continue;
            for (const float dy : kDirections)
                ASSERT_FALSE(DownwardRayMisses(edges, start, dy) && Accepted(a, b, c, start, dy))
                    << "round " << round << " start " << start.x << ", " << start.z << " going " << dy;
            if (!Accepted(a, b, c, start, -1.0f)) {
                ++offTriangle;
                if (DownwardRayMisses(edges, start, -1.0f))
                    ++refused;
            }
        }
    }
    // The box of a triangle is at least twice its area: a good share of its starts lie off it, and are told.
    EXPECT_GT(offTriangle, 20000);
    EXPECT_GT(refused, offTriangle * 9 / 10);
}

TEST(DownwardRayReachTest, UnboundedEdgesRefuseNothing)
{
    const DownwardRayEdges edges = UnboundedDownwardRayEdges();
    for (const float x : {0.0f, 1.0f, -1e10f, 1e15f})
        EXPECT_FALSE(DownwardRayMisses(edges, Vec3(x, 0.0f, -x), -1.0f));
    // Corners far out or not numbers give such edges.
    const Vec3 far(2e15f, 0.0f, 0.0f);
    const Vec3 nan(std::nanf(""), 0.0f, 0.0f);
    for (const Vec3& odd : {far, nan}) {
        const DownwardRayEdges made = EdgesOfDownwardRay(Vec3(0, 0, 0), Vec3(0, 0, 1), odd);
        EXPECT_FALSE(DownwardRayMisses(made, Vec3(-5.0f, 10.0f, -5.0f), -1.0f));
    }
    EXPECT_TRUE(DownwardRayMisses(EdgesOfDownwardRay(Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(1, 0, 0)),
                                  Vec3(-5.0f, 10.0f, -5.0f), -1.0f));
}

} // namespace
