// Patios over a real terrain: the slab level from the lowest ground, the side band's columns, the tiling's turn,
// changes too small to rebuild, edges under stairs kept straight, drags that only move, the material list and what
// stands on a patio. Patio stairs: the step count and the riser on thick and thin slabs, the measured height, the
// slide onto the next edge and the orphan that goes.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/PriceList.h"
#include "app/document/objects/Shape.h"
#include "app/document/properties/PropList.h"
#include "core/base/ObjectTable.h"
#include "core/geometry/GeometricQueries.h"
#include "objects/plants/Plant.h"
#include "objects/plants/models/Accessory.h"
#include "support/LogCapture.h"
#include "tests/objects/structures/PatiosFixture.h"

namespace {

// Builds patios and stairs over a terrain and compares the finished meshes, levels, counts and
// transforms with numbers worked out by hand. A change to a patio or a flight takes effect in its
// model at the next Settle, so tests ask NeedsRebuild or note the build counts before it and read
// the geometry after it. FaceVertices and BandVertices rely on the order of the patio's meshes:
// the faces first, the side band last. Tests that loop over cases delete what they built, stairs
// before their patio, so that each case starts without the previous one.
class PatiosTest : public PatiosFixture
{
protected:
    static std::vector<MeshVertex> FaceVertices(Patio* patio)
    {
        // Two meshes mean faces and band. With any other count the result is empty, so callers
        // check for that first; otherwise a loop over the vertices would pass without testing
        // anything.
        const std::vector<Mesh*> meshes = MeshesOf(patio->GetModel(), "Patio");
        return meshes.size() == 2 ? PatioMeshVertices(*meshes[0]) : std::vector<MeshVertex>{};
    }
    static std::vector<MeshVertex> BandVertices(Patio* patio)
    {
        const std::vector<Mesh*> meshes = MeshesOf(patio->GetModel(), "Patio");
        // The band is the last mesh, which also holds when the triangulation refused the outline
        // and the band is the only one.
        return meshes.empty() ? std::vector<MeshVertex>{} : PatioMeshVertices(*meshes.back());
    }
    static Vec3 Origin(PatioStairs* stairs)
    {
        // The translation stands in the fourth row of the matrix. For stairs it is the point on
        // the patio's edge at the level of its top.
        const Matrix m = stairs->GetTransform();
        return Vec3(m._41, m._42, m._43);
    }
};

} // namespace

TEST_F(PatiosTest, TheSlabStandsLevelFromTheLowestGroundUnderIt)
{
    // The ground falls from 0 at x = 1000 to -30 at x = 1480.
    Shaper(Box(Vec3(0, 0, 0), Vec3(2400, 0, 2400)), TestModifier::Rule::kTilt, 0.0f, -30.0f / 480.0f, 1000.0f);
    // The terrain keeps heights in sixteenths on its own lattice: its sampling meets the plane within two of them.
    ASSERT_NEAR(Ground().HeightAt(Vec3(1000, 0, 1100)), 0.0f, 0.2f);
    ASSERT_NEAR(Ground().HeightAt(Vec3(1480, 0, 1100)), -30.0f, 0.2f);
    // The lowest ground under the outline is -30, at x = 1480. Elevation 0 and thickness 2 put the
    // top at -30 + 0 + 2 = -28 and the bottom at -30, even though the ground at the other end is
    // at 0.
    Patio* patio = MakePatio(PatioRectangle(1000, 1000, 480, 240), 0.0f, 2.0f);
    EXPECT_NEAR(patio->GetTopHeight(), -28.0f, 0.01f);
    const std::vector<MeshVertex> faces = FaceVertices(patio);
    ASSERT_FALSE(faces.empty());
    for (const MeshVertex& v : faces)
        EXPECT_TRUE(std::fabs(v.position.y + 28.0f) < 0.01f || std::fabs(v.position.y + 30.0f) < 0.01f) << v.position.y;
    const Box box = patio->GetBounds();
    EXPECT_NEAR(box.min.y, -30.0f, 0.01f);
    EXPECT_NEAR(box.max.y, -28.0f, 0.01f);
    // The top faces up and the bottom down; the band's normals leave the slab.
    for (const MeshVertex& v : faces)
        EXPECT_NEAR(std::fabs(v.normal.y), 1.0f, 1e-4f);
    for (const MeshVertex& v : BandVertices(patio)) {
        // The slab's centre is (1000 + 240, 1000 + 120). In a rectangle a normal that points
        // outwards has a positive product with the direction from the centre to its vertex; one
        // turned inwards would make it negative.
        const Vec3 out(v.position.x - 1240.0f, 0.0f, v.position.z - 1120.0f);
        EXPECT_GT(v.normal.x * out.x + v.normal.z * out.z, 0.0f) << v.position.x << " " << v.position.z;
    }
}

