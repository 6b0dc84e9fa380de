#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/lightmap/ShadowGrid.h"

namespace {

const Vec3 kSunDown(0.0f, -1.0f, 0.0f);
const Box kArea(Vec3(-20, -2, -20), Vec3(20, 20, 20));

// The two triangles of a square at height y from (x0, z0) to (x1, z1), wound as meshes wind a surface that
// faces up (towards a sun that shines down); flipped, they face down.
std::vector<Vec3> Square(float y, float x0, float z0, float x1, float z1, bool flipped = false)
{
    const Vec3 a(x0, y, z0), b(x0, y, z1), c(x1, y, z0), d(x1, y, z1);
    if (flipped)
        return {a, c, b, c, d, b};
    return {a, b, c, c, b, d};
}

int AddAll(ShadowGrid& grid, const std::vector<Vec3>& world)
{
    int added = 0;
    for (size_t i = 0; i + 2 < world.size(); i += 3) {
        const Matrix& m = grid.GetMatrix();
        added +=
            grid.AddCaster(world[i].TransformCoord(m), world[i + 1].TransformCoord(m), world[i + 2].TransformCoord(m));
    }
    return added;
}

bool Shadowed(ShadowGrid& grid, const Vec3& world)
{
    return grid.IsShadowed(world.TransformCoord(grid.GetMatrix()));
}

TEST(ShadowGridTest, TheBoundsSpreadOverTheCellsFromHalfACellOn)
{
    ShadowGrid grid(kSunDown, kArea);
    // Looking down, the box's x-z extent spans the grid's x and y.
    for (const Vec3& corner : {kArea.min, kArea.max}) {
        const Vec3 p = corner.TransformCoord(grid.GetMatrix());
        EXPECT_TRUE(std::fabs(p.x - 0.5f) < 1e-3f || std::fabs(p.x - 511.5f) < 1e-3f) << p.x;
        EXPECT_TRUE(std::fabs(p.y - 0.5f) < 1e-3f || std::fabs(p.y - 511.5f) < 1e-3f) << p.y;
    }
    // Depth grows along the light: the top of the box is nearer the sun.
    const Vec3 top = Vec3(0, 20, 0).TransformCoord(grid.GetMatrix());
    const Vec3 bottom = Vec3(0, -2, 0).TransformCoord(grid.GetMatrix());
    EXPECT_LT(top.z, bottom.z);
    EXPECT_NEAR(bottom.z - top.z, 22.0f, 1e-3f);
}

TEST(ShadowGridTest, ASquareBetweenAPointAndTheSunShadowsIt)
{
    ShadowGrid grid(kSunDown, kArea);
    EXPECT_EQ(AddAll(grid, Square(5, -2, -2, 2, 2)), 2);
    grid.Finalize();
    EXPECT_TRUE(Shadowed(grid, Vec3(0, 0, 0)));
    EXPECT_TRUE(Shadowed(grid, Vec3(1.5f, -1, -1.5f)));
    EXPECT_FALSE(Shadowed(grid, Vec3(6, 0, 6))) << "beside the square";
    EXPECT_FALSE(Shadowed(grid, Vec3(0, 7, 0))) << "above the square";
    EXPECT_FALSE(Shadowed(grid, Vec3(0, 50, 0))) << "in front of the grid's near side";
    EXPECT_FALSE(Shadowed(grid, Vec3(500, 0, 0))) << "outside the grid";
}

TEST(ShadowGridTest, ASquareFacingAwayOrWithoutAreaCastsNothing)
{
    ShadowGrid grid(kSunDown, kArea);
    EXPECT_EQ(AddAll(grid, Square(5, -2, -2, 2, 2, true)), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(AddAll(grid, {Vec3(0, 5, 0), Vec3(1, 5, 1), Vec3(2, 5, 2)}), 0) << "a line";
    EXPECT_EQ(AddAll(grid, {Vec3(1, 5, 1), Vec3(1, 5, 1), Vec3(1, 5, 1)}), 0) << "a point";
    EXPECT_FALSE(grid.AddCaster(Vec3(nan, 1, 1), Vec3(1, 2, 1), Vec3(2, 1, 1)));
    EXPECT_FALSE(grid.AddCaster(Vec3(1, 1, -inf), Vec3(1, 200, 1), Vec3(200, 1, 1)));
    grid.Finalize();
    EXPECT_EQ(grid.GetCasterCount(), 0);
    EXPECT_FALSE(Shadowed(grid, Vec3(0, 0, 0)));
}

TEST(ShadowGridTest, APointOnACasterInsideItsTriangleIsShadowed)
{
    ShadowGrid grid(kSunDown, kArea);
    AddAll(grid, Square(5, -2, -2, 2, 2));
    grid.Finalize();
    EXPECT_TRUE(Shadowed(grid, Vec3(0.5f, 5, 0.5f)));
    EXPECT_TRUE(Shadowed(grid, Vec3(-1.9f, 5, 1.9f)));
    // A little towards the sun it is lit: what the lighting's offset along the normal relies on.
    EXPECT_FALSE(Shadowed(grid, Vec3(0.5f, 5.1f, 0.5f)));
}

TEST(ShadowGridTest, CastersAreFiledInEveryCellTheirBoundsTouch)
{
    ShadowGrid grid(kSunDown, kArea);
    AddAll(grid, Square(5, -2, -2, 2, 2));
    grid.Finalize();
    const Vec3 centre = Vec3(0, 5, 0).TransformCoord(grid.GetMatrix());
    const int32_t cx = static_cast<int32_t>(std::lround(centre.x));
    const int32_t cy = static_cast<int32_t>(std::lround(centre.y));
    EXPECT_EQ(grid.GetCellCasterCount(cx, cy), 2);
    EXPECT_EQ(grid.GetCellCasterCount(0, 0), 0);
    EXPECT_EQ(grid.GetCellCasterCount(-1, 0), 0);
    EXPECT_EQ(grid.GetCellCasterCount(512, 0), 0);
}

// Random stacks of sun-facing triangles: the grid, each thread's own cache and a plain search over every caster
// agree for every point, whatever order the points come in.
TEST(ShadowGridTest, AnswersMatchASearchOverEveryCasterWithAnyCache)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-18.0f, 18.0f);
    std::uniform_real_distribution<float> height(0.0f, 15.0f);
    std::uniform_real_distribution<float> size(0.5f, 6.0f);
    ShadowGrid grid(kSunDown, kArea);
    std::vector<Vec3> world;
    for (int i = 0; i < 200; ++i) {
        const float x = coordinate(random), z = coordinate(random), y = height(random);
        const float s = size(random);
        // Tilted a little, still facing up.
        const Vec3 a(x, y, z), b(x, y + 0.3f * s, z + s), c(x + s, y - 0.2f * s, z);
        world.insert(world.end(), {a, b, c});
    }
    AddAll(grid, world);
    grid.Finalize();

