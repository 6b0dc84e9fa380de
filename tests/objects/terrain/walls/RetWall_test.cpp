// Retaining walls over a real terrain: their meshes judged geometrically, the ground they cut, their records and
// their panels.

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/PriceList.h"
#include "app/document/properties/PropList.h"
#include "core/math/Matrix.h"
#include "objects/terrain/walls/RetWallGeometry.h"
#include "tests/objects/terrain/walls/WallsFixture.h"

namespace {

using WallTest = WallsFixture;

// Used for x and for z. It is the middle of the plateaus from 300 to 2100 and a multiple of the
// 6-unit cell, so it falls on a ground sample.
constexpr float kCentre = 1200.0f;

// A straight open wall of the length through the centre along x.
std::vector<Vec3> Straight(float length)
{
    // The middle point is part of the outline: a length of 240 gives x 1080, 1200 and 1320.
    return {{kCentre - length * 0.5f, 0, kCentre}, {kCentre, 0, kCentre}, {kCentre + length * 0.5f, 0, kCentre}};
}

float MaxY(const std::vector<Vec3>& points)
{
    // An empty list returns this start value. A NaN height is passed over, because comparing with
    // it is false and the maximum so far is kept.
    float m = -1e30f;
    for (const Vec3& p : points)
        m = std::max(m, p.y);
    return m;
}

bool NoCells(const GridRect& r)
{
    // The right and bottom edges are exclusive, so equal edges hold no cells, and reversed ones
    // count as empty too.
    return r.right <= r.left || r.bottom <= r.top;
}

bool AllFinite(const std::vector<Vec3>& points)
{
    for (const Vec3& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    // An empty list counts as finite, so a test that needs a mesh to exist has to check that
    // separately.
    return true;
}

} // namespace

TEST_F(WallTest, MeshCountsFollowTheCapTheOverhangAndTheLoop)
{
    struct Case
    {
        bool closed;
        bool cap;
        float overhang;
        size_t meshes;
    };
    // An open wall has 5 meshes and its cap adds 5 more. Closing the loop removes two from each,
    // which leaves 3 + 3. A cap without overhang has one mesh less, giving 9 and 5.
    const Case cases[] = {{false, true, 1.0f, 10}, {true, true, 1.0f, 6},  {false, false, 1.0f, 5},
                          {true, false, 1.0f, 3},  {false, true, 0.0f, 9}, {true, true, 0.0f, 5}};
    for (const Case& c : cases) {
        WallSpec spec;
        spec.points = c.closed ? Square(kCentre, kCentre, 240, false) : Straight(240);
        spec.closed = c.closed;
        spec.cap = c.cap;
        RetWall* wall = Wall(spec);
        // The overhang isn't part of the spec, so it is set on the finished wall, which is then
        // rebuilt before its meshes are counted.
        wall->SetCapOverhang(c.overhang);
        wall->Rebuild(true);
        const std::vector<Mesh*> meshes = MeshesOf(wall->GetModel());
        EXPECT_EQ(meshes.size(), c.meshes) << c.closed << c.cap << c.overhang;
        for (Mesh* mesh : meshes) {
            // No single mesh may exceed 40000 vertices.
            EXPECT_LE(mesh->VertexCount, 200 * 200);
            EXPECT_TRUE(AllFinite(PositionsOf(*mesh)));
        }
        scene->DeleteObject(wall, true);
    }
}

TEST_F(WallTest, AWallStandsOnTheGroundUpToItsHeightAndItsCapSitsOnTop)
{
    // The plateau reaches well past the wall on every side, so the ground under all of it is level
    // at 30.
    Plateau(Box(Vec3(600, 0, 600), Vec3(1800, 0, 1800)), 30.0f);
    WallSpec spec;
    spec.points = Straight(240);
    RetWall* wall = Wall(spec);
    const Box box = wall->GetModel()->GetBounds();
    // Ground at 30, a wall 60 high, a cap 2 thick; the wall reaches down to the cut height (0) or the lowest
    // ground under it, whichever is lower.
    EXPECT_NEAR(box.min.y, 0.0f, 0.01f);
    // 30 + 60 + 2 = 92.
    EXPECT_NEAR(box.max.y, 92.0f, 0.01f);
    // 12 wide plus half a cell on the far side and a cell on the near side, and the cap's overhang of 1 each way.
    EXPECT_NEAR(box.max.z - box.min.z, 12.0f + 3.0f + 6.0f + 2.0f, 0.05f);
    EXPECT_NEAR(box.max.x - box.min.x, 240.0f + 2.0f, 0.05f);
}

TEST_F(WallTest, LevelPutsTheWholeTopAtTheHighestTopPointEndsIncluded)
{
    // The ground rises under the wall's east half.
    Plateau(Box(Vec3(1200, 0, 1000), Vec3(1500, 0, 1400)), 40.0f);
    WallSpec spec;
    spec.points = Straight(240);
    // Without a cap the highest vertex belongs to the wall's own top.
    spec.cap = false;
    spec.level = true;
    RetWall* wall = Wall(spec);
    const std::vector<Mesh*> meshes = MeshesOf(wall->GetModel());
    ASSERT_EQ(meshes.size(), 5u);
    // The top and both ends: every vertex above the bottom sits at the one top height.
    const float top = MaxY(AllPositions(wall->GetModel()));
    // The higher ground at 40 plus the height of 60 gives 100. The west half stands on ground at 0
    // and would reach just 60 if each part followed its own ground.
    EXPECT_NEAR(top, 100.0f, 0.01f);
    for (size_t index : {size_t(0), size_t(3), size_t(4)}) {
        for (const Vec3& p : PositionsOf(*meshes[index]))
            if (p.y > 1.0f)
                EXPECT_NEAR(p.y, top, 0.01f) << index;
    }
    // The top mesh has no vertices at the bottom, so here every one is compared without the filter
    // on height.
    for (const Vec3& p : PositionsOf(*meshes[0]))
        EXPECT_NEAR(p.y, top, 0.01f);
}

// Positions are compared as sorted sets because walking the square the other way round may produce
// the same vertices in another order.
TEST_F(WallTest, AClosedSquareGivesTheSameWallEitherWayRoundAndReversingMirrorsIt)
{
    WallSpec spec;
    spec.closed = true;
    spec.cut = true;
    spec.points = Square(kCentre, kCentre, 240, false);
    RetWall* counter = Wall(spec);
    spec.points = Square(kCentre, kCentre, 240, true);
    RetWall* clockwise = Wall(spec);
    EXPECT_EQ(SortedSet(AllPositions(counter->GetModel())), SortedSet(AllPositions(clockwise->GetModel())));
    // Two empty outlines would also compare equal, so the cut has to have a real outline first.
    ASSERT_GE(counter->GetCutOutline().points.Size(), 3);
    EXPECT_EQ(
        SortedSet(std::vector<Vec3>(counter->GetCutOutline().points.begin(), counter->GetCutOutline().points.end())),
        SortedSet(
            std::vector<Vec3>(clockwise->GetCutOutline().points.begin(), clockwise->GetCutOutline().points.end())));

    // Reversed, the wall thickens on the other side of its outline: the one wall's box holds the other's.
    spec.reverse = true;
    RetWall* reversed = Wall(spec);
    const Box a = counter->GetModel()->GetBounds(), b = reversed->GetModel()->GetBounds();
    // Which of the two walls thickens outwards is read from their bounds, so the test doesn't
    // depend on the direction chosen for an unreversed wall.
    const bool aOutside = a.max.x > b.max.x;
    const Box& outer = aOutside ? a : b;
    const Box& inner = aOutside ? b : a;
    EXPECT_GT(outer.max.x - outer.min.x, inner.max.x - inner.min.x + 10.0f);
    // The mirrored wall's cut runs along the same curve but the other way round.
    const Vec3List& forward = counter->GetCutOutline().points;
    const Vec3List& backward = reversed->GetCutOutline().points;
    // Stops here if the sizes differ, before single points are compared by index.
    ASSERT_EQ(forward.Size(), backward.Size());
    EXPECT_EQ(SortedSet(std::vector<Vec3>(forward.begin(), forward.end())),
              SortedSet(std::vector<Vec3>(backward.begin(), backward.end())));
    // With equal sets, a different second point shows that the order differs. The first points
    // could not show it if both curves start at the same place.
    EXPECT_NE(forward[1], backward[1]);
}

// The wall is built at least 12 wide while it cuts, but the width of 6 stays in its property and
// takes effect again once the cut is off.
TEST_F(WallTest, NarrowWallsBuildTwelveWideWhileCuttingAndKeepTheirStoredWidth)
{
    WallSpec spec;
    spec.points = Straight(240);
    spec.cut = true;
    spec.width = 6.0f;
    RetWall* narrow = Wall(spec);
    spec.width = 12.0f;
    RetWall* twelve = Wall(spec);
    EXPECT_EQ(SortedSet(AllPositions(narrow->GetModel())), SortedSet(AllPositions(twelve->GetModel())));
    std::string text;
    narrow->GetPropertyText(RetWall::kPropWidth, text, nullptr);
    // Compared as a number, so the way the text is formatted doesn't matter.
    EXPECT_EQ(std::stof(text), 6.0f);
    // Without the cut the narrow wall is narrower.
    narrow->SetPropertyText(RetWall::kPropCutTerrain, "0", nullptr);
    // Both walls have the same outline and height, so the difference in z comes from the 6 units
    // of width and from what cutting adds. The other wall still cuts and stays 12 wide.
    EXPECT_LT(narrow->GetModel()->GetBounds().Size().z, twelve->GetModel()->GetBounds().Size().z - 5.0f);
}

TEST_F(WallTest, ALongCuttingWallDropsAShortEndSegmentFromItsMeshOnly)
{
    WallSpec spec;
    spec.cut = true;
    // The first segment is 10 long in a wall of 400. The mesh must begin at 1010, exactly like
    // that of the wall built without the first point.
    spec.points = {{1000, 0, 1200}, {1010, 0, 1200}, {1200, 0, 1200}, {1400, 0, 1200}};
    RetWall* trimmed = Wall(spec);
    spec.points = {{1010, 0, 1200}, {1200, 0, 1200}, {1400, 0, 1200}};
    RetWall* shorter = Wall(spec);
    EXPECT_EQ(SortedSet(AllPositions(trimmed->GetModel())), SortedSet(AllPositions(shorter->GetModel())));
    // The cut keeps every point: its outline starts at the first one.
    ASSERT_GE(trimmed->GetCutOutline().points.Size(), 3);
    // Had the cut been trimmed as well, its outline would start at 1010.
    EXPECT_NEAR(trimmed->GetCutOutline().points[0].x, 1000.0f, 1e-3f);
    // Without the cut nothing is trimmed (from the rebuild after the one that turned it off: a rebuild's mesh
    // still sees the cut's extent the wall had before it).
    trimmed->SetPropertyText(RetWall::kPropCutTerrain, "0", nullptr);
    trimmed->OnShapeChanged();
    // The end at 1000 less the cap's overhang of 1 gives 999; a trimmed mesh would begin at 1009.
    EXPECT_NEAR(trimmed->GetModel()->GetBounds().min.x, 999.0f, 0.01f);
}

TEST_F(WallTest, AClosedWallCutsThePlateauInsideItsOutlineAndNeverRaisesTheGround)
{
    Plateau(Box(Vec3(300, 0, 300), Vec3(2100, 0, 2100)), 48.0f);
    // A copy made before the wall exists, to compare with the cut ground and, at the end, with the
    // restored ground.
    const std::vector<int16_t> before = Ground().Heights();
    WallSpec spec;
    spec.closed = true;
    spec.cut = true;
    spec.points = Square(kCentre, kCentre, 240, false);
    RetWall* wall = Wall(spec);
    // The cut radius equals the length of the closed curve: four sides of 240 make 960.
    EXPECT_NEAR(wall->GetCutRadius(), 960.0f, 1.0f);
    const std::vector<int16_t>& after = Ground().Heights();
    ASSERT_EQ(after.size(), before.size());
    int lowered = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_LE(after[i], before[i]) << i;
        // Adds one for each lowered sample. The square covers about 40 by 40 cells of 6 units,
        // roughly 1600 samples, so more than 1000 must have gone down.
        lowered += after[i] < before[i];
    }
    EXPECT_GT(lowered, 1000);
    // Well inside: cut to 0; well outside: untouched.
    EXPECT_EQ(SampleAt(kCentre, kCentre), 0);
    EXPECT_EQ(SampleAt(kCentre + 90, kCentre - 90), 0);
    // Samples hold 16 steps to a unit, so the plateau at 48 reads 768. The square ends 120 from
    // its centre, which puts 90 inside and 180 outside.
    EXPECT_EQ(SampleAt(kCentre + 180, kCentre), 768);
    EXPECT_EQ(SampleAt(kCentre, kCentre - 200), 768);