TEST_F(PatiosTest, TheSideBandHasAColumnEverySixInchesWithinLimits)
{
    struct Case
    {
        float side;
        int columns;
    };
    // Squares of perimeter 480, 60 and 18000.
    for (const Case& c : {Case{120, 80}, Case{15, 32}, Case{4500, 2000}}) {
        SCOPED_TRACE(c.side);
        // One column to six of the perimeter, held between 32 and 2000: 480 / 6 = 80 is used as it
        // is, 60 / 6 = 10 is raised to 32, and 18000 / 6 = 3000 is lowered to 2000.
        EXPECT_EQ(Patio::BandColumns(4.0f * c.side), c.columns);
        Patio* patio = MakePatio(PatioRectangle(200, 200, c.side, c.side));
        // Each column has two vertices, one at the top and one at the bottom. The band closes on
        // its first column without repeating it, or there would be two vertices more.
        EXPECT_EQ(BandVertices(patio).size(), static_cast<size_t>(2 * c.columns));
        scene->DeleteObject(patio, true);
        Settle();
    }
}

TEST_F(PatiosTest, TheMaterialAngleTurnsOnlyTheTilingOfTheFaces)
{
    Patio* patio = MakePatio(PatioRectangle(1000, 1000, 240, 120));
    const std::vector<MeshVertex> faces = FaceVertices(patio);
    const std::vector<MeshVertex> band = BandVertices(patio);
    ASSERT_FALSE(faces.empty());
    patio->SetPropertyText(Patio::kPropMatAngle, "90", nullptr);
    // Asked before Settle, which rebuilds the model and so clears the request.
    EXPECT_TRUE(patio->NeedsRebuild());
    Settle();
    const std::vector<MeshVertex> turned = FaceVertices(patio);
    ASSERT_EQ(turned.size(), faces.size());
    for (size_t i = 0; i < faces.size(); ++i) {
        // A quarter turn: (u, v) becomes (-v, u) about the outline's centre.
        EXPECT_NEAR(turned[i].u, -faces[i].v, 1e-4f);
        EXPECT_NEAR(turned[i].v, faces[i].u, 1e-4f);
    }
    const std::vector<MeshVertex> bandAfter = BandVertices(patio);
    ASSERT_EQ(bandAfter.size(), band.size());
    for (size_t i = 0; i < band.size(); ++i) {
        // Compared exactly, unlike the faces: the band's tiling takes nothing from the angle, so
        // the same calculation must give the same bits.
        EXPECT_EQ(bandAfter[i].u, band[i].u);
        EXPECT_EQ(bandAfter[i].v, band[i].v);
    }
    // One tile of 36 across the 240 of the top: u spans 240 / 36 before the turn.
    float lo = 1e9f, hi = -1e9f;
    for (const MeshVertex& v : faces)
        lo = std::min(lo, v.u), hi = std::max(hi, v.u);
    EXPECT_NEAR(hi - lo, 240.0f / 36.0f, 1e-3f);
}

TEST_F(PatiosTest, ATilingChangeTooSmallToSeeKeepsTheModelWhileLevelsAlwaysRebuild)
{
    Patio* patio = MakePatio(PatioRectangle(1000, 1000, 240, 120));
    ASSERT_FALSE(patio->NeedsRebuild());
    // As a float 36.0000004 is 36 itself, since floats near 36 lie about 0.000004 apart. The angle
    // of 0.0000004 does remain a number other than 0, so there a small difference has to be
    // tolerated for the model to be kept.
    patio->SetPropertyText(Patio::kPropMatSize, "36.0000004", nullptr);
    patio->SetPropertyText(Patio::kPropMatAngle, "0.0000004", nullptr);
    EXPECT_FALSE(patio->NeedsRebuild());
    patio->SetPropertyText(Patio::kPropMatSize, "48", nullptr);
    EXPECT_TRUE(patio->NeedsRebuild());
    Settle();
    for (int id : {Patio::kPropElevation, Patio::kPropHeight}) {
        std::string same;
        // The value is read and written back unchanged, so the rebuild can only come from the
        // setting itself and not from a difference. Settle then clears the request, or the second
        // property would find it already raised.
        patio->GetPropertyText(id, same, nullptr);
        patio->SetPropertyText(id, same, nullptr);
        EXPECT_TRUE(patio->NeedsRebuild()) << id;
        Settle();
    }
}