    auto searched = [&](const Vec3& p) {
        for (size_t i = 0; i < world.size(); i += 3) {
            const Matrix& m = grid.GetMatrix();
            const Vec3 a = world[i].TransformCoord(m), b = world[i + 1].TransformCoord(m),
                       c = world[i + 2].TransformCoord(m);
            Vec3 n = (c - a).Cross(a - b);
            n.NormalizeVec3();
            const ShadowCaster caster(a, b, c, n, -a.Dot(n));
            if (caster.GetNearestDepth() <= p.z && caster.Covers(p))
                return true;
        }
        return false;
    };
    ShadowGrid::HitCache first;
    ShadowGrid::HitCache second;
    int shadowed = 0;
    std::vector<Vec3> points;
    for (int i = 0; i < 3000; ++i)
        points.push_back(
            Vec3(coordinate(random), height(random) - 1.0f, coordinate(random)).TransformCoord(grid.GetMatrix()));
    for (size_t i = 0; i < points.size(); ++i) {
        const bool expected = searched(points[i]);
        shadowed += expected;
        EXPECT_EQ(grid.IsShadowed(points[i]), expected) << i;
        EXPECT_EQ(grid.IsShadowed(points[i], first), expected) << i;
        const Vec3& backwards = points[points.size() - 1 - i];
        EXPECT_EQ(grid.IsShadowed(backwards, second), searched(backwards)) << i;
    }
    EXPECT_GT(shadowed, 300);
    EXPECT_LT(shadowed, 2700);
}

