// Ponds: the water grid in the editor and the walkthrough, the level from the rim, the water held back during edits,
// the rock edge by segment, rays with and without the water flag, the material list and self-crossing outlines.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/SceneQueries.h"
#include "app/document/properties/PropBlob.h"
#include "core/geometry/GeometricQueries.h"
#include "objects/terrain/grading/Slope.h"
#include "objects/water/WaterOutline.h"
#include "support/LogCapture.h"
#include "support/OutsideJudge.h"
#include "tests/objects/water/WaterTestSupport.h"

namespace {

// The memory device standing in for the software device: the water grid halves on it.
class SoftwareStandIn : public HeadlessDevice
{
public:
    using HeadlessDevice::HeadlessDevice;
    bool IsSoftware() const override { return true; }
};

class PondTest : public WaterFixture
{
protected:
    static Vec3List TallPond() { return Rectangle(300, 300, 120, 1200); }
};

} // namespace

TEST_F(PondTest, TheWaterGridFollowsTheModeAndTheDevice)
{
    Pond* pond = AddPond(TallPond());
    Settle();
    ASSERT_NE(pond->GetWater(), nullptr);
    EXPECT_EQ(pond->GetWater()->GetCols(), 16);
    EXPECT_EQ(pond->GetWater()->GetRows(), 16);
    const std::vector<uint8_t> editorAlphas = WaterAlphas(*pond->GetWater());
    const std::vector<Vec3> editorPositions = WaterPositions(*pond->GetWater());
    scene->SetLiveviewRunning(true);
    pond->BeginLiveview();
    ASSERT_NE(pond->GetWater(), nullptr);
    EXPECT_EQ(pond->GetWater()->GetCols(), 30);
    EXPECT_EQ(pond->GetWater()->GetRows(), 180);
    // The walk ends: the editor's water is its own again, grid, edge fade and level as before the walk.
    scene->SetLiveviewRunning(false);
    pond->EndLiveview();
    ASSERT_NE(pond->GetWater(), nullptr);
    EXPECT_EQ(pond->GetWater()->GetCols(), 16);
    EXPECT_EQ(pond->GetWater()->GetRows(), 16);
    EXPECT_EQ(WaterAlphas(*pond->GetWater()), editorAlphas);
    EXPECT_EQ(WaterPositions(*pond->GetWater()), editorPositions);
}

TEST_F(PondTest, TheSoftwareDeviceHalvesTheWalkthroughGrid)
{
    RenderList::Get().Clear();
    device.reset();
    device = std::make_unique<SoftwareStandIn>(true);
    ASSERT_TRUE(device->Start());
    Pond* pond = AddPond(TallPond());
    scene->SetLiveviewRunning(true);
    pond->BeginLiveview();
    ASSERT_NE(pond->GetWater(), nullptr);
    EXPECT_EQ(pond->GetWater()->GetCols(), 16);
    EXPECT_EQ(pond->GetWater()->GetRows(), 90);
    scene->SetLiveviewRunning(false);
}

TEST_F(PondTest, NoWaterWhileThePondOrTheTerrainIsEdited)
{
    Pond* pond = AddPond(TallPond());
    Settle();
    ASSERT_NE(pond->GetWater(), nullptr);
    pond->BeginEdit(2);
    pond->OnShapeChanged();
    EXPECT_EQ(pond->GetWater(), nullptr);
    pond->EndEdit();
    EXPECT_NE(pond->GetWater(), nullptr);
    Ground().BeginEdit(1);
    pond->OnShapeChanged();
    EXPECT_EQ(pond->GetWater(), nullptr);
    Ground().EndEdit();
    Settle();
    pond->OnShapeChanged();
    EXPECT_NE(pond->GetWater(), nullptr);
}

