// The slope: the bank and the raised ground beyond it out to the terrain's edge, its limits, its texts, its order
// and its reach fixed when it is made.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/properties/PropList.h"
#include "core/geometry/RayQuery.h"
#include "objects/terrain/grading/AreaGrader.h"
#include "objects/terrain/grading/Slope.h"
#include "testkit/HostileLandscapes.h"
#include "tests/objects/terrain/grading/GradingFixture.h"

namespace {

class SlopeTest : public GradingFixture
{
protected:
    // The line through z = 900 across the lot, rising toward +z by the rise over 240 units.
    Slope* Bank(float rise, float run = 240, float x = 1344, float z = 900)
    {
        Slope* slope = Make<Slope>(ClassIds::Slope);
        slope->Init(Vec3(x, 0, z), Vec3(x, 0, z + run), rise);
        return Place(slope);
    }
};

} // namespace

TEST_F(SlopeTest, ANewSlopeRaisesEverythingBeyondItsBankToTheTerrainsEdge)
{
    Slope* slope = Bank(120);
    ASSERT_EQ(slope->GetShape()->GetNumPoints(), 3);
    EXPECT_NEAR(slope->GetShape()->GetPoint(0).x, 1, 1e-3f);
    EXPECT_NEAR(slope->GetShape()->GetPoint(2).x, 2687, 1e-3f);
    const int w = Ground().GetWidth();
    // The raised ground: from the toe (z = 1140, cell 190) and the smoothing's 8 cells out to 8 cells before the
    // rectangle's ring, at the rise up to the truncation of an interpolated 120.
    for (int z = 200; z <= w - 12; z += 7)
        for (int x = 10; x <= w - 12; x += 7)
            ASSERT_NEAR(At(x, z), 1920, 1) << x << "," << z;
    // The other side of the line is untouched, and so is the rectangle's outer ring.
    for (int x = 0; x < w; x += 5) {
        EXPECT_EQ(At(x, 140), 0);
        EXPECT_EQ(At(x, w - 3), 0);
    }
    for (int z = 150; z < w; z += 5)
        EXPECT_EQ(At(1, z), 0);
    // The ramp over the run: a straight line from 0 to the rise (the grid's cells sampled at their centres).
    for (int z = 160; z <= 180; ++z)
        EXPECT_NEAR(At(224, z), ((z + 0.5f) * 6 - 900) / 240 * 1920, 12) << z;
}

TEST_F(SlopeTest, RiseZeroChangesNothingAndTwoSlopesAdd)
{
    Bank(0);
    EXPECT_TRUE(Flat());
    Bank(120);
    Bank(120);
    EXPECT_NEAR(At(224, 300), 3840, 2);
    EXPECT_EQ(At(224, 100), 0);
}

TEST_F(SlopeTest, ARunBeyondTheFarDistanceIsLimited)
{
    Slope* slope = Bank(120);
    EXPECT_FLOAT_EQ(slope->GetFarDistance(), 2 * 2688.0f);
    slope->SetPropertyText(Slope::kPropRun, "5952", nullptr);
    ASSERT_EQ(slope->GetArrows().size(), 3u);
    for (const auto& [from, to] : slope->GetArrows())
        EXPECT_NEAR((to - from).Length(), std::sqrt(5376.0f * 5376.0f + 120.0f * 120.0f), 0.5f);
}

TEST_F(SlopeTest, TheAngleAndGradeTexts)
{
    struct Case
    {
        float rise, run;
        const char* angle;
        const char* grade;
    };
    for (const Case& c :
         {Case{100, 100, "45\xC2\xB0", "100%"}, Case{120, 240, "27\xC2\xB0", "50%"}, Case{120, 0, "", ""},
          Case{0, 0, "", ""}, Case{Shape::kMixedValue, 100, "", ""}, Case{100, Shape::kMixedValue, "", ""}}) {
        SCOPED_TRACE(testing::Message() << c.rise << " over " << c.run);
        std::string angle, grade;
        Slope::SlopeTexts(c.rise, c.run, angle, grade);
        EXPECT_EQ(angle, c.angle);
        EXPECT_EQ(grade, c.grade);
    }

    Slope* a = Bank(120);
    PropList list;
    a->GetProps(list);
    EXPECT_EQ(list[list.Find(Slope::kPropAngle)].value, "27\xC2\xB0");
    // Several slopes with different rises: empty rise, angle and grade.
    Slope* b = Bank(60);
    PropList merged;
    Object::MergeProps({a, b}, merged);
    for (int id : {Slope::kPropRise, Slope::kPropAngle, Slope::kPropGrade}) {
        ASSERT_GE(merged.Find(id), 0) << id;
        EXPECT_EQ(merged[merged.Find(id)].value, "") << id;
    }
    EXPECT_EQ(merged[merged.Find(Slope::kPropRun)].value, "240.000000");
}