TEST_F(PatiosTest, AnEdgeUnderStairsIsBuiltStraightWhileItsCornersKeepTheirSharpness)
{
    // The last argument is the sharpness: 0 makes fully round corners, which pull the curve away
    // from the straight edges.
    Patio* patio = MakePatio(PatioRectangle(1000, 1000, 480, 240), 0.0f, 2.0f, 0.0f);
    auto bulge = [&] {
        // How far the curve strays from the first edge's line (z = 1000) between its corners.
        float most = 0.0f;
        // Leaves out ten at either corner and the half of the outline beyond z = 1120, so that the
        // neighbouring edges do not count. An edge with no curve points between its corners gives
        // 0, which counts as straight.
        for (const Vec3& p : patio->GetShape()->GetCurve().points)
            if (p.x > 1010.0f && p.x < 1470.0f && p.z < 1120.0f)
                most = std::max(most, std::fabs(p.z - 1000.0f));
        return most;
    };
    EXPECT_GT(bulge(), 5.0f) << "round corners pull the curve in";
    MakeStairs(Vec3(1240, 0, 990));
    ASSERT_EQ(patio->GetStairs().size(), 1u);
    Settle();
    EXPECT_LT(bulge(), 1e-3f);
    // The edge must be straight because stairs stand on it and not because its points were made
    // sharp; the stored sharpness is still 0 at all four corners.
    for (int i = 0; i < patio->GetShape()->GetNumPoints(); ++i)
        EXPECT_EQ(patio->GetShape()->GetPointSharpness(i), 0.0f);
}

TEST_F(PatiosTest, ADragMovesTheModelAndTheStairsWithoutARebuildAndTheReleaseRebuilds)
{
    Patio* patio = MakePatio(PatioRectangle(1000, 1000, 480, 240), 0.0f, 6.0f);
    PatioStairs* stairs = MakeStairs(Vec3(1240, 0, 990));
    ASSERT_TRUE(stairs->HasPatio());
    const Vec3 before = Origin(stairs);
    // Both counts are taken after the first builds, so any increase from here on is due to the
    // drag or its release.
    const int64_t patioBuilds = patio->GetBuildCount(), stairsBuilds = stairs->GetBuildCount();
    patio->BeginEdit(1);
    Matrix moved;
    moved.SetTranslationXYZ(100.0f, 0.0f, 50.0f);
    patio->SetTransform(moved);
    Settle();
    // Settle has run while the edit is still open: the new place shows in the bounds and the
    // stairs' transform although neither object was built again.
    EXPECT_EQ(patio->GetBuildCount(), patioBuilds);
    EXPECT_EQ(stairs->GetBuildCount(), stairsBuilds);
    EXPECT_NEAR(Origin(stairs).x, before.x + 100.0f, 1e-2f);
    EXPECT_NEAR(Origin(stairs).z, before.z + 50.0f, 1e-2f);
    EXPECT_NEAR(patio->GetBounds().min.x, 1100.0f, 1e-2f);
    patio->EndEdit();
    Settle();
    EXPECT_GT(patio->GetBuildCount(), patioBuilds);
    EXPECT_GT(stairs->GetBuildCount(), stairsBuilds);
    // The slab stays at 1000 + 100 = 1100 after the release. A shift that was dropped would show
    // 1000, and one applied to both the points and the transform 1200.
    EXPECT_NEAR(patio->GetBounds().min.x, 1100.0f, 1e-2f);
    EXPECT_NEAR(Origin(stairs).x, before.x + 100.0f, 1e-2f);
}

