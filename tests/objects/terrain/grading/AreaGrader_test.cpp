// The area grader: levelling an area and pulling it to the plane of its outline, the band around it, its edits, its
// picks and its panel.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/properties/PropList.h"
#include "core/geometry/HeightGrid.h"
#include "core/geometry/RayQuery.h"
#include "objects/terrain/grading/AreaGrader.h"
#include "tests/objects/terrain/TestModifier.h"
#include "tests/objects/terrain/grading/GradingFixture.h"

namespace {

// Gives the corners at height 0, starting at (x, z) and going first along x, then along z.
// Square(900, 900, 600) therefore spans 900 to 1500 on both axes, with its centre at (1200, 1200),
// where many of the tests below read the ground.
Vec3List Square(float x, float z, float side)
{
    return Vec3List{{x, 0, z}, {x + side, 0, z}, {x + side, 0, z + side}, {x, 0, z + side}};
}

class AreaGraderTest : public GradingFixture
{
protected:
    // Hides the base's function of the same name, so the base's setup must be called here by hand.
    // TestModifier must be registered before Tilt can have the app create one by its class id.
    static void SetUpTestSuite()
    {
        GradingFixture::SetUpTestSuite();
        TestModifier::Register();
    }
    // Init needs one number for each point, hence the vector sized from the points. Place runs the
    // frames the terrain needs, so the caller may read graded samples as soon as this returns.
    AreaGrader* Grader(const Vec3List& points, float amount, float height, float edge, bool level = true)
    {
        AreaGrader* grader = Make<AreaGrader>(ClassIds::AreaGrader);
        grader->Init(points, std::vector<float>(static_cast<size_t>(points.Size()), 1.0f), amount, height, edge, level);
        return Place(grader);
    }
    // All fields are set before Place, because entering the scene reports the bounds to the
    // terrain and the frames that follow already apply the rule.
    TestModifier* Tilt(const Box& box, float x0, float rise)
    {
        auto* tilt = static_cast<TestModifier*>(app.CreateObject(TestModifier::classId));
        // A plane rising along x, applied before the sculpting band.
        tilt->rule = TestModifier::Rule::kTilt;
        // The graders sit in band 0x03000000, so a priority in 0x02000000 puts the slope into the
        // ground before a grader reads it.
        tilt->updatePriority = 0x02000001u;
        tilt->bounds = box;
        tilt->x0 = x0;
        tilt->rise = rise;
        return Place(tilt);
    }
};

} // namespace

TEST_F(AreaGraderTest, AmountAndHeightSetTheAreaDeepInside)
{
    struct Case
    {
        float amount;
        float height;
        int16_t inside;
    };
    // A height unit is 16 sample steps, and the amount is a percentage of the way to the target:
    // 24 * 16 = 384 at 100, half of that (192) at 50, and -10 * 16 = -160 for a height below 0.
    for (const Case& c : {Case{100, 24, 384}, Case{50, 24, 192}, Case{100, -10, -160}, Case{0, 24, 0}}) {
        SCOPED_TRACE(c.amount);
        // Each case starts from an empty landscape, or the previous case's grader would still
        // shape the ground.
        scene->NewDocument();
        Settle();
        Grader(Square(900, 900, 600), c.amount, c.height, 20);
        EXPECT_EQ(Near(1200, 1200), c.inside);
        // This point is 60 units inside two sides of the square, so the full height is not limited
        // to the centre.
        EXPECT_EQ(Near(960, 1440), c.inside);
        // Far outside the band nothing changes.
        EXPECT_EQ(Near(200, 200), 0);
        EXPECT_EQ(Near(2200, 1200), 0);
        if (c.amount == 0) {
            EXPECT_TRUE(Flat());
        }
    }
}