TEST_F(PondTest, OnASlopeTheLevelIsOneBelowTheLowestRimPointAndRisingGroundHidesTheWater)
{
    // The ground rises 120 over 1000 units toward +x; the pond spans x 300 to 700.
    auto* slope = static_cast<Slope*>(app.CreateObject(ClassIds::Slope));
    slope->Init(Vec3(0, 0, 500), Vec3(1000, 0, 500), 120.0f);
    scene->AddObject(slope, true);
    Settle();
    Pond* pond = AddPond(Rectangle(300, 300, 400, 200), 12.0f);
    Settle();
    Settle();
    float lowest = 1e9f;
    for (const Vec3& p : pond->GetOutline())
        lowest = std::min(lowest, p.y);
    EXPECT_NEAR(pond->GetRimLow(), lowest, 1e-4f);
    EXPECT_NEAR(pond->GetWaterLevel(), lowest - 1.0f, 1e-4f);
    ASSERT_NE(pond->GetWater(), nullptr);
    // Before smoothing: opaque water inside where the ground lies at or below the level, alpha 1 where it stands above.
    const std::vector<uint8_t>& alpha = pond->GetUnsmoothedAlpha();
    const std::vector<Vec3> points = WaterPositions(*pond->GetWater());
    ASSERT_EQ(alpha.size(), points.size());
    int above = 0, below = 0;
    for (size_t k = 0; k < points.size(); ++k) {
        if (!PointInPolygon(pond->GetOutline(), Vec2(points[k].x, points[k].z))) {
            EXPECT_EQ(alpha[k], 0);
            continue;
        }
        EXPECT_FLOAT_EQ(points[k].y, pond->GetWaterLevel());
        const bool dry = Ground().HeightAt(points[k]) > pond->GetWaterLevel();
        EXPECT_EQ(alpha[k], dry ? 1 : 255) << k;
        (dry ? above : below) += 1;
    }
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
}

TEST_F(PondTest, AStreamOverTheRimDoesNotLowerIt)
{
    // A dip under the triangle's tip at (300, 400): its lowest rim points lie there.
    AddRegion(Rectangle(270, 370, 60, 60), -24.0f);
    Settle();
    Pond* pond = AddPond(Vec3List{Vec3(300, 0, 400), Vec3(600, 0, 550), Vec3(600, 0, 250)}, 12.0f);
    Settle();
    const float alone = pond->GetRimLow();
    // A stream running in over the tip.
    Stream* stream = AddStream(Vec3List{Vec3(150, 0, 400), Vec3(340, 0, 400)}, 48.0f);
    Settle();
    pond->OnShapeChanged();
    EXPECT_GT(pond->GetRimLow(), alone + 0.5f);
    // A rim wholly under streams falls back to the curve's lowest point.
    Pond* covered = AddPond(Rectangle(310, 392, 16, 16), 12.0f);
    Settle();
    covered->OnShapeChanged();
    float lowest = 1e9f;
    for (const Vec3& p : covered->GetOutline())
        lowest = std::min(lowest, p.y);
    EXPECT_NEAR(covered->GetRimLow(), lowest, 1e-4f);
    EXPECT_LT(covered->GetWaterLevel(), 1000.0f);
    // The stream taken away, the first pond's rim is its own again: the streams a pond looks at are the scene's
    // at the time, not those another pond looked at before.
    scene->DeleteObject(stream, true);
    Settle();
    covered->OnShapeChanged();
    pond->OnShapeChanged();
    EXPECT_EQ(pond->GetRimLow(), alone);
}

