// The terrain's grid: sizing, the nearest-sample height, cell rectangles of world boxes and picking.

#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "core/base/ObjectTable.h"
#include "core/geometry/RayQuery.h"
#include "objects/terrain/Terrain.h"
#include "support/ObjectTableFixture.h"

namespace {

// Checks how a terrain sizes its sample grid, reads heights, turns world boxes into cell
// rectangles and answers picking rays, on an object made straight from the object table. Where a
// test needs relief it writes raw samples into the height array, then compares the terrain's
// answers with numbers worked out by hand or from a plane's equation. Samples lie row by row in
// sixteenths of a world unit, and a fresh grid is flat with 448 of them a side, 6 units apart.
// World positions therefore divide by 6 to give cells, and stored heights by 16 to give units.
class TerrainGridTest : public ObjectTableFixture
{
protected:
    Terrain* Make() { return static_cast<Terrain*>(ObjectTable::Get().CreateObject(ClassIds::Terrain)); }
    // A plane through the grid: height = a * x + b * z + c in world units.
    static void Tilt(Terrain& terrain, float a, float b, float c)
    {
        // The cast to int16_t cuts the fraction off, so a stored sample lies up to 1/16 unit from
        // the true plane. Heights must stay within about 2047 units either way to fit.
        const float cell = terrain.GetCellSize();
        int16_t* heights = terrain.GetHeights();
        for (int z = 0; z < terrain.GetHeight(); ++z)
            for (int x = 0; x < terrain.GetWidth(); ++x)
                heights[z * terrain.GetWidth() + x] = static_cast<int16_t>(
                    16.0f * (a * static_cast<float>(x) * cell + b * static_cast<float>(z) * cell + c));
    }
};

// One requested lot size and cell size, both in world units, with the sample count they must give
// along each side.
struct SizeCase
{
    float size;
    float resolution;
    int samples;
};

} // namespace

TEST_F(TerrainGridTest, SizesTheGridToTheNearestMultipleOf32Samples)
{
    // The count is size / resolution taken to the nearest multiple of 32: 2700 / 6 = 450 is 14.06
    // tiles and gives 14 * 32 = 448, while 2800 / 6 = 466.7 is 14.58 tiles and gives 15 * 32 =
    // 480.
    const SizeCase cases[] = {
        {2688.0f, 6.0f, 448},
        {2700.0f, 6.0f, 448},
        {2800.0f, 6.0f, 480},
        {2688.0f, 12.0f, 224},
        // Damaged settings: the defaults, or the limits of 32 to 2048 samples a side.
        {0.0f, 6.0f, 448},
        {-5.0f, 6.0f, 448},
        {std::numeric_limits<float>::quiet_NaN(), 6.0f, 448},
        {std::numeric_limits<float>::infinity(), 6.0f, 448},
        {2688.0f, 0.0f, 448},
        {2688.0f, -1.0f, 448},
        {2688.0f, std::numeric_limits<float>::quiet_NaN(), 448},
        {1e9f, 6.0f, 2048},
        {10.0f, 6.0f, 32},
        {2688.0f, 1e9f, 32},
    };
    // One terrain goes through the whole table, so a resize must also replace the array of the
    // size before it, as when 2048 samples a side are followed by 32.
    Terrain* terrain = Make();
    for (const SizeCase& c : cases) {
        terrain->SetSize(c.size, c.resolution);
        EXPECT_EQ(terrain->GetWidth(), c.samples) << c.size << " / " << c.resolution;
        EXPECT_EQ(terrain->GetHeight(), c.samples) << c.size << " / " << c.resolution;
        EXPECT_EQ(terrain->GetTilesX(), c.samples / 32);
        EXPECT_EQ(terrain->Heights().size(), static_cast<size_t>(c.samples) * c.samples);
    }
    // The last case left 32 samples a side; this returns to 448, which is 14 tiles a side and 14 *
    // 14 = 196 in all.
    terrain->SetSize(2688.0f, 6.0f);
    EXPECT_EQ(terrain->GetTilesX(), 14);
    EXPECT_EQ(terrain->GetTilesZ(), 14);
    EXPECT_EQ(terrain->Tiles().size(), 196u);
    const Vec3 extent = terrain->GetExtent();
    EXPECT_EQ(extent.x, 2688.0f);
    EXPECT_EQ(extent.y, 2400.0f);
    EXPECT_EQ(extent.z, 2688.0f);
    EXPECT_EQ(terrain->GetUpdatePriority(), 0x01000000u);
    EXPECT_EQ(terrain->GetRenderPriority(), 0x02000000u);
    // The dirty bit is masked out, so the check covers the other flags alone.
    EXPECT_EQ(terrain->GetFlags() & ~Object::kFlagDirty, 0x6Cu);
    EXPECT_TRUE(terrain->IsTerrain());
}