TEST_F(PatiosTest, TheMaterialListCountsTheAreaAndTheSteps)
{
    Patio* patio = MakePatio(PatioRectangle(1000, 1000, 120, 60), 0.0f, 6.0f);
    MakeStairs(Vec3(1060, 0, 990));
    (void)patio;
    PriceList list;
    scene->BuildMaterialList(list);
    int found = 0;
    for (const PriceCategory& category : list.GetCategories())
        for (const PriceItem& item : category.items) {
            if (item.name == "Patio (brick15)") {
                ++found;
                EXPECT_EQ(category.name, "Building");
                // 120 by 60 gives 7200. The default corners must be sharp for this to hold within
                // 0.5, as round ones would take away some of the area.
                EXPECT_NEAR(item.quantity, 7200.0f, 0.5f);
                EXPECT_EQ(item.unitKind, 5);
            }
            if (item.name == "Patio Stairs (brick15) - Steps") {
                ++found;
                EXPECT_EQ(category.name, "Building");
                EXPECT_EQ(item.quantity, 5.0f);
                EXPECT_EQ(item.unitKind, 0);
            }
        }
    // Counts both rows together, so a missing row fails and so does one listed twice.
    EXPECT_EQ(found, 2);
}

TEST_F(PatiosTest, APlantAndABenchPlacedOnThePatioStandOnItsTopAndFollowIt)
{
    Patio* patio = MakePatio(PatioRectangle(1000, 1000, 240, 240), 10.0f, 4.0f);
    EXPECT_NEAR(patio->GetTopHeight(), 14.0f, 0.05f);
    auto* bench = static_cast<Accessory*>(app.CreateObject(ClassIds::Accessory));
    // Bench and plant are both placed at y = 0, so the 14 they stand at (elevation 10 and
    // thickness 4 over ground at 0) comes from the patio beneath them.
    bench->Init("data\\default\\default.ism", Vec3(1120, 0, 1120), Vec3(), Vec3(), 0.0f, false, true);
    scene->AddObject(bench, true);
    auto* plant = static_cast<Plant*>(app.CreateObject(ClassIds::Plant));
    plant->Init("data\\plant\\Hosta.ism", Vec3(1060, 0, 1180), 0.0f);
    scene->AddObject(plant, true);
    Settle();
    EXPECT_NEAR(bench->GetTransform()._42, 14.0f, 0.05f);
    EXPECT_NEAR(plant->GetTransform()._42, 14.0f, 0.05f);
    // A higher slab lifts them in the same frame as it rebuilds.
    patio->SetPropertyText(Patio::kPropHeight, "10", nullptr);
    Settle();
    EXPECT_NEAR(patio->GetTopHeight(), 20.0f, 0.05f);
    EXPECT_NEAR(bench->GetTransform()._42, 20.0f, 0.05f);
    EXPECT_NEAR(plant->GetTransform()._42, 20.0f, 0.05f);
}

// ---- Stairs