// The streams a pond looks at are those over it now: one that moved there, or away, after another pond last looked
// at the scene's streams counts where it stands, among many streams spread over the lot.
TEST_F(PondTest, AStreamMovedOverTheRimOrAwayCountsWhereItStands)
{
    AddRegion(Rectangle(270, 370, 60, 60), -24.0f);
    // Streams spread far from the ponds, each as long as the one that runs over the tip below.
    const Vec3 away(1300, 0, 900);
    std::vector<Stream*> spread;
    for (int i = 0; i < 30; ++i) {
        const float x = 1500.0f + 150.0f * static_cast<float>(i % 5), z = 1300.0f + 180.0f * static_cast<float>(i / 5);
        spread.push_back(AddStream(Vec3List{Vec3(x, 0, z), Vec3(x + 190, 0, z)}, 48.0f));
    }
    // The one that moves: where it stands, it covers nothing; moved back by away, it runs in over the tip.
    Stream* mover = AddStream(Vec3List{Vec3(150, 0, 400) + away, Vec3(340, 0, 400) + away}, 48.0f);
    Settle();
    Pond* pond = AddPond(Vec3List{Vec3(300, 0, 400), Vec3(600, 0, 550), Vec3(600, 0, 250)}, 12.0f);
    Pond* other = AddPond(Rectangle(900, 1500, 120, 120), 12.0f);
    Settle();
    const float alone = pond->GetRimLow();

    const auto moveBy = [&](const Vec3& by) {
        other->OnShapeChanged();
        mover->Move(Matrix(), mover->GetBounds().Center(), by);
        Settle();
        pond->OnShapeChanged();
    };
    moveBy(Vec3() - away);
    EXPECT_GT(pond->GetRimLow(), alone + 0.5f) << "the stream moved in over the tip";
    const float covered = pond->GetRimLow();
    moveBy(away);
    EXPECT_EQ(pond->GetRimLow(), alone) << "the stream moved away";
    // Every stream moved by the lot's quarter and back: the pond keeps its rim, as if the streams had never moved.
    for (Stream* stream : spread)
        stream->Move(Matrix(), stream->GetBounds().Center(), Vec3(-600, 0, -600));
    moveBy(Vec3() - away);
    EXPECT_EQ(pond->GetRimLow(), covered);
    for (Stream* stream : spread)
        stream->Move(Matrix(), stream->GetBounds().Center(), Vec3(600, 0, 600));
    moveBy(away);
    EXPECT_EQ(pond->GetRimLow(), alone);
}

TEST_F(PondTest, TheRockEdgeFollowsTheMarkedSegments)
{
    // Six points: rocks on every segment first, laid as one run with the closing segment.
    const Vec3List hexagon{Vec3(300, 0, 300), Vec3(300, 0, 500), Vec3(400, 0, 600),
                           Vec3(500, 0, 500), Vec3(500, 0, 300), Vec3(400, 0, 200)};
    Pond* pond = AddPond(hexagon, 24.0f, true);
    EXPECT_EQ(pond->GetRockRuns(), 1);
    EXPECT_NEAR(pond->GetRockLength(), PolylineLength(pond->GetOutline(), false), 1e-2f);
    const int all = pond->GetRockCount();
    EXPECT_GT(all, 0);
    EXPECT_FLOAT_EQ(pond->GetRockVolume(), static_cast<float>(all) * 1728.0f);
    // Off on segments 2 and 3: runs 0-1 and 4-5.
    const std::vector<float> values{1, 1, 0, 0, 1, 1};
    for (int i = 0; i < 6; ++i)
        pond->GetShape()->SetPointSelected(i, i >= 2 && i <= 4);
    scene->SetSubObjectMode(true);
    pond->SetPropertyText(Pond::kPropRockEdge, "0", nullptr);
    scene->SetSubObjectMode(false);
    EXPECT_EQ(pond->GetShape()->GetChannel(0).values, values);
    EXPECT_EQ(pond->GetRockRuns(), 2);
    EXPECT_LT(pond->GetRockCount(), all);

    // Rock size, texture and smoothness lay the rocks again and keep the same water.
    Settle();
    const WaterSurface* water = pond->GetWater();
    const int64_t builds = pond->GetWaterBuilds();
    ASSERT_NE(water, nullptr);
    pond->SetPropertyText(Pond::kPropRockSize, "24", nullptr);
    EXPECT_FLOAT_EQ(pond->GetRockVolume(), static_cast<float>(pond->GetRockCount()) * 24.0f * 24.0f * 24.0f);
    pond->SetPropertyText(Pond::kPropRockTexture, "data\\rock\\other.jpg", nullptr);
    EXPECT_EQ(pond->GetRockTextureName(), "data\\rock\\other.jpg");
    pond->SetPropertyText(Pond::kPropRockSmooth, "1", nullptr);
    EXPECT_TRUE(pond->IsRockSmooth());
    EXPECT_EQ(pond->GetWater(), water);
    EXPECT_EQ(pond->GetWaterBuilds(), builds);
}

