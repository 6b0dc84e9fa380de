// The graders whose work ahead of their turn (area graders' fields, path graders' target heights and the core of
// their masks, slopes' height changes) is done on the terrain's pool in batches: the ground they give is the one of
// each applying in turn with nothing made ahead, to the sample.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/objects/SceneHost.h"
#include "objects/terrain/grading/AreaGrader.h"
#include "objects/terrain/grading/PathGrader.h"
#include "testkit/HostileLandscapes.h"
#include "tests/objects/terrain/grading/GradingFixture.h"

namespace {

class PreparedGradingTest : public GradingFixture
{
protected:
    void TearDown() override
    {
        Terrain::SetPrepareThreads(0);
        GradingFixture::TearDown();
    }

    // The ground as the terrain's modifiers give it applied one after the other in their order on the flat
    // ground, each working out everything at its turn; the terrain's own heights are those of the pass after it.
    std::vector<int16_t> AppliedInTurn()
    {
        Terrain& ground = Ground();
        std::vector<Object*> order;
        SceneHost::Get().GetObjectsInUpdateOrder(order);
        // A grader to the plane reads the terrain's own ground under its outline as the modifiers before it left it.
        std::fill_n(ground.GetHeights(), ground.Heights().size(), int16_t{0});
        for (Object* object : order)
            if (object != &ground && object->ModifiesTerrain() != 0)
                object->ApplyToTerrain(ground, ground.GetHeights());
        return ground.Heights();
    }
};

// Area graders levelling and pulling to the plane, path graders and slopes over the same places of the lot, more of
// them than one batch holds: one thread, a few and a full pool each give the ground of the graders applied in turn.
TEST_F(PreparedGradingTest, GradersPreparedAheadInBatchesGiveTheGroundOfEachAppliedInTurn)
{
    constexpr int kCount = 300;
    std::string areas = HostileLandscapes::ManyOfClass("AreaGrader", kCount);
    // Every other area grader pulls the ground to the plane of its outline as the modifiers before it left it.
    const std::string levelled = "Level=1\n";
    size_t found = 0;
    for (size_t at = areas.find(levelled); at != std::string::npos; at = areas.find(levelled, at + 1))
        if (found++ % 2 == 1)
            areas[at + levelled.size() - 2] = '0';
    ASSERT_EQ(found, static_cast<size_t>(kCount));
    const std::string text = HostileLandscapes::Landscape(areas + HostileLandscapes::ManyOfClass("PathGrader", kCount) +
                                                          HostileLandscapes::ManyOfClass("Slope", 12));
    for (const int32_t threads : {1, 3, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        Terrain::SetPrepareThreads(threads);
        ASSERT_TRUE(OpenText(text));
        ASSERT_GE(OfClass(ClassIds::AreaGrader).size(), static_cast<size_t>(kCount));
        ASSERT_GE(OfClass(ClassIds::PathGrader).size(), static_cast<size_t>(kCount));
        const std::vector<int16_t> opened = Grid();
        EXPECT_FALSE(Flat());
        const std::vector<int16_t> inTurn = AppliedInTurn();
        ASSERT_EQ(opened.size(), inTurn.size());
        size_t differing = 0;
        for (size_t i = 0; i < opened.size(); ++i)
            differing += opened[i] != inTurn[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u);
    }
}

// A grader prepared and then changed within the same bounds works out its fields again for the outline it has when
// it applies: a notch moved inside the outline grades as the ground the terrain makes for it.
TEST_F(PreparedGradingTest, AGraderChangedAfterItsPreparationGradesAsItIsThen)
{
    const auto notched = [](float depth) {
        return Vec3List{{1000, 0, 1000}, {1200, 0, 1000}, {1200, 0, 1200}, {1100, 0, 1200 - depth}, {1000, 0, 1200}};
    };
    const std::vector<float> sharp(5, 1.0f);
    auto* grader = Make<AreaGrader>(ClassIds::AreaGrader);
    grader->Init(notched(20), sharp, 100.0f, 60.0f, 20.0f, true);
    Place(grader);
    const std::vector<int16_t> shallow = Grid();
    const Box bounds = grader->GetBounds();
    grader->PrepareTerrainChange(Ground());
    grader->Init(notched(150), sharp, 100.0f, 60.0f, 20.0f, true);
    ASSERT_EQ(grader->GetBounds().min.x, bounds.min.x);
    ASSERT_EQ(grader->GetBounds().max.z, bounds.max.z);
    const std::vector<int16_t> inTurn = AppliedInTurn();
    Settle();
    EXPECT_FALSE(Grid() == shallow);
    EXPECT_TRUE(Grid() == inTurn);
}

} // namespace
