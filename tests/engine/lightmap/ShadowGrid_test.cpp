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

} // namespace