TEST_F(TerrainGridTest, HeightAtAnswersTheNearestInnerSampleAndZeroOnTheOuterRing)
{
    Terrain* terrain = Make();
    int16_t* heights = terrain->GetHeights();
    const int w = terrain->GetWidth();
    heights[5 * w + 7] = 160;  // 10 units at (42, 30)
    heights[0 * w + 10] = 320; // on the outer ring
    // The grid is square, so w also serves as the row count. Both ring samples hold 20 units,
    // which HeightAt must not report.
    heights[(w - 1) * w + 10] = 320;
    bool outside = true;
    Vec3 normal;
    EXPECT_EQ(terrain->HeightAt(Vec3(42.0f, 0.0f, 30.0f), &normal, &outside), 10.0f);
    EXPECT_FALSE(outside);
    // Halves round away from zero: 3.5 cells is sample 4, 6.49 is 6.
    EXPECT_EQ(terrain->HeightAt(Vec3(44.9f, 0.0f, 32.9f)), 10.0f);
    // 45 / 6 = 7.5 rounds up to column 8, whose sample is still zero, whereas 44.9 / 6 = 7.48
    // above stays on column 7.
    EXPECT_EQ(terrain->HeightAt(Vec3(45.0f, 0.0f, 30.0f)), 0.0f);
    struct Ring
    {
        Vec3 point;
    } ring[] = {{Vec3(60.0f, 0.0f, 0.0f)},
                {Vec3(60.0f, 0.0f, static_cast<float>(w - 1) * 6.0f)},
                {Vec3(0.0f, 0.0f, 60.0f)},
                {Vec3(-100.0f, 0.0f, -100.0f)},
                {Vec3(1e30f, 0.0f, 60.0f)}};
    for (const Ring& r : ring) {
        // Both outputs start with the wrong answer, so the test passes only if HeightAt writes
        // them for points on the ring and beyond it.
        outside = false;
        normal = Vec3(0.0f, 0.0f, 0.0f);
        EXPECT_EQ(terrain->HeightAt(r.point, &normal, &outside), 0.0f);
        EXPECT_TRUE(outside);
        EXPECT_EQ(normal.y, 1.0f);
    }
}

TEST_F(TerrainGridTest, WorldBoxesGiveClampedCellRectanglesOrNone)
{
    Terrain* terrain = Make();
    struct Case
    {
        Box box;
        bool valid;
        // The expected cells reach one past the box on each side before clamping: x from 60 to 120
        // is cells 10 to 20 and gives 9 to 21. The limits are 1 and 446, which keeps the rectangle
        // off the outer ring.
        GridRect rect;
    } cases[] = {
        {Box(Vec3(60.0f, 0.0f, 60.0f), Vec3(120.0f, 0.0f, 90.0f)), true, GridRect(9, 9, 21, 16)},
        {Box(Vec3(-600.0f, 0.0f, -600.0f), Vec3(30.0f, 0.0f, 30.0f)), true, GridRect(1, 1, 6, 6)},
        {Box(Vec3(0.0f, 0.0f, 0.0f), Vec3(1e6f, 0.0f, 1e6f)), true, GridRect(1, 1, 446, 446)},
        // Points 1e30 units out on either side (a hostile outline): the whole grid, not a sum that wrapped.
        {Box(Vec3(-1e30f, 0.0f, -1e30f), Vec3(1e30f, 0.0f, 1e30f)), true, GridRect(1, 1, 446, 446)},
        {Box(Vec3(-1e30f, 0.0f, 60.0f), Vec3(120.0f, 0.0f, 90.0f)), true, GridRect(1, 9, 21, 16)},
        {Box(Vec3(60.0f, 0.0f, -1e30f), Vec3(1e30f, 0.0f, 90.0f)), true, GridRect(9, 1, 446, 16)},
        // Entirely outside, or thinner than two cells after clamping.
        {Box(Vec3(-600.0f, 0.0f, -600.0f), Vec3(-300.0f, 0.0f, -300.0f)), false, GridRect()},
        {Box(Vec3(5000.0f, 0.0f, 60.0f), Vec3(6000.0f, 0.0f, 90.0f)), false, GridRect()},
        {Box(Vec3(2680.0f, 0.0f, 60.0f), Vec3(2690.0f, 0.0f, 90.0f)), false, GridRect()},
    };
    for (const Case& c : cases) {
        // Starts from a rectangle no case expects, because a refused box must still reset it to
        // the empty one.
        GridRect rect(7, 7, 7, 7);
        EXPECT_EQ(terrain->WorldBoxToCellRect(c.box, rect), c.valid);
        EXPECT_EQ(rect, c.rect) << rect.left << " " << rect.top << " " << rect.right << " " << rect.bottom;
    }
}

