// The path grader: the strip set to its heights, ramps, the blend beside the strip, the cached target heights,
// picks and the add tool's defaults with the height twice.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/properties/DefaultPropSet.h"
#include "app/document/properties/PropList.h"
#include "core/geometry/RayQuery.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "objects/terrain/grading/PathGrader.h"
#include "tests/objects/terrain/grading/GradingFixture.h"

namespace {

class PathGraderTest : public GradingFixture
{
protected:
    // A grader along z at x = 1200 from z0 to z1, width 120, the heights at its two ends.
    PathGrader* Strip(float z0, float z1, float h0, float h1, float width = 120)
    {
        PathGrader* grader = Make<PathGrader>(ClassIds::PathGrader);
        grader->Init(Vec3List{{1200, 0, z0}, {1200, 0, z1}}, {0, 0}, {width, width}, {h0, h1});
        return Place(grader);
    }
};

} // namespace

TEST_F(PathGraderTest, TheStripsCoreIsSetExactlyAndTheRectanglesRingIsUntouched)
{
    PathGrader* grader = Strip(600, 1800, 10, 10);
    GridRect rect;
    ASSERT_TRUE(Ground().WorldBoxToCellRect(grader->GetBounds(), rect));
    // The strip spans x 1140 .. 1260, cells 190 .. 210; more than 3 cells inside its edges: 194 .. 206.
    for (int z = 110; z <= 290; z += 10)
        for (int x = 194; x <= 205; ++x)
            EXPECT_EQ(At(x, z), 160) << x << "," << z;
    for (int x = rect.left; x < rect.right; ++x) {
        EXPECT_EQ(At(x, rect.top), 0);
        EXPECT_EQ(At(x, rect.bottom - 1), 0);
    }
    for (int z = rect.top; z < rect.bottom; ++z) {
        EXPECT_EQ(At(rect.left, z), 0);
        EXPECT_EQ(At(rect.right - 1, z), 0);
    }
    // The blend reaches a few cells beside the strip and stops.
    EXPECT_GT(At(189, 200), 0);
    EXPECT_EQ(At(185 - 8, 200), 0);
}

TEST_F(PathGraderTest, AHeightChangeIsALinearRampWithNoUngradedBandThroughAnyHeight)
{
    struct Case
    {
        float h0, h1;
    };
    // The second ramp passes through -0.1 units, whose sample is -1.
    for (const Case& c : {Case{0, 60}, Case{-10, 10}, Case{-0.2f, 0.1f}}) {
        SCOPED_TRACE(testing::Message() << c.h0 << " to " << c.h1);
        scene->NewDocument();
        Settle();
        PathGrader* grader = Strip(600, 1800, c.h0, c.h1);
        // Every cell of the strip's middle has a target, whatever its height.
        GridRect rect;
        ASSERT_TRUE(Ground().WorldBoxToCellRect(grader->GetBounds(), rect));
        ASSERT_EQ(grader->GetTargetWidth(), rect.Width());
        for (int z = 110; z <= 290; ++z)
            for (int x = 194; x <= 205; ++x)
                ASSERT_EQ(grader->GetTargetMask()[static_cast<size_t>((z - rect.top) * rect.Width() + x - rect.left)],
                          0)
                    << x << "," << z;
        // Along the centre line, away from the ends: the height interpolated along the strip (the targets are
        // taken at the cells' centres).
        for (int z = 110; z <= 290; ++z) {
            const float t = ((static_cast<float>(z) + 0.5f) * 6 - 600) / 1200;
            const float expected = (c.h0 + (c.h1 - c.h0) * t) * 16;
            EXPECT_NEAR(At(200, z), expected, 2.0f) << z;
            EXPECT_NEAR(At(196, z), expected, 2.0f) << z;
        }
    }
}

