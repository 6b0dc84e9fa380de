#include "core/geometry/PolygonRows.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RealOutlines.h"
#include "core/geometry/SplineCurves.h"
#include "core/math/Vec2.h"

namespace {

// The grid of x and z a test asks over the polygon's box (grown a little), in steps that hit its corners' own
// coordinates now and then: the points on edges and corners, where the two tests could part.
std::vector<float> Steps(float low, float high, int count)
{
    std::vector<float> out;
    for (int i = 0; i <= count; ++i)
        out.push_back(low + (high - low) * static_cast<float>(i) / static_cast<float>(count));
    return out;
}

// Every answer of the rows against PointInPolygon's, the rows in turn and then a few again from the last back.
void ExpectSameAsPointInPolygon(const Vec3List& ring, const std::vector<float>& xs, std::vector<float> zs)
{
    std::sort(zs.begin(), zs.end());
    PolygonRows rows(ring, zs);
    int differ = 0;
    for (size_t k = 0; k < zs.size(); ++k) {
        rows.SetRow(k);
        for (float x : xs) {
            const bool expected = PointInPolygon(ring, Vec2(x, zs[k]));
            if (rows.Inside(x) != expected && ++differ < 5)
                ADD_FAILURE() << "(" << x << ", " << zs[k] << ") should be " << (expected ? "inside" : "outside");
        }
    }
    for (size_t k = zs.size(); k-- > 0;) {
        rows.SetRow(k);
        for (size_t i = 0; i < xs.size(); i += 7)
            EXPECT_EQ(rows.Inside(xs[i]), PointInPolygon(ring, Vec2(xs[i], zs[k])));
    }
    EXPECT_EQ(differ, 0);
}

void ExpectOverItsBox(const Vec3List& ring, int steps)
{
    float x0 = ring[0].x, x1 = x0, z0 = ring[0].z, z1 = z0;
    std::vector<float> xs, zs;
    const int every = std::max(1, ring.Size() / 24);
    for (int i = 0; i < ring.Size(); ++i) {
        const Vec3& p = ring[i];
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        z0 = std::min(z0, p.z);
        z1 = std::max(z1, p.z);
        // Some of its corners' own coordinates.
        if (i % every == 0) {
            xs.push_back(p.x);
            zs.push_back(p.z);
        }
    }
    const float grow = 0.05f * std::max(x1 - x0, z1 - z0) + 1.0f;
    for (float x : Steps(x0 - grow, x1 + grow, steps))
        xs.push_back(x);
    for (float z : Steps(z0 - grow, z1 + grow, steps))
        zs.push_back(z);
    ExpectSameAsPointInPolygon(ring, xs, zs);
}

TEST(PolygonRowsTest, RealOutlinesAndTheirCurvesAnswerAsPointInPolygon)
{
    std::vector<RealRing> rings = ReadRings("house-footprints.txt", false, false);
    const std::vector<RealRing> fixtures = ReadRings("polygon-rings.txt", true, true);
    rings.insert(rings.end(), fixtures.begin(), fixtures.end());
    ASSERT_GT(rings.size(), 20u);
    for (size_t k = 0; k < rings.size(); k += 3) {
        SCOPED_TRACE(rings[k].name);
        if (rings[k].outline.Size() < 3 || rings[k].outline.Size() > 2000)
            continue;
        ExpectOverItsBox(rings[k].outline, 40);
        // The curve a drawn outline makes of its points: 32 points a span.
        if (rings[k].outline.Size() > 200)
            continue;
        Vec3List curve;
        SplinePolyline(rings[k].outline, nullptr, curve, true, nullptr, 0, 32);
        ExpectOverItsBox(curve, 30);
    }
}

TEST(PolygonRowsTest, CornersEdgesCrossingsAndNumbersOutOfRangeAnswerAsPointInPolygon)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        Vec3List ring;
    } cases[] = {
        {"square on the grid", {{0, 0, 0}, {12, 0, 0}, {12, 0, 12}, {0, 0, 12}}},
        {"star crossing itself", {{0, 0, 10}, {6, 0, -8}, {-10, 0, 4}, {10, 0, 4}, {-6, 0, -8}}},
        {"a point repeated", {{0, 0, 0}, {0, 0, 0}, {6, 0, 0}, {6, 0, 0}, {6, 0, 6}, {0, 0, 6}}},
        {"all in one place", {{3, 0, 3}, {3, 0, 3}, {3, 0, 3}, {3, 0, 3}}},
        {"flat in z", {{0, 0, 2}, {5, 0, 2}, {9, 0, 2}}},
        {"far out", {{-1e30f, 0, -1e30f}, {1e30f, 0, -1e30f}, {1e30f, 0, 1e30f}, {-1e30f, 0, 1e30f}}},
        {"to infinity", {{0, 0, 0}, {inf, 0, 0}, {inf, 0, inf}, {3, 0, 7}}},
        {"a number that is not one", {{0, 0, 0}, {8, 0, 0}, {nan, 0, 4}, {8, 0, 8}, {0, 0, 8}, {nan, 0, nan}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> steps;
        for (int i = -4; i <= 16; ++i)
            steps.push_back(static_cast<float>(i) * 0.75f);
        for (float v : {-1e30f, 1e30f, -inf, inf, 4.0f, 6.0f})
            steps.push_back(v);
        // Rows are numbers; the points asked along them need not be.
        const std::vector<float> zs = steps;
        steps.push_back(nan);
        ExpectSameAsPointInPolygon(c.ring, steps, zs);
    }
}

} // namespace