TEST_F(SlopeTest, AFirstClickOutsideTheTerrainAndTwoEqualClicks)
{
    Slope* outside = Bank(120, 240, -500, 900);
    ASSERT_EQ(outside->GetShape()->GetNumPoints(), 3);
    EXPECT_NEAR((outside->GetShape()->GetPoint(2) - outside->GetShape()->GetPoint(0)).Length(), 240, 1e-3f);
    EXPECT_TRUE(Flat());

    Slope* same = Make<Slope>(ClassIds::Slope);
    same->Init(Vec3(1344, 0, 1344), Vec3(1344, 0, 1344), 120);
    Place(same);
    EXPECT_TRUE(Flat());
    std::string angle, grade;
    Slope::SlopeTexts(same->GetShape()->GetChannelValue(0), same->GetShape()->GetChannelValue(1), angle, grade);
    EXPECT_EQ(angle, "");
}

TEST_F(SlopeTest, ItsPriorityIsFixedAndTheSculptingOrderLeavesIt)
{
    Slope* slope = Bank(120);
    slope->SetUpdatePriority(0x03000005u);
    EXPECT_EQ(slope->GetUpdatePriority(), 0x02000000u);
    AreaGrader* grader = Make<AreaGrader>(ClassIds::AreaGrader);
    grader->Init(Vec3List{{900, 0, 900}, {1500, 0, 900}, {1500, 0, 1500}}, {1, 1, 1}, 100, 0, 20, true);
    Place(grader);
    slope->SetSelected(true);
    grader->SetSelected(true);
    scene->SculptToTop();
    scene->BringToTop();
    Settle();
    EXPECT_EQ(slope->GetUpdatePriority(), 0x02000000u);
    EXPECT_EQ(slope->GetRenderPriority(), 0x04000000u);
    // The grader levels the bank under it: it is applied after the slope.
    EXPECT_EQ(Near(1300, 1100), 0);
}

TEST_F(SlopeTest, ALaterTerrainSizeLeavesAnExistingSlopeButOneLoadedAfterwardsTakesIt)
{
    Slope* slope = Bank(120);
    settings->terrainSize = 3000.0f;
    EXPECT_FLOAT_EQ(slope->GetFarDistance(), 5376.0f);
    ASSERT_TRUE(OpenText(SaveText()));
    const std::vector<Object*> slopes = OfClass(ClassIds::Slope);
    ASSERT_EQ(slopes.size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<Slope*>(slopes[0])->GetFarDistance(), 6000.0f);
}

TEST_F(SlopeTest, ASlopeAcrossALargeLotRasterisesMeshesOfMoreThan65535Vertices)
{
    settings->terrainSize = 5952.0f;
    Ground().SetSize(5952.0f, 6.0f);
    Ground().InvalidateCells();
    Settle();
    const int w = Ground().GetWidth();
    Slope* slope = Bank(120, 240, 2976, 900);
    EXPECT_GT(slope->GetLastPlateauVertices(), 65535);
    // Rows of the far half of the line have vertex indices past 65,535: the plateau is whole there too.
    for (int x = 10; x <= w - 12; x += 11)
        ASSERT_NEAR(At(x, w - 40), 1920, 1) << x;
}

TEST_F(SlopeTest, OnlyScreenPicksOnTheBankHit)
{
    Slope* slope = Bank(120);
    struct Case
    {
        float z;
        int purpose;
        bool hit;
    };
    for (const Case& c : {Case{1020, RayQuery::kPurposeSelection, true}, Case{1300, RayQuery::kPurposeSelection, false},
                          Case{850, RayQuery::kPurposeSelection, false}, Case{1020, RayQuery::kPurposeGround, false}}) {
        SCOPED_TRACE(c.z);
        RayQuery query(Vec3(1344, 1000, c.z), Vec3(1344, -1000, c.z), RayQuery::kEverything, {}, {}, nullptr,
                       c.purpose);
        slope->HitTest(query);
        EXPECT_EQ(query.hitObject == slope, c.hit);
    }
}