    // Reversed: the ground outside the outline (within the box) is cut, the inside stays.
    wall->SetPropertyText(RetWall::kPropReverseCut, "1", nullptr);
    // Changing the property doesn't alter the samples at once; the ground is cut again in the
    // update that Settle runs.
    Settle();
    EXPECT_EQ(SampleAt(kCentre, kCentre), 768);
    EXPECT_EQ(SampleAt(kCentre + 200, kCentre), 0);

    // Turning the cut off brings the plateau back at the next update.
    wall->SetPropertyText(RetWall::kPropCutTerrain, "0", nullptr);
    Settle();
    // Every sample has to return, so a cut may not leave anything behind in the ground.
    EXPECT_EQ(Ground().Heights(), before);
}

// A closed wall of thousands of points (its curve samples its short spans within a budget of points) cuts the ground
// inside its circle and leaves the ground outside, as a wall of a few points does.
TEST_F(WallTest, AClosedWallOfThousandsOfPointsCutsInsideItsCircleWithinABudgetOfCurvePoints)
{
    Plateau(Box(Vec3(300, 0, 300), Vec3(2100, 0, 2100)), 48.0f);
    // With 24 points the spans are about 31 units long, with 16384 about 0.05. The first can take
    // the full number of samples on each span, the second has to stay within the budget.
    for (const int count : {24, 16384}) {
        SCOPED_TRACE(count);
        WallSpec spec;
        spec.closed = true;
        spec.cut = true;
        spec.sharpness = 0.0f;
        for (int i = 0; i < count; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
            spec.points.push_back({kCentre + 120.0f * std::cos(a), 0, kCentre + 120.0f * std::sin(a)});
        }
        RetWall* wall = Wall(spec);
        const int samples = wall->GetCutOutline().points.Size();
        EXPECT_LE(samples, WallGeometry::kCurvePointBudget + 1);
        // For 24 points nearly full sampling is required, with at most one sample less for each
        // point. For 16384 points at least one sample for each point must remain.
        EXPECT_GE(samples, count == 24 ? count * WallGeometry::kSamples - count : count);
        EXPECT_EQ(SampleAt(kCentre, kCentre), 0);
        // 60 along both axes is about 85 from the centre, inside the radius of 120, while the two
        // points at 200 lie outside.
        EXPECT_EQ(SampleAt(kCentre + 60, kCentre - 60), 0);
        EXPECT_EQ(SampleAt(kCentre + 200, kCentre), 768);
        EXPECT_EQ(SampleAt(kCentre, kCentre - 200), 768);
        scene->DeleteObject(wall, true);
        // The ground has to recover before the next round, or the old circle's cut could satisfy
        // the checks meant for the new one.
        Settle();
    }
}

