// Streams: the downhill water grid, hidden where the bed climbs, its fade into a pond, rays with the water flag, and
// in the walkthrough the ripples on ponds and streams, the links between them and their end when the water goes.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/FrameClock.h"
#include "core/geometry/GeometricQueries.h"
#include "engine/device/RenderHost.h"
#include "engine/water/WaterRippleEmitter.h"
#include "engine/water/WaterRippleTarget.h"
#include "objects/terrain/grading/Slope.h"
#include "tests/objects/water/WaterTestSupport.h"

namespace {

// The walkthrough as the water's simulation sees it.
class WalkingHost : public RenderHost
{
public:
    bool IsWalkthroughRunning() const override { return true; }
};

class StreamTest : public WaterFixture
{
protected:
    void AddSlope()
    {
        // The ground falls 120 over 1000 units toward +x.
        auto* slope = static_cast<Slope*>(app.CreateObject(ClassIds::Slope));
        slope->Init(Vec3(1000, 0, 500), Vec3(0, 0, 500), 120.0f);
        scene->AddObject(slope, true);
        Settle();
    }
    static void NextFrame(float dt)
    {
        FrameClock::SetFrameNumber(FrameClock::GetFrameNumber() + 1);
        FrameClock::SetRunningTime(FrameClock::GetRunningTime() + dt);
        FrameClock::SetTimeStep(dt);
    }
    // Both walkthrough passes over the objects, as the scene's start runs them.
    void StartWalkthrough(const std::vector<Object*>& objects)
    {
        scene->SetLiveviewRunning(true);
        for (Object* object : objects)
            object->BeginLiveview();
        for (Object* object : objects)
            object->PrepareLiveview();
    }
    static float Energy(const WaterSurface& water)
    {
        float sum = 0.0f;
        for (const WaterCell& cell : water.Cells)
            sum += std::fabs(cell.h) + std::fabs(cell.v);
        return sum;
    }
};

} // namespace

TEST_F(StreamTest, DrawnEitherWayItBuildsTheSameWaterRunningDownhill)
{
    // Each alone on the same slope (a stream finds other water under it).
    auto build = [&](const Vec3List& points) {
        scene->NewDocument();
        Settle();
        AddSlope();
        Stream* stream = AddStream(points, 48.0f);
        Settle();
        EXPECT_NE(stream->GetWater(), nullptr);
        return stream->GetWater() ? WaterPositions(*stream->GetWater()) : std::vector<Vec3>{};
    };
    const std::vector<Vec3> a = build(Vec3List{Vec3(300, 0, 400), Vec3(500, 0, 420), Vec3(700, 0, 400)});
    const std::vector<Vec3> b = build(Vec3List{Vec3(700, 0, 400), Vec3(500, 0, 420), Vec3(300, 0, 400)});
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    // Row 0 starts at the high end (x near 300) in both; every vertex agrees within rounding.
    EXPECT_LT(a[0].x, 320.0f);
    float worst = 0.0f;
    for (size_t k = 0; k < a.size(); ++k)
        worst = std::max(worst, (a[k] - b[k]).Length());
    EXPECT_LT(worst, 0.05f);
}

TEST_F(StreamTest, WidthAndLengthGiveTheGridWithinItsBounds)
{
    for (const auto& [width, columns] : std::vector<std::pair<float, int>>{{24.0f, 12}, {120.0f, 60}}) {
        Stream* stream = AddStream(Vec3List{Vec3(300, 0, 400), Vec3(1100, 0, 400)}, width);
        ASSERT_NE(stream->GetWater(), nullptr);
        EXPECT_EQ(stream->GetWater()->GetCols(), columns) << width;
        EXPECT_EQ(stream->GetWater()->GetRows(), 180) << "800 long, at most 180 rows";
    }
    Stream* shorter = AddStream(Vec3List{Vec3(300, 0, 600), Vec3(400, 0, 600)}, 42.0f);
    EXPECT_EQ(shorter->GetWater()->GetRows(), 50);
}