TEST_F(PatiosTest, TheFlightHasAsManyEqualRisersAsTheRiseAllowsAndAThinSlabAddsAStep)
{
    struct Case
    {
        const char* name;
        // What goes in: the slab's thickness, the height the flight has to cover and the greatest
        // rise allowed for a step.
        float slab, height, rise;
        int treads;
        // What comes out: the height of one riser, the height of the whole flight, and how far it
        // is raised so that its top step fits the slab.
        float riser, built, offset;
    };
    // For 36 with a rise of 7, 36 / 7 is 5.14, so six risers of 6. A slab of 6 serves as the last
    // riser, which leaves five treads. A slab of 2 is thinner than a riser, so a sixth tread is
    // added: the flight grows to 42 and is raised by 6 - 2 = 4. A single riser still gets one
    // tread.
    const Case cases[] = {
        {"thick slab", 6.0f, 36.0f, 7.0f, 5, 6.0f, 36.0f, 0.0f},
        {"slab of 2", 2.0f, 36.0f, 7.0f, 6, 6.0f, 42.0f, 4.0f},
        {"one rise", 7.0f, 7.0f, 7.0f, 1, 7.0f, 7.0f, 0.0f},
        // A rise of 0 (a record without the key) builds with 7.
        {"rise 0", 6.0f, 36.0f, 0.0f, 5, 6.0f, 36.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Patio* patio = MakePatio(PatioRectangle(1000, 1000, 240, 120), 0.0f, c.slab);
        PatioStairs* stairs = MakeStairs(Vec3(1120, 0, 990), c.height, c.rise);
        ASSERT_TRUE(stairs->HasPatio());
        EXPECT_EQ(stairs->GetStepCount(), c.treads);
        EXPECT_NEAR(stairs->GetRiser(), c.riser, 1e-4f);
        EXPECT_NEAR(stairs->GetBuiltHeight(), c.built, 1e-4f);
        EXPECT_NEAR(stairs->GetOffset(), c.offset, 1e-4f);
        EXPECT_EQ(stairs->GetRise(), c.rise) << "the stored rise stays";
        // The flight reaches from the patio top down to its full height below, raised by the offset.
        const std::vector<Mesh*> meshes = MeshesOf(stairs->GetModel(), "PatioStairs");
        ASSERT_EQ(meshes.size(), 1u);
        float lo = 1e9f, zLo = 1e9f;
        for (const MeshVertex& v : PatioMeshVertices(*meshes[0]))
            lo = std::min(lo, v.position.y), zLo = std::min(zLo, v.position.z);
        // Heights are measured from the patio's top. The thick slab gives -36; the slab of 2 gives
        // -42 + 4 = -38, since its extra step takes in the slab's own thickness.
        EXPECT_NEAR(lo, -c.built + c.offset, 1e-3f);
        // The flight runs out along negative local z: five treads of 7 and 1 more reach -36.
        EXPECT_NEAR(zLo, -7.0f * static_cast<float>(c.treads) - 1.0f, 1e-3f);
        // The stairs go first. With the patio deleted before them they would be orphans, which
        // write a log line and remove themselves.
        scene->DeleteObject(stairs, true);
        scene->DeleteObject(patio, true);
        Settle();
    }
}

TEST_F(PatiosTest, TheMeasuredHeightReachesTheGroundDownTheSlope)
{
    struct Case
    {
        const char* name;
        float elevation, rise;
        // The height between the patio's top and the ground the ray meets, before it is divided
        // into risers.
        float measured;
    };
    const Case cases[] = {
        // The top stands 30 above flat ground.
        {"flat ground 30 below", 28.0f, 7.0f, 30.0f},
        // The ray runs 600 rises down: 24, short of the ground.
        {"nothing met", 28.0f, 0.04f, 36.0f},
        // The ground lies 3 below: one rise.
        {"less than a rise", 1.0f, 7.0f, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Patio* patio = MakePatio(PatioRectangle(1000, 1000, 240, 120), c.elevation, 2.0f);
        PatioStairs* stairs = MakeStairs(Vec3(1120, 0, 990), 36.0f, c.rise, true);
        ASSERT_TRUE(stairs->HasPatio());
        // The top stands at 28 + 2 = 30 in the first two cases and at 1 + 2 = 3 in the last. A ray
        // of 600 * 0.04 = 24 ends above the ground, and the result is 36, the height the stairs
        // were made with. A distance of 3 is raised to one rise of 7.
        EXPECT_NEAR(stairs->MeasureHeight(), c.measured, 0.05f);
        scene->DeleteObject(stairs, true);
        scene->DeleteObject(patio, true);
        Settle();
    }
    // Over flat ground 30 below: risers of 6, one more step for the slab of 2.
    MakePatio(PatioRectangle(1000, 1000, 240, 120), 28.0f, 2.0f);
    // The 99 is ignored because the height is measured: 30 / 7 is 4.29, so five risers of 6. The
    // slab of 2 is thinner than that, so one more step makes 36.
    PatioStairs* stairs = MakeStairs(Vec3(1120, 0, 990), 99.0f, 7.0f, true);
    EXPECT_NEAR(stairs->GetBuiltHeight(), 36.0f, 0.05f);
    EXPECT_EQ(stairs->GetStepCount(), 5);
    std::string shown;
    PropList rows;
    stairs->GetProps(rows);
    EXPECT_NEAR(rows.GetFloat(PatioStairs::kPropHeight, 0.0f), 36.0f, 0.05f) << "the panel shows the built height";
}

TEST_F(PatiosTest, StairsDraggedPastAnEdgesEndMoveOntoTheNextEdge)
{
    Patio* patio = MakePatio(PatioRectangle(1000, 1000, 240, 120), 0.0f, 6.0f);
    PatioStairs* stairs = MakeStairs(Vec3(1120, 0, 990));
    // The record names an edge by the ID of the point where it begins, so the first edge carries
    // the ID of point 0.
    const int32_t first = stairs->GetRecord().pointId;
    EXPECT_EQ(first, patio->GetShape()->GetPointId(0));
    Matrix past = stairs->GetTransform();
    // The place (1300, 1060) lies outside the patio, past the end of the first edge at x = 1240.
    // The nearest point of the outline is (1240, 1060), on the edge that begins at point 1.
    past._41 = 1300.0f;
    past._43 = 1060.0f;
    stairs->SetTransform(past);
    EXPECT_EQ(stairs->GetRecord().pointId, patio->GetShape()->GetPointId(1));
    EXPECT_NEAR(Origin(stairs).x, 1240.0f, 1e-2f);
    EXPECT_NEAR(Origin(stairs).z, 1060.0f, 1e-2f);
    EXPECT_NEAR(Origin(stairs).y, patio->GetTopHeight(), 1e-3f);
    // The flight leaves the patio: its local z runs into the patio (-x here).
    const Matrix m = stairs->GetTransform();
    // The third row is the flight's local z axis in the world. On the first edge it points along
    // +z; on the edge at x = 1240 the way into the patio is -x, so the stairs must have turned as
    // well as moved.
    EXPECT_NEAR(m._31, -1.0f, 1e-4f);
    EXPECT_EQ(stairs->GetHost(), patio);
}

TEST_F(PatiosTest, OrphanedStairsSayItOnceAndGo)
{
    Patio* patio = MakePatio(PatioRectangle(1000, 1000, 240, 120), 0.0f, 6.0f);
    MakeStairs(Vec3(1120, 0, 990));
    MakeStairs(Vec3(1120, 0, 1130));
    ASSERT_EQ(OfClass(ClassIds::PatioStairs).size(), 2u);
    std::vector<Object*> dependents;
    patio->CollectDependents(dependents, -1);
    EXPECT_EQ(dependents.size(), 2u);
    // Begins here so that only lines written from the deletion on are counted.
    LogCapture captured;
    scene->DeleteObject(patio, true);
    Settle();
    // The second Settle gives the stairs another chance to write their line. The count must still
    // be 2, one line for each of the two flights.
    Settle();
    EXPECT_EQ(captured.CountLines(PatioStairs::kOrphanLogLine), 2);
    EXPECT_TRUE(OfClass(ClassIds::PatioStairs).empty());
    // Stairs without any patio never attach.
    auto* lone = static_cast<PatioStairs*>(app.CreateObject(ClassIds::PatioStairs));
    lone->Init(Vec3(), 36, 7, 7, false, 36);
    // The scene has no patio left, so the search finds no edge and the stairs stay without a host.
    lone->SnapToNearestPatio(Vec3(1000, 0, 1000));
    EXPECT_FALSE(lone->HasPatio());
    // This flight was never added to the scene, so the test has to delete it through the object
    // table itself.
    ObjectTable::Get().DeleteObject(lone);
}

TEST_F(PatiosTest, AnOutlineTheTriangulationRefusesKeepsItsSideBandWithoutFaces)
{
    // A bow tie: the outline crosses itself.
    LogCapture captured;
    // The first edge, from (1000, 1000) to (1240, 1120), and the third, from (1240, 1000) to
    // (1000, 1120), cross at (1120, 1060). The band needs only the outline and can follow it all
    // the same, while the faces need a polygon that does not cross itself.
    Patio* patio = MakePatio({{1000, 0, 1000}, {1240, 0, 1120}, {1240, 0, 1000}, {1000, 0, 1120}});
    const std::vector<Mesh*> meshes = MeshesOf(patio->GetModel(), "Patio");
    ASSERT_EQ(meshes.size(), 1u) << "the band alone";
    EXPECT_FALSE(PatioMeshVertices(*meshes[0]).empty());
    // At least one line and not exactly one, since each build of the model may report the polygon
    // again.
    EXPECT_GE(captured.CountLines("AddConcavePoly: Ignoring invalid polygon"), 1);
}