TEST_F(WallTest, AnOpenWallCutsItsSideFullyWithinNineTenthsOfItsLengthAndLessTowardsItsReach)
{
    Plateau(Box(Vec3(300, 0, 300), Vec3(2100, 0, 2100)), 48.0f);
    const std::vector<int16_t> before = Ground().Heights();
    WallSpec spec;
    spec.cut = true;
    spec.points = Straight(600);
    RetWall* wall = Wall(spec);
    const float r = wall->GetCutRadius();
    // For an open wall the radius is the length of its curve, here 600.
    EXPECT_NEAR(r, 600.0f, 0.5f);
    // Which side is cut: the side the cut outline lies on.
    float side = 0;
    // The outline's offsets from the wall's line are added up, and their sign tells the side. The
    // checks below then hold whichever side the wall cuts.
    for (const Vec3& p : wall->GetCutOutline().points)
        side += p.z - kCentre;
    const float s = side > 0 ? 1.0f : -1.0f;
    EXPECT_EQ(SampleAt(kCentre, kCentre + s * 300), 0);
    EXPECT_EQ(SampleAt(kCentre, kCentre - s * 300), 768) << "the other side stays";
    // Between 0.9 r and r (from the centre of the wall's box) the cut fades out linearly: halfway in the middle,
    // rising all the way.
    const Vec3 centre = wall->GetBounds().Center();
    // Rounded to the 6-unit grid, so that the height is read at a sample.
    const float z = std::round((centre.z + s * 0.95f * r) / 6.0f) * 6.0f;
    const float distance = std::fabs(z - centre.z);
    // A worked case with r = 600: the fade runs from 540 to 600, and at a distance of 570 half the
    // cut is left, so 768 - 0.5 * 768 = 384. One cell changes the height by about 77, hence the
    // wide tolerance.
    const float expected = 768.0f - (1.0f - (distance - 0.9f * r) / (0.1f * r)) * 768.0f;
    EXPECT_NEAR(SampleAt(centre.x, z), expected, 40.0f);
    int16_t previous = -1;
    // Each step is 0.01 of 600, one cell of 6 units, from inside the full cut to beyond its reach.
    // The start value of -1 lets the first sample, at 0 or above, pass.
    for (float fraction = 0.85f; fraction <= 1.06f; fraction += 0.01f) {
        const int16_t h = SampleAt(centre.x, centre.z + s * fraction * r);
        EXPECT_GE(h, previous) << fraction;
        previous = h;
    }
    EXPECT_EQ(SampleAt(centre.x, centre.z + s * 0.8f * r), 0);
    // 36 units past the reach is six cells, beyond the fade, so the plateau is whole there.
    EXPECT_EQ(SampleAt(centre.x, centre.z + s * (r + 36)), 768);
    const std::vector<int16_t>& after = Ground().Heights();
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_LE(after[i], before[i]) << i;
}