TEST_F(PathGraderTest, AMoveKeepsTheCachedTargetAndARotationRebuildsIt)
{
    PathGrader* grader = Strip(600, 1800, 10, 10);
    const int64_t builds = grader->GetTargetBuilds();
    EXPECT_GE(builds, 1);
    Matrix moved = Matrix::Identity();
    moved._41 = 60;
    grader->SetTransform(moved);
    Settle();
    EXPECT_EQ(grader->GetTargetBuilds(), builds);
    EXPECT_EQ(At(210, 200), 160);
    EXPECT_EQ(At(182, 200), 0);

    Matrix turned = Matrix::Identity();
    turned.RotateY(0.3f);
    turned._41 = 60;
    grader->SetTransform(turned);
    Settle();
    EXPECT_GT(grader->GetTargetBuilds(), builds);
}

TEST_F(PathGraderTest, OnlyScreenPicksInsideTheStripHit)
{
    PathGrader* grader = Strip(600, 1800, 10, 10);
    struct Case
    {
        float x;
        int purpose;
        bool hit;
    };
    for (const Case& c :
         {Case{1200, RayQuery::kPurposeSelection, true}, Case{1250, RayQuery::kPurposeSelection, true},
          Case{1280, RayQuery::kPurposeSelection, false}, Case{1200, RayQuery::kPurposeGround, false}}) {
        SCOPED_TRACE(c.x);
        RayQuery query(Vec3(c.x, 500, 1200), Vec3(c.x, -500, 1200), RayQuery::kEverything, {}, {}, nullptr, c.purpose);
        grader->HitTest(query);
        EXPECT_EQ(query.hitObject == grader, c.hit);
    }
}

TEST_F(PathGraderTest, TheDefaultSetHoldsTheHeightTwiceAndAnotherCountIsRefused)
{
    PathGrader::InitClass();
    PropList& defaults = PathGrader::DefaultProps();
    ASSERT_EQ(defaults.GetCount(), 7);
    std::vector<int> ids;
    for (const Prop& prop : defaults)
        ids.push_back(prop.id);
    // The title (under the id the panel gives it), Options, Height, Edit points, Corner sharpness, Width, Height.
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 7, 4, 5, 6, 7}));
    EXPECT_EQ(defaults[0].value, "Add Path Grader");
    EXPECT_EQ(defaults.GetFloat(6, 0), 120.0f);

    struct Case
    {
        int count;
        bool read;
    };
    for (const Case& c : {Case{7, true}, Case{6, false}, Case{8, false}}) {
        SCOPED_TRACE(c.count);
        std::string text = "Count=" + std::to_string(c.count) + "\n";
        for (int i = 0; i < 7; ++i)
            text += "ID" + std::to_string(ids[static_cast<size_t>(i)]) + "=" + defaults[i].value + "\n";
        MemoryDataStream memory;
        ASSERT_TRUE(memory.SetData(text.data(), static_cast<uint32_t>(text.size())));
        PropertyStream stream(&memory);
        PropList copy = defaults;
        EXPECT_EQ(copy.Load(stream), c.read);
    }

    PathGrader* grader = Strip(600, 1800, 10, 10);
    PropList list;
    grader->GetProps(list);
    ids.clear();
    for (const Prop& prop : list)
        ids.push_back(prop.id);
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(list[4].value, "120.000000");
}

TEST_F(PathGraderTest, UpdatePriorityOfAnotherBandLoadsIntoTheSculptingBand)
{
    PathGrader* grader = Strip(600, 1800, 10, 10);
    std::string text = SaveText();
    const std::string key = "UpdatePriority=" + std::to_string(grader->GetUpdatePriority());
    const size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, key.size(), "UpdatePriority=" + std::to_string(0x07000042u));
    ASSERT_TRUE(OpenText(text));
    const std::vector<Object*> graders = OfClass(ClassIds::PathGrader);
    ASSERT_EQ(graders.size(), 1u);
    EXPECT_EQ(graders[0]->GetUpdatePriority(), 0x03000042u);
    EXPECT_EQ(At(200, 200), 160);
}