// A detailed model under a few cells (tiny triangles, slivers whose tolerant edges reach past their corners, a
// ground under all of it): its cells are split, and every point gets the answer of a plain search over the casters
// filed in its cell (the cells a caster's bounds touch, grown by half a cell), with or without a cache. The points
// include the triangles' corners and edge midpoints and the borders of the squares.
TEST(ShadowGridTest, SplitCellsAnswerAsTheirWholeCell)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-0.15f, 0.15f);
    std::uniform_real_distribution<float> height(0.0f, 4.0f);
    std::uniform_real_distribution<float> size(0.002f, 0.015f);
    ShadowGrid grid(kSunDown, kArea);
    std::vector<Vec3> world = Square(-1, -20, -20, 20, 20);
    for (int i = 0; i < 1500; ++i) {
        const float x = coordinate(random), z = coordinate(random), y = height(random);
        const float s = size(random);
        if (i % 10 == 0) {
            // A sliver: its third corner almost on the line of the other two.
            world.insert(world.end(), {Vec3(x, y, z), Vec3(x - 0.00001f * s, y, z + s), Vec3(x + 8 * s, y, z)});
        } else {
            world.insert(world.end(), {Vec3(x, y, z), Vec3(x, y + 0.3f * s, z + s), Vec3(x + s, y - 0.2f * s, z)});
        }
    }
    AddAll(grid, world);
    grid.Finalize();

    const Matrix& m = grid.GetMatrix();
    auto cellOf = [](float value) {
        return std::clamp(static_cast<int32_t>(std::lround(std::clamp(value, -1.0f, 512.0f))), 0, 511);
    };
    std::vector<ShadowCaster> casters;
    std::vector<std::array<int32_t, 4>> filed;
    for (size_t i = 0; i < world.size(); i += 3) {
        const Vec3 a = world[i].TransformCoord(m), b = world[i + 1].TransformCoord(m),
                   c = world[i + 2].TransformCoord(m);
        Vec3 n = (c - a).Cross(a - b);
        n.NormalizeVec3();
        if (!(n.z <= -0.000001f))
            continue;
        casters.emplace_back(a, b, c, n, -a.Dot(n));
        filed.push_back({cellOf(std::min({a.x, b.x, c.x}) - 0.5f), cellOf(std::max({a.x, b.x, c.x}) + 0.5f),
                         cellOf(std::min({a.y, b.y, c.y}) - 0.5f), cellOf(std::max({a.y, b.y, c.y}) + 0.5f)});
    }
    ASSERT_EQ(static_cast<int32_t>(casters.size()), grid.GetCasterCount());
    auto searched = [&](const Vec3& p) {
        const int32_t x = static_cast<int32_t>(std::lround(p.x)), y = static_cast<int32_t>(std::lround(p.y));
        for (size_t i = 0; i < casters.size(); ++i) {
            if (x >= filed[i][0] && x <= filed[i][1] && y >= filed[i][2] && y <= filed[i][3] &&
                casters[i].GetNearestDepth() <= p.z && casters[i].Covers(p))
                return true;
        }
        return false;
    };

    std::vector<Vec3> points;
    for (size_t i = 3 * 2; i < world.size(); i += 3) {
        const Vec3 a = world[i].TransformCoord(m), b = world[i + 1].TransformCoord(m),
                   c = world[i + 2].TransformCoord(m);
        for (const Vec3& q : {a, b, c, (a + b) * 0.5f, (b + c) * 0.5f, (c + a) * 0.5f, (a + b + c) / 3.0f})
            // Just under the surface and just above it (depth grows along the light).
            points.push_back(q + Vec3(0, 0, points.size() % 2 ? 0.05f : -0.05f));
    }
    const Vec3 centre = Vec3().TransformCoord(m);
    int32_t split = 0;
    for (int32_t y = static_cast<int32_t>(centre.y) - 4; y <= static_cast<int32_t>(centre.y) + 4; ++y) {
        for (int32_t x = static_cast<int32_t>(centre.x) - 4; x <= static_cast<int32_t>(centre.x) + 4; ++x) {
            const int32_t side = grid.GetCellSplit(x, y);
            split = std::max(split, side);
            // The borders of the cell's squares.
            for (int32_t k = 0; k <= side; ++k) {
                const float at = static_cast<float>(k) / static_cast<float>(side) - 0.5f;
                points.push_back(Vec3(x + at, y + 0.25f * at, centre.z + 1.0f));
                points.push_back(Vec3(x - 0.3f * at, y + at, centre.z + 2.0f));
            }
        }
    }
    EXPECT_GT(split, 1);
    std::uniform_real_distribution<float> near(-3.0f, 3.0f);
    for (int i = 0; i < 3000; ++i)
        points.push_back(centre + Vec3(near(random), near(random), 3.0f + near(random)));

    ShadowGrid::HitCache cache;
    int shadowed = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const bool expected = searched(points[i]);
        shadowed += expected;
        ASSERT_EQ(grid.IsShadowed(points[i]), expected) << i;
        ASSERT_EQ(grid.IsShadowed(points[points.size() - 1 - i], cache), searched(points[points.size() - 1 - i])) << i;
    }
    EXPECT_GT(shadowed, static_cast<int>(points.size() / 10));
    EXPECT_LT(shadowed, static_cast<int>(points.size() * 9 / 10));
}

} // namespace