TEST_F(AreaGraderTest, TheBandFallsOffFromThirtyUnitsToTheOuterEdge)
{
    AreaGrader* grader = Grader(Square(900, 900, 600), 100, 24, 0);
    struct Case
    {
        float edge;
        float distance;
        bool graded;
        float weight;
    };
    // The outer edge D is 30 units with an edge value of 0, 255 with 50 and 480 with 100. From 30
    // to D the weight falls as 1 - (distance - 30) / (D - 30 + 1). At distance 255 with D = 480
    // that is 1 - 225/451, about 0.5. The added 1 keeps the divisor from being 0 when D is 30.
    const float k100 = 1.0f / (480.0f - 30.0f + 1.0f);
    for (const Case& c : {Case{0, 0, true, 1}, Case{0, 30, true, 1}, Case{0, 30.01f, false, 0}, Case{100, 30, true, 1},
                          Case{100, 255, true, 1 - 225 * k100}, Case{100, 480, true, 1 - 450 * k100},
                          Case{100, 480.01f, false, 0}, Case{50, 255, true, 1 - 225.0f / 226.0f}}) {
        SCOPED_TRACE(testing::Message() << c.edge << " " << c.distance);
        grader->SetPropertyText(AreaGrader::kPropEdgeSmoothing, std::to_string(c.edge), nullptr);
        float weight = -1;
        EXPECT_EQ(grader->EdgeWeight(c.distance, weight), c.graded);
        if (c.graded) {
            EXPECT_NEAR(weight, c.weight, 1e-5f);
        }
    }
    // Exactly at D the weight is still above 0.
    float atEdge = 0;
    // The last case left the value at 50. The checks at D = 480, here and on the ground below,
    // need 100 again.
    grader->SetPropertyText(AreaGrader::kPropEdgeSmoothing, "100", nullptr);
    ASSERT_TRUE(grader->EdgeWeight(480.0f, atEdge));
    EXPECT_GT(atEdge, 0.0f);
    Settle();

    // On the ground, along a line out of the outline's side: full height inside, falling off over the band, and
    // nothing beyond it and the smoothing's reach.
    std::vector<int16_t> profile;
    // Steps of 6 units are one cell, so this reads neighbouring samples from 60 units inside the
    // side at x = 1500 to 600 units outside it.
    for (float x = 1440; x <= 2100; x += 6)
        profile.push_back(Near(x, 1200));
    EXPECT_EQ(profile.front(), 384);
    for (size_t i = 1; i < profile.size(); ++i)
        EXPECT_LE(profile[i], profile[i - 1]) << i;
    // The weight 240 units out is 1 - 210/451, about 0.53, which gives roughly 205 of the 384
    // steps. The bound of 100 leaves room for smoothing.
    EXPECT_GT(Near(1500 + 240, 1200), 100);
    EXPECT_EQ(Near(1500 + 480 + 30, 1200), 0);

    // With no smoothing of the edge the change ends within 30 units and the smoothing's 4 cells.
    grader->SetPropertyText(AreaGrader::kPropEdgeSmoothing, "0", nullptr);
    Settle();
    EXPECT_EQ(Near(1500 + 30 + 4 * 6 + 6, 1200), 0);
    // Full weight reaches 30 units past the side and four smoothing passes draw on samples at most
    // 24 units away, so the sample on the outline itself keeps its full height.
    EXPECT_EQ(Near(1500, 1200), 384);
}

TEST_F(AreaGraderTest, PlaneModeFollowsTheTiltedGroundAndASteepOutlineChangesNothing)
{
    Tilt(Box(Vec3(300, 0, 300), Vec3(2400, 0, 2400)), 300, 0.25f);
    // Taken after the slope is in place and before the grader, so the comparisons below measure
    // the grader alone.
    const std::vector<int16_t> before = Grid();
    AreaGrader* grader = Grader(Square(900, 900, 600), 100, 0, 20, false);
    // Steps of 48 units are 8 cells, so each point falls exactly on a sample, and all of them stay
    // at least 60 units inside the outline.
    for (float x = 960; x <= 1440; x += 48)
        for (float z = 960; z <= 1440; z += 48)
            EXPECT_LE(
                std::abs(Near(x, z) -
                         before[static_cast<size_t>(std::lround(z / 6) * Ground().GetWidth() + std::lround(x / 6))]),
                1)
                << x << "," << z;
    // Raised by 10 along the plane's normal.
    grader->SetPropertyText(AreaGrader::kPropHeight, "10", nullptr);
    Settle();
    // Moving a sloped plane 10 units along its normal lifts it by more than 10 vertically: 10 /
    // cos(atan(0.25)) is about 10.31 units, or 165 sample steps.
    const float raised = 10.0f / std::cos(std::atan(0.25f));
    EXPECT_NEAR(Near(1200, 1200) - before[static_cast<size_t>(200 * 448 + 200)], raised * 16, 2);

    // Ground steeper than |n.y| = 0.2 (rising 5.5 a unit): the plane grader changes nothing.
    scene->NewDocument();
    Settle();
    // A rise of 5.5 gives |n.y| = 1 / sqrt(1 + 5.5 * 5.5), about 0.18, just under the limit. The
    // slope tops out near 1100 units, or 17600 steps, so saturation does not flatten it under the
    // outline.
    Tilt(Box(Vec3(1000, 0, 900), Vec3(1200, 0, 1400)), 1000, 5.5f);
    const std::vector<int16_t> steep = Grid();
    Grader(Square(1050, 1100, 100), 100, 0, 0, false);
    EXPECT_EQ(Grid(), steep);
}