// Samples are 16-bit with 16 steps to a unit, so they span about -2048 to 2048 units. Cut heights
// beyond that must stop at the end of the range instead of wrapping round.
TEST_F(WallTest, GroundBelowTheCutHeightStaysAndExtremeCutHeightsSaturate)
{
    struct Case
    {
        float ground;
        std::string cutHeight;
        int16_t expectedInside;
    };
    const Case cases[] = {
        {-48.0f, "0", -768},            // already below: left
        {48.0f, "1000000000", 768},     // saturates above every sample: nothing to cut
        {48.0f, "-1000000000", -32768}, // saturates below: cut to the bottom, never wrapped
        {2000.0f, "-2000", -32000},
    };
    for (const Case& c : cases) {
        TestModifier* plateau = Plateau(Box(Vec3(300, 0, 300), Vec3(2100, 0, 2100)), c.ground);
        const std::vector<int16_t> before = Ground().Heights();
        WallSpec spec;
        spec.closed = true;
        spec.cut = true;
        spec.points = Square(kCentre, kCentre, 240, false);
        RetWall* wall = Wall(spec);
        wall->SetPropertyText(RetWall::kPropCutHeight, c.cutHeight, nullptr);
        Settle();
        EXPECT_EQ(SampleAt(kCentre, kCentre), c.expectedInside) << c.cutHeight;
        const std::vector<int16_t>& after = Ground().Heights();
        // Whatever the cut height, a wall may lower a sample or leave it, but not raise it.
        for (size_t i = 0; i < after.size(); ++i)
            ASSERT_LE(after[i], before[i]) << c.cutHeight << " " << i;
        EXPECT_TRUE(AllFinite(AllPositions(wall->GetModel())));
        scene->DeleteObject(wall, true);
        // Plateau and wall both go, followed by an update, so the next case starts from the
        // original ground.
        scene->DeleteObject(plateau, true);
        Settle();
    }
}