// An outline of thousands of points jumping about the lot with rocks on every other point: each marked point starts a
// run of its own, and the runs share one budget of rock vertices, so the pond lays no more than a border marked all
// along would.
TEST_F(PondTest, TheRockRunsOfThousandsOfPointsShareOneBudgetOfVertices)
{
    constexpr int kPoints = 4096;
    Vec3List points;
    for (int i = 0; i < kPoints; ++i) {
        const uint32_t hash = static_cast<uint32_t>(i + 1) * 2654435761u;
        points.PushBack(Vec3(100.0f + static_cast<float>(hash & 0xFFFFu) / 65536.0f * 2488.0f, 0.0f,
                             100.0f + static_cast<float>(hash >> 16) / 65536.0f * 2488.0f));
    }
    Pond* pond = AddPond(points, 24.0f, true);
    std::vector<float> marks(kPoints, 0.0f);
    for (int i = 0; i < kPoints; i += 2)
        marks[static_cast<size_t>(i)] = 1.0f;
    const PropBlob blob(marks.data(), marks.size() * sizeof(float));
    pond->SetPropertyText(Pond::kPropRockEdge, "", &blob);
    EXPECT_EQ(pond->GetRockRuns(), kPoints / 2);
    const size_t vertices = RootPoints(*pond->GetRockModel()).size();
    EXPECT_LE(vertices, static_cast<size_t>(RockBorder::kMaxVertices));
    EXPECT_GT(vertices, static_cast<size_t>(RockBorder::kMaxVertices) - 24) << "the runs lay until the budget is spent";
    EXPECT_FLOAT_EQ(pond->GetRockVolume(), static_cast<float>(pond->GetRockCount()) * 1728.0f);
    EXPECT_GT(pond->GetRockLength(), 1e6f) << "the length counts every marked run";
}

TEST_F(PondTest, TheDepthIsLimitedAndDefaultsTo24)
{
    Pond::InitClass();
    EXPECT_FLOAT_EQ(Pond::DefaultProps().GetFloat(Pond::kPropDepth, 0.0f), 24.0f);
    Pond* pond = AddPond(TallPond());
    for (const auto& [text, depth] : std::vector<std::pair<std::string, float>>{
             {"60", 60.0f}, {"500", 120.0f}, {"3", 12.0f}, {"nan", 12.0f}, {"x", 12.0f}}) {
        pond->SetPropertyText(Pond::kPropDepth, text, nullptr);
        EXPECT_FLOAT_EQ(pond->GetDepth(), depth) << text;
        EXPECT_FLOAT_EQ(pond->GetTopologyHeight(), -depth) << text;
    }
    PropList list;
    pond->GetProps(list);
    const int at = list.Find(Pond::kPropDepth);
    ASSERT_GE(at, 0);
    EXPECT_NE(list[at].params.find(",12.000000,120.000000,"), std::string::npos) << list[at].params;
}