TEST_F(StreamTest, WhereTheBedClimbsTheWaterIsHiddenAndAFullyUphillRowHidesTheRest)
{
    // A ridge across the whole stream 200 units from its start.
    AddRegion(Rectangle(480, 300, 40, 200), 24.0f);
    Settle();
    Stream* stream = AddStream(Vec3List{Vec3(300, 0, 400), Vec3(700, 0, 400)}, 48.0f);
    Settle();
    ASSERT_NE(stream->GetWater(), nullptr);
    EXPECT_TRUE(stream->IsDry());
    const int cols = stream->GetWater()->GetCols(), rows = stream->GetWater()->GetRows();
    const std::vector<uint8_t>& alpha = stream->GetUnsmoothedAlpha();
    const std::vector<Vec3> points = WaterPositions(*stream->GetWater());
    int visibleBefore = 0, visibleAfter = 0;
    for (int r = 1; r < rows - 1; ++r)
        for (int c = 1; c < cols - 1; ++c) {
            const size_t k = static_cast<size_t>(r * cols + c);
            if (points[k].x < 470.0f)
                visibleBefore += alpha[k] == 255;
            else if (points[k].x > 530.0f)
                visibleAfter += alpha[k] == 255;
        }
    EXPECT_GT(visibleBefore, 0);
    EXPECT_EQ(visibleAfter, 0) << "the ridge and everything after it";

    // A low rise (at most 12 above the bed) well into the stream hides its cells; the same rise in the first 48 units
    // does not.
    scene->NewDocument();
    Settle();
    AddRegion(Rectangle(300, 300, 40, 200), 12.0f);
    AddRegion(Rectangle(560, 300, 60, 200), 12.0f);
    Settle();
    Stream* bumpy = AddStream(Vec3List{Vec3(300, 0, 400), Vec3(700, 0, 400)}, 48.0f);
    Settle();
    ASSERT_NE(bumpy->GetWater(), nullptr);
    const std::vector<uint8_t>& bumps = bumpy->GetUnsmoothedAlpha();
    const std::vector<Vec3> at = WaterPositions(*bumpy->GetWater());
    const int bc = bumpy->GetWater()->GetCols();
    auto hiddenNear = [&](float x) {
        int hidden = 0;
        for (size_t k = 0; k < at.size(); ++k) {
            const int c = static_cast<int>(k) % bc;
            hidden += c > 0 && c < bc - 1 && std::fabs(at[k].x - x) < 4.0f && bumps[k] == 0;
        }
        return hidden;
    };
    EXPECT_GT(hiddenNear(590.0f), 0);
    EXPECT_EQ(hiddenNear(320.0f), 0);
}

TEST_F(StreamTest, RunningIntoAPondItFadesOverItsLast24UnitsJustAboveThePondsWater)
{
    Pond* pond = AddPond(Rectangle(600, 300, 300, 200), 24.0f);
    Settle();
    Stream* stream = AddStream(Vec3List{Vec3(300, 0, 400), Vec3(680, 0, 400)}, 48.0f);
    Settle();
    stream->OnShapeChanged();
    ASSERT_NE(stream->GetWater(), nullptr);
    const int cols = stream->GetWater()->GetCols(), rows = stream->GetWater()->GetRows();
    const std::vector<uint8_t>& alpha = stream->GetUnsmoothedAlpha();
    const std::vector<Vec3> points = WaterPositions(*stream->GetWater());
    const float length = 380.0f;
    int overPond = 0;
    for (int r = 1; r < rows - 1; ++r) {
        const float d = static_cast<float>(r) * length / static_cast<float>(rows - 1);
        for (int c = 1; c < cols - 1; ++c) {
            const size_t k = static_cast<size_t>(r * cols + c);
            if (points[k].x < 606.0f)
                continue;
            ++overPond;
            EXPECT_NEAR(points[k].y, pond->GetWaterLevel() + 0.25f, 0.01f);
            const float remaining = length - d;
            const int fade = remaining >= 24.0f ? 0 : static_cast<int>(std::lround(remaining / 24.0f * 255.0f));
            EXPECT_NEAR(alpha[k], fade, 3.0f);
        }
    }
    EXPECT_GT(overPond, 0);
    // The pond's rim under the stream does not count.
    EXPECT_FALSE(stream->IsDry());
}

TEST_F(StreamTest, RaysWithTheWaterFlagHitTheWaterRibbon)
{
    Stream* stream = AddStream(Vec3List{Vec3(300, 0, 400), Vec3(700, 0, 400)}, 48.0f);
    RayQuery water = Down(500, 410, RayQuery::kObjects | RayQuery::kWater);
    stream->HitTest(water);
    ASSERT_TRUE(water.HasHit());
    EXPECT_EQ(water.hitObject, stream);
    EXPECT_EQ(water.hitData, 1);
    RayQuery beside = Down(500, 460, RayQuery::kObjects | RayQuery::kWater);
    stream->HitTest(beside);
    EXPECT_FALSE(beside.HasHit());
    RayQuery pick = Down(500, 410, RayQuery::kEverything, RayQuery::kPurposeSelection);
    stream->HitTest(pick);
    ASSERT_TRUE(pick.HasHit());
    EXPECT_EQ(pick.hitData, 0) << "ordinary picking hits the bed";
}