TEST_F(WallTest, AWallWithoutTheCutChangesNoSampleAndInvalidatesNothing)
{
    Plateau(Box(Vec3(300, 0, 300), Vec3(2100, 0, 2100)), 48.0f);
    const std::vector<int16_t> before = Ground().Heights();
    WallSpec spec;
    spec.closed = true;
    spec.points = Square(kCentre, kCentre, 240, false);
    // The wall is made without being added, and the test adds it itself. That way the dirty
    // rectangle can be read before an update has dealt with it.
    RetWall* wall = Wall(spec, false);
    scene->AddObject(wall, true);
    EXPECT_TRUE(NoCells(Ground().GetDirtyRect()));
    Settle();
    EXPECT_EQ(Ground().Heights(), before);
    scene->DeleteObject(wall, true);
    // Removing the wall must mark no ground for an update either, since it had cut nothing.
    EXPECT_TRUE(NoCells(Ground().GetDirtyRect()));
}

TEST_F(WallTest, DraggingMovesTheMeshButNotTheCutUntilTheEditEnds)
{
    Plateau(Box(Vec3(300, 0, 300), Vec3(2100, 0, 2100)), 48.0f);
    WallSpec spec;
    spec.closed = true;
    spec.cut = true;
    spec.points = Square(kCentre, kCentre, 240, false);
    RetWall* wall = Wall(spec);
    // Outline and bounds are copied, because the wall's own values change when the edit ends.
    const Vec3List cutBefore = wall->GetCutOutline().points;
    const Box boundsBefore = wall->GetBounds();
    const float meshBefore = wall->GetModel()->GetBounds().min.x;
    wall->BeginEdit(1);
    Matrix moved;
    // 300 is more than the square's side of 240, so the old cut (x 1080 to 1320) and the new one
    // (1380 to 1620) don't overlap.
    moved.SetTranslationXYZ(300, 0, 0);
    wall->SetTransform(moved);
    Settle();
    EXPECT_NEAR(wall->GetModel()->GetBounds().min.x, meshBefore + 300, 0.5f);
    EXPECT_EQ(wall->GetCutOutline().points, cutBefore);
    // These are the wall's own bounds, which stay with the old cut during the edit, while the
    // model's bounds above already follow the mesh.
    EXPECT_EQ(wall->GetBounds(), boundsBefore);
    EXPECT_EQ(SampleAt(kCentre, kCentre), 0) << "the old cut stays while dragging";
    // Ending the edit releases the cut: its outline moves by the full 300, and the next update
    // restores the ground at the old place and lowers it at the new one.
    wall->EndEdit();
    Settle();
    EXPECT_NEAR(wall->GetCutOutline().points[0].x - cutBefore[0].x, 300.0f, 0.5f);
    // 1140 lay inside the old square and is outside the new one, so the plateau must be back
    // there.
    EXPECT_EQ(SampleAt(kCentre - 60, kCentre), 768);
    EXPECT_EQ(SampleAt(kCentre + 300, kCentre), 0);
}