TEST_F(AreaGraderTest, SmoothingRunsOncePassWhileTheTerrainIsEditedAndFourOtherwise)
{
    // The grader is applied by hand to zeroed buffers of the test's own, so the two results differ
    // only by the number of smoothing passes.
    AreaGrader* grader = Grader(Square(900, 900, 600), 100, 24, 0);
    Terrain& terrain = Ground();
    GridRect rect;
    ASSERT_TRUE(terrain.WorldBoxToCellRect(grader->GetBounds(), rect));
    std::vector<int16_t> four(terrain.Heights().size(), 0);
    grader->ApplyToTerrain(terrain, four.data());
    terrain.BeginEdit(2);
    std::vector<int16_t> one(terrain.Heights().size(), 0);
    grader->ApplyToTerrain(terrain, one.data());
    terrain.EndEdit();
    // Shows that the edit changed the result at all; without it the comparison below could hold
    // for the wrong reason.
    EXPECT_NE(one, four);
    // One pass during the edit and three more over the grader's own cell rectangle must match the
    // four passes exactly, sample for sample.
    SmoothHeightGridRect(one.data(), terrain.GetWidth(), rect, 3);
    EXPECT_EQ(one, four);
}

TEST_F(AreaGraderTest, EditsReachTheTerrainOnlyWhenTheyEnd)
{
    AreaGrader* grader = Grader(Square(900, 900, 600), 100, 24, 20);
    ASSERT_EQ(Near(1200, 1200), 384);
    struct Case
    {
        const char* what;
        bool terrainEdit;
    };
    // An open edit on either side, the grader or the terrain, has to hold the changes back.
    for (const Case& c : {Case{"the grader", false}, Case{"the terrain", true}}) {
        SCOPED_TRACE(c.what);
        if (c.terrainEdit)
            Ground().BeginEdit(2);
        else
            grader->BeginEdit(1);
        const std::vector<int16_t> before = Grid();
        grader->SetPropertyText(AreaGrader::kPropHeight, "40", nullptr);
        Matrix moved = grader->GetTransform();
        // _41 is the translation along x, so the square moves to 960 to 1560.
        moved._41 += 60;
        grader->SetTransform(moved);
        // Checked before any frame runs: the changes must not even mark ground as dirty. The
        // comparison after Settle then shows that no frame picked them up either.
        EXPECT_EQ(Ground().GetDirtyRect(), GridRect());
        Settle();
        EXPECT_EQ(Grid(), before);
        if (c.terrainEdit)
            Ground().EndEdit();
        else
            grader->EndEdit();
        Settle();
        // 40 units are 640 steps, read at the square's centre after its move by 60.
        EXPECT_EQ(Near(1260, 1200), 640);
        // Back for the next case.
        grader->SetPropertyText(AreaGrader::kPropHeight, "24", nullptr);
        // With no edit open these changes take effect at once, so the next Settle brings back the
        // 384 the next case starts from.
        grader->SetTransform(Matrix::Identity());
        Settle();
        EXPECT_EQ(Near(1200, 1200), 384);
    }
}