TEST_F(TerrainGridTest, PicksOnATiltedPlaneGiveItsHeightAndNormal)
{
    Terrain* terrain = Make();
    const float a = 0.2f, b = -0.1f, c = 30.0f;
    Tilt(*terrain, a, b, c);
    // The plane y = a * x + b * z + c has the upward normal (-a, 1, -b), scaled here to unit
    // length.
    Vec3 expectedNormal(-a, 1.0f, -b);
    expectedNormal = expectedNormal * (1.0f / expectedNormal.Length());
    // A fixed seed repeats the same sequence of random numbers on each run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(20.0f, 2660.0f);
    std::uniform_real_distribution<float> lean(-300.0f, 300.0f);
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        const Vec3 ground(place(random), 0.0f, place(random));
        const Vec3 start(ground.x + lean(random), 1500.0f, ground.z + lean(random));
        // Three times the way to the ground point takes the ray from height 1500 down to -3000,
        // well past the plane, which lies between about -240 and 570 over this grid.
        const Vec3 end = start + (ground - start) * 3.0f;
        RayQuery query(start, end, RayQuery::kTerrain | RayQuery::kWantNormal);
        terrain->HitTest(query);
        if (!query.HasHit())
            continue;
        ++hits;
        const Vec3 p = query.hitPoint;
        // Hits within two cells of the first sample, or of the last at 447 * 6 = 2682, count as
        // hits but are not compared with the plane.
        if (p.x < 12.0f || p.z < 12.0f || p.x > 2670.0f || p.z > 2670.0f)
            continue;
        // The tolerance is the 1/16 unit that Tilt may cut off, plus a little for float rounding.
        EXPECT_NEAR(p.y, a * p.x + b * p.z + c, 1.0f / 16.0f + 1e-3f) << p.x << " " << p.z;
        // A height step of 1/16 unit across a 6-unit cell changes the slope by about 0.01, so 0.02
        // leaves room for it.
        EXPECT_NEAR(query.hitNormal.x, expectedNormal.x, 0.02f);
        EXPECT_NEAR(query.hitNormal.y, expectedNormal.y, 0.02f);
        EXPECT_NEAR(query.hitNormal.z, expectedNormal.z, 0.02f);
        EXPECT_EQ(query.hitObject, terrain);
    }
    // Rays without a hit are skipped above; this keeps the loop from passing with few comparisons
    // made.
    EXPECT_GT(hits, 250);
}

TEST_F(TerrainGridTest, ARayMissingTheGridMeetsThePlaneAtZero)
{
    Terrain* terrain = Make();
    RayQuery query(Vec3(-5000.0f, 100.0f, -5000.0f), Vec3(-5000.0f, -100.0f, -5000.0f),
                   RayQuery::kTerrain | RayQuery::kWantNormal);
    terrain->HitTest(query);
    ASSERT_TRUE(query.HasHit());
    EXPECT_EQ(query.hitPoint.y, 0.0f);
    EXPECT_EQ(query.hitNormal.y, 1.0f);
    EXPECT_EQ(query.hitObject, terrain);
    // The distance is in world units from the ray's start, not a fraction of its length: the ray
    // is 200 long and meets zero halfway.
    EXPECT_NEAR(query.hitDistance, 100.0f, 1e-3f);
}

TEST_F(TerrainGridTest, PicksAlongTheFirstAndLastRowsAndColumnsStayInsideTheGrid)
{
    Terrain* terrain = Make();
    Tilt(*terrain, 0.05f, 0.05f, 1.0f);
    const int w = terrain->GetWidth();
    const float cell = terrain->GetCellSize();
    // With 448 samples these are 3, the middle of the first cell, 2679, the middle of the last
    // cell, and 2681.99, just short of the last sample.
    const float edges[] = {0.5f * cell, static_cast<float>(w - 2) * cell + 0.5f * cell,
                           static_cast<float>(w - 1) * cell - 0.01f};
    for (float e : edges)
        for (float t = 0.0f; t < static_cast<float>(w) * cell; t += 97.0f) {
            // Swapping the pair runs the same positions along a column and then along a row.
            for (const auto& [x, z] : {std::pair{e, t}, std::pair{t, e}}) {
                RayQuery query(Vec3(x, 500.0f, z), Vec3(x + 1.0f, -500.0f, z + 1.0f),
                               RayQuery::kTerrain | RayQuery::kWantNormal);
                terrain->HitTest(query);
                // No hit is demanded here; the rule is that a reported normal is finite and points
                // upwards.
                if (query.HasHit()) {
                    EXPECT_TRUE(std::isfinite(query.hitNormal.y));
                    EXPECT_GT(query.hitNormal.y, 0.5f);
                }
            }
        }
    // The normal of every sample on the edge is one-sided and finite.
    for (int i : {0, w - 1, w * (w - 1), w * w - 1, w * (w - 2) + 5})
        EXPECT_GT(terrain->CellNormal(i).y, 0.9f);
}

TEST_F(TerrainGridTest, PicksThatTheQueryRefusesTestNothing)
{
    Terrain* terrain = Make();
    // The ray would cross the ground at zero, but the query asks for objects only, without
    // kTerrain.
    RayQuery query(Vec3(100.0f, 100.0f, 100.0f), Vec3(100.0f, -100.0f, 100.0f), RayQuery::kObjects);
    terrain->HitTest(query);
    EXPECT_FALSE(query.HasHit());
}