TEST_F(WallTest, AnOpenWallWhoseEndRunsBackOverItselfBothWaysCutsNothingButStillBuilds)
{
    Plateau(Box(Vec3(300, 0, 300), Vec3(2100, 0, 2100)), 48.0f);
    const std::vector<int16_t> before = Ground().Heights();
    WallSpec spec;
    spec.cut = true;
    // A spiral whose last segment points at the wall ahead and behind.
    spec.points = {{1000, 0, 1000}, {1400, 0, 1000}, {1400, 0, 1400}, {1000, 0, 1400},
                   {1000, 0, 1100}, {1200, 0, 1100}, {1200, 0, 1250}};
    RetWall* wall = Wall(spec);
    EXPECT_EQ(wall->GetCutOutline().points.Size(), 0);
    // 10 is the full count for an open wall with an overhanging cap, so giving up the cut doesn't
    // cost the wall a mesh.
    EXPECT_EQ(MeshesOf(wall->GetModel()).size(), 10u);
    EXPECT_EQ(Ground().Heights(), before);
}

TEST_F(WallTest, BadOutlinesBuildFiniteMeshesOrNone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // In order: points that all coincide, two points (too few for a loop), an outline far larger
    // than the terrain, a NaN coordinate, and infinite ones.
    const std::vector<std::vector<Vec3>> outlines = {
        {{1000, 0, 1000}, {1000, 0, 1000}, {1000, 0, 1000}},
        {{1000, 0, 1000}, {1100, 0, 1000}},
        {{-90000, 0, -90000}, {90000, 0, 90000}, {90000, 0, -90000}},
        {{1000, 0, 1000}, {nan, 0, 1000}, {1200, 0, 1200}},
        {{1000, 0, 1000}, {inf, 0, 1000}, {1200, 0, -inf}},
    };
    for (bool closed : {false, true})
        for (const std::vector<Vec3>& outline : outlines) {
            WallSpec spec;
            spec.points = outline;
            spec.closed = closed;
            spec.cut = true;
            RetWall* wall = Wall(spec);
            // A wall may end up without meshes, and then there is nothing to check; those it does
            // build must be finite and within the vertex limit.
            for (Mesh* mesh : MeshesOf(wall->GetModel())) {
                EXPECT_TRUE(AllFinite(PositionsOf(*mesh)));
                EXPECT_LE(mesh->VertexCount, 200 * 200);
            }
            scene->DeleteObject(wall, true);
            Settle();
        }
}

TEST_F(WallTest, TheRecordHoldsTheKeysInOrderAndReadsBackToTheSameBytes)
{
    WallSpec spec;
    spec.closed = true;
    spec.cut = true;
    spec.cutHeight = 12.5f;
    spec.points = Square(kCentre, kCentre, 240, false);
    Wall(spec);
    const std::string first = SaveText();
    // One run of text, so the order of the keys is checked together with their values. The
    // priority 50331649 is 0x03000001.
    const char* keys[] = {"\nVersion=2\nTexture=data\\retwall\\brick19.jpg\nUseCap=1\n"
                          "CapTexture=data\\retwall\\brick7.jpg\nReverseCutDir=0\nAutoHeight=0\n"
                          "CutHeight=12.500000\nUpdatePriority=50331649\nLevel=0\nCutTerrain=1\nClosed=1\n"};
    EXPECT_NE(first.find(keys[0]), std::string::npos) << first;
    // The records are kept as text because opening the file replaces the scene's contents, and
    // then they are compared with what the reopened wall writes.
    const std::string records = RecordsOf("RetWall");
    ASSERT_FALSE(records.empty());
    ASSERT_TRUE(OpenText(first));
    Settle();
    EXPECT_EQ(RecordsOf("RetWall"), records);
}