TEST_F(PondTest, RaysWithTheWaterFlagHitTheWaterElseTheRegion)
{
    Pond* pond = AddPond(TallPond());
    Settle();
    RayQuery water = Down(360, 900, RayQuery::kObjects | RayQuery::kWater);
    pond->HitTest(water);
    ASSERT_TRUE(water.HasHit());
    EXPECT_EQ(water.hitObject, pond);
    EXPECT_EQ(water.hitData, 1);
    EXPECT_EQ(water.hitPart, -1);
    EXPECT_NEAR(water.hitPoint.y, pond->GetWaterLevel(), 1e-3f);
    RayQuery outside = Down(200, 900, RayQuery::kObjects | RayQuery::kWater);
    pond->HitTest(outside);
    EXPECT_FALSE(outside.HasHit());
    RayQuery pick = Down(360, 900, RayQuery::kEverything, RayQuery::kPurposeSelection);
    pond->HitTest(pick);
    ASSERT_TRUE(pick.HasHit());
    EXPECT_EQ(pick.hitData, 0);
    EXPECT_LT(pick.hitPoint.y, pond->GetWaterLevel()) << "the basin's floor";
    // The scene's ground query with the water flag lands on the water.
    Object* found = nullptr;
    int32_t onWater = 0;
    const float h =
        GroundHeightAt(Vec3(360, 0, 900), nullptr, nullptr, &found, nullptr, 3, &onWater, RayQuery::kWater, 0, {});
    EXPECT_EQ(found, pond);
    EXPECT_EQ(onWater, 1);
    EXPECT_NEAR(h, pond->GetWaterLevel(), 1e-3f);
}

TEST_F(PondTest, TheMaterialListHoldsTheWaterAndOnlyLaidRocks)
{
    AddPond(Rectangle(300, 300, 120, 240), 24.0f, false);
    auto items = Materials();
    ASSERT_EQ(items.count("Pond (patio3) - Area"), 1u);
    EXPECT_EQ(items["Pond (patio3) - Area"].category, "Water Features");
    EXPECT_NEAR(items["Pond (patio3) - Area"].quantity, 120.0f * 240.0f, 1.0f);
    EXPECT_EQ(items["Pond (patio3) - Area"].unitKind, 5);
    EXPECT_NEAR(items["Pond (patio3) - Perimeter"].quantity, 720.0f, 0.1f);
    EXPECT_EQ(items["Pond (patio3) - Perimeter"].unitKind, 1);
    EXPECT_NEAR(items["Pond (patio3) - Volume"].quantity, 120.0f * 240.0f * 24.0f * 0.75f, 20.0f);
    EXPECT_EQ(items["Pond (patio3) - Volume"].unitKind, 6);
    EXPECT_EQ(items.count("Rock Border (rock30) - Length"), 0u);
    scene->NewDocument();
    Settle();
    Pond* rocky = AddPond(Rectangle(300, 300, 120, 240), 24.0f, true);
    items = Materials();
    ASSERT_EQ(items.count("Rock Border (rock30) - Length"), 1u);
    EXPECT_EQ(items["Rock Border (rock30) - Length"].category, "Landscaping");
    EXPECT_NEAR(items["Rock Border (rock30) - Length"].quantity, rocky->GetRockLength(), 1e-3f);
    EXPECT_NEAR(items["Rock Border (rock30) - Volume"].quantity, rocky->GetRockVolume(), 1.0f);
}

// Shapely's even-odd area of the rings, one number a line.
constexpr const char* kAreaJudge = R"PY(
import sys
from shapely.geometry import Polygon
from shapely.ops import unary_union, polygonize
from shapely.geometry import LineString
for line in open(sys.argv[1]):
    values = [float(v) for v in line.split()]
    points = list(zip(values[0::2], values[1::2]))
    ring = LineString(points + [points[0]])
    # The even-odd inside: faces of the noded ring, every other one by parity of crossings.
    faces = list(polygonize(unary_union(ring)))
    area = 0.0
    for face in faces:
        p = face.representative_point()
        crossings = 0
        for (x0, z0), (x1, z1) in zip(points, points[1:] + points[:1]):
            if (z0 >= p.y) != (z1 >= p.y) and x1 - (z1 - p.y) * (x0 - x1) / (z0 - z1) >= p.x:
                crossings += 1
        if crossings % 2:
            area += face.area
    print(area)
)PY";