TEST_F(SlopeTest, ALineOfThousandsOfPointsSamplesItsSpansWithinABudgetAndAnOrdinaryLineKeepsThirtyTwo)
{
    // An ordinary line: 32 samples a span on every outline.
    Slope* ordinary = Bank(120);
    const int three = ordinary->GetShape()->GetNumPoints();
    ASSERT_EQ(three, 3);
    EXPECT_EQ(ordinary->GetBandOutline().points.Size(), 2 * three * Slope::kCurveSteps);
    EXPECT_EQ(ordinary->GetToeLine().points.Size(), (three - 1) * Slope::kCurveSteps);

    // 65,536 points on a circle: two samples a span (its ends), through every point of the line, and the points
    // kept as listed.
    const std::string text = HostileLandscapes::Landscape(HostileLandscapes::OutlineRecord(
        HostileLandscapes::OutlineClass::Slope, HostileLandscapes::OutlineCase::Circle));
    ASSERT_TRUE(OpenText(text));
    Slope* dense = nullptr;
    const SceneObjectList& list = scene->GetObjects();
    for (int i = 0; i < list.GetCount(); ++i)
        if (auto* slope = dynamic_cast<Slope*>(list.GetUpdateObject(i)))
            dense = slope;
    ASSERT_NE(dense, nullptr);
    const int n = dense->GetShape()->GetNumPoints();
    ASSERT_EQ(n, 65536);
    const Vec3List& band = dense->GetBandOutline().points;
    ASSERT_EQ(band.Size(), 2 * n * 2);
    EXPECT_LE(band.Size(), Slope::kCurvePointBudget);
    EXPECT_EQ(dense->GetToeLine().points.Size(), (n - 1) * 2);
    for (int i = 0; i < n; i += 97) {
        ASSERT_EQ(band[2 * i].x, dense->GetShape()->GetPoint(i).x) << i;
        ASSERT_EQ(band[2 * i].z, dense->GetShape()->GetPoint(i).z) << i;
    }
}

// The slopes of an open build their height changes on 2, 3 and 8 threads before the ground applies them: each
// slope's changes and the ground are those of one thread, to the cell, a few opens on each count, for a lot full of
// slopes and for one of just enough to share out.
TEST_F(SlopeTest, SlopesPreparedOnAnyNumberOfThreadsGiveOneThreadsGround)
{
    struct Opened
    {
        std::vector<int16_t> ground;
        std::vector<std::vector<int16_t>> deltas;
        std::vector<int64_t> vertices;
    };
    const auto open = [this](const std::string& text) {
        Opened opened;
        EXPECT_TRUE(OpenText(text));
        opened.ground = Grid();
        for (Object* object : OfClass(ClassIds::Slope)) {
            auto* slope = static_cast<Slope*>(object);
            GridRect rect;
            std::vector<int16_t> deltas;
            if (Ground().WorldBoxToCellRect(slope->GetBounds(), rect))
                if (const HeightRuns* runs = slope->GetDeltaRuns(rect)) {
                    deltas.assign(static_cast<size_t>(runs->Width()) * static_cast<size_t>(runs->Height()), 0);
                    runs->AddTo(deltas.data(), runs->Width(), GridRect(0, 0, runs->Width(), runs->Height()));
                }
            opened.deltas.push_back(deltas);
            opened.vertices.push_back(slope->GetLastRampVertices());
            opened.vertices.push_back(slope->GetLastPlateauVertices());
        }
        return opened;
    };
    const std::string landscapes[] = {
        HostileLandscapes::Landscape(HostileLandscapes::ManyOfClass("Slope", 24)),
        HostileLandscapes::Landscape(HostileLandscapes::ManyOfClass("Slope", 9)),
    };
    for (const std::string& text : landscapes) {
        Terrain::SetPrepareThreads(1);
        const Opened serial = open(text);
        ASSERT_GE(serial.deltas.size(), 9u);
        size_t built = 0;
        for (const std::vector<int16_t>& deltas : serial.deltas)
            built += deltas.empty() ? 0 : 1;
        EXPECT_EQ(built, serial.deltas.size());
        EXPECT_FALSE(Flat());
        for (const int32_t threads : {2, 3, 8})
            for (int round = 0; round < 3; ++round) {
                SCOPED_TRACE(testing::Message() << threads << " threads, open " << round);
                Terrain::SetPrepareThreads(threads);
                const Opened threaded = open(text);
                EXPECT_TRUE(threaded.ground == serial.ground);
                EXPECT_TRUE(threaded.deltas == serial.deltas);
                EXPECT_EQ(threaded.vertices, serial.vertices);
            }
    }
    Terrain::SetPrepareThreads(0);
}