TEST_F(WallTest, OlderAndOtherRecordsLoadAsDesigned)
{
    WallSpec spec;
    spec.closed = true;
    spec.cut = true;
    spec.autoHeight = true;
    spec.cutHeight = 12.5f;
    spec.points = Square(kCentre, kCentre, 240, false);
    Wall(spec);
    const std::string saved = SaveText();
    // Gives a copy of the saved file with the first occurrence replaced. Text that isn't found
    // fails the test, so no case can run on an unedited file unnoticed.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = saved;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    };
    // The keys of the current layout, and those of the older one.
    const std::string current = "Version=2\nTexture=data\\retwall\\brick19.jpg\nUseCap=1\n"
                                "CapTexture=data\\retwall\\brick7.jpg\nReverseCutDir=0\nAutoHeight=1\n"
                                "CutHeight=12.500000\nUpdatePriority=50331649\nLevel=0\nCutTerrain=1\n";
    // This layout has no keys for the cut, the automatic height, the cut height or the priority,
    // so those must load as off, off, 0 and 0x037FFFFF, even though the wall first saved had other
    // values.
    const std::string older = "Upright=1\nLevel=0\nTexture=data\\retwall\\brick19.jpg\nUseCap=1\n"
                              "CapTexture=data\\retwall\\brick7.jpg\n";
    struct Case
    {
        std::string name;
        std::string text;
        bool cut;
        bool autoHeight;
        float cutHeight;
        uint32_t priority;
    };
    // A missing version is read like version 0, and an additional cut radius key changes nothing.
    // In the last case 234881029 is 0x0E000005: the top byte becomes 03 and the low part, 5, is
    // kept.
    const Case cases[] = {
        {"current", saved, true, true, 12.5f, 0x03000001u},
        {"version 0", replace(current, "Version=0\n" + older), false, false, 0.0f, 0x037FFFFFu},
        {"no version", replace(current, older), false, false, 0.0f, 0x037FFFFFu},
        {"cut radius", replace("CutHeight=12.500000\n", "CutHeight=12.500000\nCutRadius=77.000000\n"), true, true,
         12.5f, 0x03000001u},
        {"other band", replace("UpdatePriority=50331649", "UpdatePriority=234881029"), true, true, 12.5f, 0x03000005u},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(OpenText(c.text)) << c.name;
        Settle();
        const std::vector<RetWall*> walls = OfClass<RetWall>(ClassIds::RetWall);
        // Checked with an assertion because the lines below use the first wall.
        ASSERT_EQ(walls.size(), 1u) << c.name;
        EXPECT_EQ(walls[0]->GetCutTerrain(), c.cut) << c.name;
        EXPECT_EQ(walls[0]->GetAutoHeight(), c.autoHeight) << c.name;
        EXPECT_EQ(walls[0]->GetCutHeight(), c.cutHeight) << c.name;
        EXPECT_EQ(walls[0]->GetUpdatePriority(), c.priority) << c.name;
        // The closed flag and the points come after the replaced keys, so the outline must survive
        // in every layout.
        EXPECT_EQ(walls[0]->GetShape()->GetNumPoints(), 4) << c.name;
    }
}

TEST_F(WallTest, DamagedRecordsLoadWithTheDesignedDefaults)
{
    WallSpec spec;
    spec.closed = true;
    spec.cut = true;
    spec.points = Square(kCentre, kCentre, 240, false);
    Wall(spec);
    const std::string saved = SaveText();
    const size_t wallAt = saved.find("[Class]=RetWall");
    ASSERT_NE(wallAt, std::string::npos);
    // The record ends where the next object's class line begins, or at the end of the file if the
    // wall is last.
    const size_t wallEnd = saved.find("[Class]=", wallAt + 1);
    const std::string record =
        saved.substr(wallAt, wallEnd == std::string::npos ? std::string::npos : wallEnd - wallAt);
    // Searches from the wall's record on, so the same keys in earlier objects keep their values.
    // Text that isn't found leaves the copy unchanged.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = saved;
        const size_t at = text.find(from, wallAt);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    };
    // Enough of a file head to put the wall's record alone behind it, or ahead of a terrain's.
    const std::string header = "FileVersion=202\n[SceneObjects]=0\n";
    const std::string cases[] = {
        with("CutHeight=0.000000", "CutHeight=nan"),
        with("CutHeight=0.000000", "CutHeight=1e9"),
        with("CutHeight=0.000000", "CutHeight=-1e9"),
        with("NumPoints=4", "NumPoints=99999999"),
        with("NumPoints=4", "NumPoints=-3"),
        with("NumData=2", "NumData=0"),
        with("NumData=2", "NumData=1"),
        with("P0=", "P0=nan nan nan 0 1000\nX="),
        with("Texture=data\\retwall\\brick19.jpg", "Texture="),
        header + record,                                          // no terrain record at all
        header + record + "[Class]=Terrain\nIndex=-1\nMagic=0\n", // the wall before the terrain
        saved.substr(0, wallAt + record.size() / 2),              // cut short
    };
    for (const std::string& text : cases) {
        // The result isn't checked, because damaged files may be refused. What counts is the state
        // afterwards: finite walls and a terrain.
        OpenText(text);
        Settle();
        for (RetWall* wall : OfClass<RetWall>(ClassIds::RetWall)) {
            EXPECT_TRUE(AllFinite(AllPositions(wall->GetModel())));
            // A cut height given as NaN must have been replaced, and the very large ones must
            // still be finite numbers.
            EXPECT_TRUE(std::isfinite(wall->GetCutHeight()));
        }
        // A terrain must be there even for the file that has no terrain record.
        ASSERT_NE(scene->GetTerrain(), nullptr);
    }
}