TEST_F(PondTest, ASelfCrossingOutlineHoldsWaterInEveryLobe)
{
    // A figure eight (its two lobes wound against each other) and a ring with one slight crossing.
    const Vec3List eight{Vec3(300, 0, 300), Vec3(500, 0, 500), Vec3(500, 0, 300), Vec3(300, 0, 500)};
    const Vec3List slight{Vec3(300, 0, 300), Vec3(300, 0, 500), Vec3(500, 0, 500), Vec3(490, 0, 296),
                          Vec3(510, 0, 304)};
    std::string rings;
    for (const Vec3List* outline : {&eight, &slight}) {
        SCOPED_TRACE(outline->Size());
        scene->NewDocument();
        Settle();
        LogCapture log;
        Pond* pond = AddPond(*outline, 24.0f);
        Settle();
        EXPECT_GE(log.CountLinesWith(Pond::kCrossingLog), 1);
        ASSERT_NE(pond->GetWater(), nullptr);
        for (int i = 0; i < outline->Size(); ++i) {
            EXPECT_EQ(pond->GetShape()->GetPoint(i).x, (*outline)[i].x) << "the points are kept as drawn";
            EXPECT_EQ(pond->GetShape()->GetPoint(i).z, (*outline)[i].z);
        }
        // Water in both lobes of the eight: left (x near 320) and right (x near 480) of the crossing.
        for (float x : {330.0f, 470.0f}) {
            RayQuery water = Down(x, 400, RayQuery::kObjects | RayQuery::kWater);
            pond->HitTest(water);
            EXPECT_TRUE(water.HasHit()) << x;
        }
        const std::vector<uint8_t>& alpha = pond->GetUnsmoothedAlpha();
        EXPECT_GT(std::count(alpha.begin(), alpha.end(), 255), 10);
        for (const Vec3& p : pond->GetOutline())
            rings += std::to_string(p.x) + " " + std::to_string(p.z) + " ";
        rings += "\n";
        const float area = pond->GetWaterArea();
        EXPECT_GT(area, 0.0f);
        if (outline == &eight) {
            EXPECT_NEAR(area, 20000.0f, 400.0f) << "two lobes of half a square each, not cancelling";
        }
    }
    if (!OutsideJudge::Has("shapely"))
        GTEST_SKIP() << "python3 with shapely is not available";
    ScratchFolder scratch;
    scratch.Write("rings.txt", rings);
    const JudgeRun run = OutsideJudge::Run(kAreaJudge, {scratch.Path("rings.txt")}, scratch.Path());
    ASSERT_TRUE(run.Ok()) << run.output << run.errors;
    std::vector<double> expected;
    for (size_t at = 0; at < run.output.size();) {
        size_t end = run.output.find('\n', at);
        if (end == std::string::npos)
            end = run.output.size();
        if (end > at)
            expected.push_back(std::stod(run.output.substr(at, end - at)));
        at = end + 1;
    }
    ASSERT_EQ(expected.size(), 2u);
    // The outlines as the pond holds them, measured both ways.
    std::vector<Vec3List> held;
    size_t at = 0;
    for (int k = 0; k < 2; ++k) {
        const size_t end = rings.find('\n', at);
        Vec3List ring;
        std::string line = rings.substr(at, end - at);
        at = end + 1;
        char* cursor = line.data();
        while (*cursor) {
            char* next = nullptr;
            const float x = std::strtof(cursor, &next);
            if (next == cursor)
                break;
            const float z = std::strtof(next, &cursor);
            ring.PushBack(Vec3(x, 0, z));
        }
        EXPECT_NEAR(EvenOddArea(ring), expected[static_cast<size_t>(k)], expected[static_cast<size_t>(k)] * 0.002);
    }
}