// Probes straight down meet the water ribbon as a test of every triangle in index order does: the same first
// triangle, the same point to the bit, on a fine grid over a winding stream on falling ground and through every
// corner of the ribbon, the middle of every quad's diagonal, and a hair beside them. The second stream turns back on
// itself, so that quads far apart along it cover the same ground and the first in index order must win.
TEST_F(StreamTest, ProbesStraightDownMeetTheRibbonAsATestOfEveryTriangleDoes)
{
    AddSlope();
    const std::vector<Vec3List> courses{{Vec3(300, 0, 400), Vec3(420, 0, 470), Vec3(560, 0, 380), Vec3(700, 0, 430)},
                                        {Vec3(1300, 0, 300), Vec3(1500, 0, 330), Vec3(1520, 0, 380), Vec3(1320, 0, 350),
                                         Vec3(1310, 0, 420), Vec3(1510, 0, 400)}};
    for (const Vec3List& course : courses) {
        Stream* stream = AddStream(course, 48.0f);
        Settle();
        const Vec3List& points = stream->GetPickPoints();
        ASSERT_GE(points.Size(), 8);
        // The ribbon: each two stations a quad, both ways round.
        std::vector<uint16_t> indices;
        std::vector<Vec2> probes;
        for (int i = 0; i + 1 < points.Size() / 2; ++i) {
            const auto a0 = static_cast<uint16_t>(2 * i), b0 = static_cast<uint16_t>(2 * i + 1);
            const auto a1 = static_cast<uint16_t>(2 * i + 2), b1 = static_cast<uint16_t>(2 * i + 3);
            for (uint16_t index : {a0, b0, a1, b0, b1, a1, a0, a1, b0, b0, a1, b1})
                indices.push_back(index);
            const Vec3 middle = (points[b0] + points[a1]) * 0.5f;
            for (const float nudge : {0.0f, 1e-4f, -1e-4f})
                probes.emplace_back(middle.x + nudge, middle.z + nudge);
        }
        const Box& box = stream->GetBounds();
        for (float x = box.min.x - 3.0f; x <= box.max.x + 3.0f; x += 2.7f)
            for (float z = box.min.z - 3.0f; z <= box.max.z + 3.0f; z += 1.9f)
                probes.emplace_back(x, z);
        for (const Vec3& p : points)
            for (const float nudge : {0.0f, 1e-4f, -1e-4f})
                probes.emplace_back(p.x + nudge, p.z - nudge);
        int hits = 0;
        for (const Vec2& probe : probes) {
            RayQuery query = Down(probe.x, probe.y, RayQuery::kObjects | RayQuery::kWater);
            stream->HitTest(query);
            const Vec3 along = query.end - query.start;
            const float length = along.Length();
            Vec3 expected;
            const bool hit =
                IntersectRayMesh(query.start, along * (1.0f / length), length + 2.0f, points, indices, &expected);
            ASSERT_EQ(query.HasHit(), hit) << probe.x << ", " << probe.y;
            if (!hit)
                continue;
            ++hits;
            EXPECT_EQ(query.hitPoint, expected) << probe.x << ", " << probe.y;
        }
        EXPECT_GT(hits, 100);
    }
}

TEST_F(StreamTest, RipplesStartOnTheWaterAndEndWithIt)
{
    Pond* pond = AddPond(Rectangle(600, 300, 300, 200), 24.0f);
    Stream* stream = AddStream(Vec3List{Vec3(300, 0, 400), Vec3(560, 0, 400)}, 48.0f);
    Settle();
    Control* owner = pond;
    WaterRippleEmitter* onPond = AddWaterRipple(Vec3(750, 0, 400), 2.0f, 4.0f, pond, owner);
    ASSERT_NE(onPond, nullptr);
    EXPECT_EQ(onPond->Cell, pond->WaterCellAt(Vec3(750, 0, 400)));
    EXPECT_FLOAT_EQ(onPond->Interval, 0.25f);
    EXPECT_EQ(onPond->surface, pond->GetWater());
    EXPECT_EQ(AddWaterRipple(Vec3(100, 0, 100), 2.0f, 4.0f, pond, owner), nullptr) << "off the water";
    WaterRippleEmitter* onStream = AddWaterRipple(Vec3(400, 0, 400), 1.0f, 2.0f, stream, owner);
    ASSERT_NE(onStream, nullptr);
    EXPECT_EQ(onStream->surface, stream->GetWater());
    // The pond's water replaced: its emitter stops rather than drop into freed water.
    EXPECT_TRUE(onPond->Simulate());
    pond->OnShapeChanged();
    EXPECT_FALSE(onPond->Simulate());
}