TEST_F(AreaGraderTest, OnlyScreenPicksOnTheGroundInsideTheOutlineHit)
{
    AreaGrader* grader = Grader(Square(900, 900, 600), 100, 24, 20);
    struct Case
    {
        float x, z;
        int purpose;
        bool hit;
    };
    // (1490, 1490) is just inside the corner. (1560, 1200) is 60 units outside, on ground the band
    // still raises (D = 120 for an edge of 20), and must miss: the outline decides, not the graded
    // area. The other two purposes miss even at the centre.
    for (const Case& c :
         {Case{1200, 1200, RayQuery::kPurposeSelection, true}, Case{1490, 1490, RayQuery::kPurposeSelection, true},
          Case{1560, 1200, RayQuery::kPurposeSelection, false}, Case{1200, 1200, RayQuery::kPurposeGround, false},
          Case{1200, 1200, RayQuery::kPurposeGeneral, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z << " " << c.purpose);
        // The ray is slanted: it passes height 0 at c.z and height 24 at 4.8 units less, which
        // keeps the second case inside the outline.
        RayQuery query(Vec3(c.x, 500, c.z - 100), Vec3(c.x, -500, c.z + 100), RayQuery::kEverything, {}, {}, nullptr,
                       c.purpose);
        grader->HitTest(query);
        EXPECT_EQ(query.hitObject == grader, c.hit);
        if (c.hit) {
            // The hit lies on the raised ground, not on the outline's own points at height 0.
            EXPECT_NEAR(query.hitPoint.y, 24, 0.5f);
        }
    }
}

TEST_F(AreaGraderTest, ThePanelAndTheAddToolsDefaults)
{
    AreaGrader* grader = Grader(Square(900, 900, 600), 60, 12, 30, false);
    PropList list;
    grader->GetProps(list);
    std::vector<int> ids;
    for (int i = 0; i < list.GetCount(); ++i)
        ids.push_back(list[i].id);
    // The order is that of the panel's rows, which is why 5 comes before 4.
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 5, 4, 6, 7, 8, 9}));
    EXPECT_EQ(list[0].value, "Edit Area Grader");
    std::string text;
    grader->GetPropertyText(AreaGrader::kPropLevel, text, nullptr);
    EXPECT_EQ(text, "0");
    grader->GetPropertyText(AreaGrader::kPropAmount, text, nullptr);
    EXPECT_EQ(text, "60.000000");

    AreaGrader::InitClass();
    PropList& defaults = AreaGrader::DefaultProps();
    // Stops the test if the count is wrong, since the lines below index into the list.
    ASSERT_EQ(defaults.GetCount(), 8);
    EXPECT_EQ(defaults[0].value, "Add Area Grader");
    EXPECT_EQ(defaults[2].id, 5);
    EXPECT_EQ(defaults[3].value, "100.000000");
    EXPECT_EQ(defaults[5].value, "20.000000");
}

TEST_F(AreaGraderTest, UpdatePriorityOfAnotherBandLoadsIntoTheSculptingBand)
{
    AreaGrader* grader = Grader(Square(900, 900, 600), 100, 24, 20);
    // The top byte of the priority names the band; the rest orders objects within it.
    EXPECT_EQ(grader->GetUpdatePriority() & Object::kBandMask, 0x03000000u);
    std::string text = SaveText();
    const std::string key = "UpdatePriority=" + std::to_string(grader->GetUpdatePriority());
    const size_t at = text.find(key);
    // Without the key, replace would throw for a position past the end of the text.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, key.size(), "UpdatePriority=" + std::to_string(0x0E000123u));
    ASSERT_TRUE(OpenText(text));
    // The object is looked up again because opening the text builds the scene from the file; the
    // earlier pointer must not be used after that.
    const std::vector<Object*> graders = OfClass(ClassIds::AreaGrader);
    ASSERT_EQ(graders.size(), 1u);
    // 0x0E000123 loads as 0x03000123: the band is forced to the sculpting one, while the order
    // within it, 0x123, is kept.
    EXPECT_EQ(graders[0]->GetUpdatePriority(), 0x03000123u);
    EXPECT_EQ(Near(1200, 1200), 384);
}