TEST_F(WallTest, ThePanelsListTheirRecordsInOrderAndEverySettingReadsBack)
{
    PropList add = RetWall::DefaultProps();
    std::vector<int32_t> ids;
    for (const Prop& p : add)
        ids.push_back(p.id);
    // The order of the ids is part of the check: 10 stands before 9. The panel of an existing wall
    // adds 6 between 5 and 7.
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 3, 4, 5, 7, 8, 10, 9, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(add[add.Find(15)].params, "Switch sides");
    EXPECT_EQ(add[add.Find(4)].value, "data\\retwall\\brick19.jpg");
    EXPECT_EQ(add[add.Find(5)].value, "data\\retwall\\brick7.jpg");

    WallSpec spec;
    spec.points = Straight(240);
    RetWall* wall = Wall(spec);
    PropList edit;
    wall->GetProps(edit);
    ids.clear();
    for (const Prop& p : edit)
        ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 10, 9, 11, 12, 13, 14, 15, 16}));
    // The same property 15 is labelled differently in the two panels.
    EXPECT_EQ(edit[edit.Find(15)].params, "Reverse cut direction");
    EXPECT_EQ(edit[0].value, "Edit Retaining Wall");

    const std::vector<std::pair<int, std::string>> settings = {{4, "data\\retwall\\stone3.jpg"},
                                                               {5, "data\\retwall\\block5.jpg"},
                                                               {6, "1"},
                                                               {8, "30.000000"},
                                                               {9, "50.000000"},
                                                               {10, "90.000000"},
                                                               {12, "1"},
                                                               {13, "1"},
                                                               {14, "1"},
                                                               {15, "1"},
                                                               {16, "24.000000"}};
    for (const auto& [id, value] : settings) {
        // Cleared before each setting, so every one must mark the wall as changed by itself.
        wall->ClearDirty();
        wall->SetPropertyText(id, value, nullptr);
        EXPECT_TRUE(wall->IsDirty()) << id;
        std::string text;
        wall->GetPropertyText(id, text, nullptr);
        // The text must come back exactly as given, which is why the floats are written with six
        // decimals.
        EXPECT_EQ(text, value) << id;
    }
}

TEST_F(WallTest, TheMaterialListPricesTheWallByTheLengthOfItsCurve)
{
    WallSpec spec;
    spec.points = Straight(240);
    Wall(spec);
    PriceList list;
    scene->BuildMaterialList(list);
    bool found = false;
    for (const PriceCategory& category : list.GetCategories())
        for (const PriceItem& item : category.items)
            if (item.name == "Retaining Wall (brick19)") {
                found = true;
                EXPECT_EQ(category.name, "Building");
                // The curve through the three points in a line is as long as the line itself, 240.
                // The cap's overhang isn't counted.
                EXPECT_NEAR(item.quantity, 240.0f, 0.5f);
                EXPECT_EQ(item.unitKind, 1);
            }
    // The checks inside the loop run just for a matching item, so its presence is required
    // separately.
    EXPECT_TRUE(found);
}

// The landscape fuzzer's seeds of walls and edgings open as landscapes: a current and an older wall, an edging, a
// file without a terrain record whose wall's cut height is far beyond the samples' range.
TEST_F(WallTest, TheFuzzSeedsOpenWithTheirWallsAndEdgings)
{
    struct Case
    {
        const char* file;
        size_t walls;
        size_t edgings;
    };
    const Case cases[] = {{"walls.qdt", 2, 1}, {"walls_older.qdt", 1, 1}, {"walls_without_terrain.qdt", 1, 0}};
    for (const Case& c : cases) {
        const std::string path = std::string(BRELLOW_SOURCE_DIR) + "/fuzz/corpus/scene_open/" + c.file;
        // Opened as binary so that the line ends reach the loader as they are stored.
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        // The added parentheses round the first iterator keep the line from being read as a
        // function declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(OpenText(text)) << c.file;
        Settle();
        EXPECT_EQ(OfClass<RetWall>(ClassIds::RetWall).size(), c.walls) << c.file;
        EXPECT_EQ(OfClass<Edging>(ClassIds::Edging).size(), c.edgings) << c.file;
        for (RetWall* wall : OfClass<RetWall>(ClassIds::RetWall)) {
            // Required besides the finite check, which an empty model would pass.
            EXPECT_FALSE(MeshesOf(wall->GetModel()).empty()) << c.file;
            EXPECT_TRUE(AllFinite(AllPositions(wall->GetModel()))) << c.file;
        }
    }
}