TEST_F(StreamTest, AStreamsLastRowLinksIntoThePondAndRipplesPassAcross)
{
    WalkingHost walking;
    ScopedInstall<RenderHost> walkingInstall;
    walkingInstall.Install(&walking);
    Pond* pond = AddPond(Rectangle(600, 300, 300, 200), 24.0f);
    Settle();
    Stream* stream = AddStream(Vec3List{Vec3(300, 0, 400), Vec3(680, 0, 400)}, 48.0f);
    Settle();
    StartWalkthrough({pond, stream});
    ASSERT_NE(stream->GetWater(), nullptr);
    ASSERT_NE(pond->GetWater(), nullptr);
    const std::vector<WaterEdge>& edges = stream->GetWater()->GetEdges();
    ASSERT_FALSE(edges.empty());
    for (const WaterEdge& edge : edges)
        EXPECT_EQ(edge.other, pond->GetWater());
    EXPECT_EQ(pond->GetWater()->GetLinkedFrom(), std::vector<WaterSurface*>{stream->GetWater()});

    // A drop near the stream's end reaches the pond's cells within a few steps.
    WaterSurface& water = *stream->GetWater();
    const int cols = water.GetCols(), rows = water.GetRows();
    water.AddDrop((rows - 3) * cols + cols / 2, 5.0f);
    const float before = Energy(*pond->GetWater());
    EXPECT_EQ(before, 0.0f);
    for (int step = 0; step < 6; ++step) {
        NextFrame(0.05f);
        water.Step();
        pond->GetWater()->Step();
    }
    EXPECT_GT(Energy(*pond->GetWater()), 0.0f);

    // Rebuilding the pond, deleting it and ending the walkthrough leave no link to freed water.
    pond->BeginLiveview();
    EXPECT_TRUE(stream->GetWater()->GetEdges().empty());
    stream->PrepareLiveview();
    EXPECT_FALSE(stream->GetWater()->GetEdges().empty());
    for (int step = 0; step < 3; ++step) {
        NextFrame(0.05f);
        water.Step();
    }
    scene->DeleteObject(pond, true);
    app.ClearUndo();
    app.RunPendingDeletions();
    Settle();
    EXPECT_TRUE(stream->GetWater()->GetEdges().empty());
    NextFrame(0.05f);
    stream->GetWater()->Step();
    stream->EndLiveview();
    scene->SetLiveviewRunning(false);
    EXPECT_TRUE(stream->GetWater()->GetEdges().empty());
}

TEST_F(StreamTest, DeletingALinkedPondAndUndoingKeepsTheWaterSound)
{
    WalkingHost walking;
    ScopedInstall<RenderHost> walkingInstall;
    walkingInstall.Install(&walking);
    Pond* pond = AddPond(Rectangle(600, 300, 300, 200), 24.0f);
    Settle();
    Stream* stream = AddStream(Vec3List{Vec3(300, 0, 400), Vec3(680, 0, 400)}, 48.0f);
    Settle();
    StartWalkthrough({pond, stream});
    ASSERT_FALSE(stream->GetWater()->GetEdges().empty());
    scene->Select({pond});
    scene->DeleteSelection();
    app.RunPendingDeletions();
    Settle();
    for (int step = 0; step < 3; ++step) {
        NextFrame(0.05f);
        stream->GetWater()->Step();
    }
    app.Undo();
    Settle();
    // The stream's own rebuild (the terrain changed back) replaced its water; whatever links remain lead to live
    // water.
    for (const WaterEdge& edge : stream->GetWater()->GetEdges())
        EXPECT_EQ(edge.other, pond->GetWater());
    for (int step = 0; step < 3; ++step) {
        NextFrame(0.05f);
        stream->GetWater()->Step();
        if (pond->GetWater())
            pond->GetWater()->Step();
    }
    stream->EndLiveview();
    pond->EndLiveview();
    scene->SetLiveviewRunning(false);
}
