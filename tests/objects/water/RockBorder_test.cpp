// Rock borders: the layout of the strip's pieces along open and closed outlines, the rock size and the smoother
// strip, the merged meshes, the material list and damaged records.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/objects/water/WaterTestSupport.h"

namespace {

class RockBorderTest : public WaterFixture
{
protected:
    static Vec3List Line(float length) { return Vec3List{Vec3(300, 0, 300), Vec3(300 + length, 0, 300)}; }
};

} // namespace

TEST_F(RockBorderTest, TheStripRepeatsAtItsOwnSpacingAlongAnOpenPath)
{
    // Pieces at 2, 6 and 10 of a 12-wide strip at Size 12: a rock every 4 units from 2 on, none beyond 120.
    RockBorder* border = AddRockBorder(Line(120.0f), 12.0f, false);
    const RockBorder::Layout& laid = border->GetLastLayout();
    EXPECT_EQ(laid.rocks, 30);
    EXPECT_FLOAT_EQ(laid.volume, 30.0f * 1728.0f);
    const Box& box = border->GetModel()->GetBounds();
    EXPECT_NEAR(box.min.x, 300.0f, 1e-3f) << "the first rock is centred at 2";
    EXPECT_NEAR(box.max.x, 420.0f, 1e-3f) << "the last at 118";
    EXPECT_NEAR(box.max.y - box.min.y, 4.0f, 1e-3f);

    // Twice the size: twice the spacing and the rocks, about half as many.
    border->SetPropertyText(RockBorder::kPropSize, "24", nullptr);
    EXPECT_EQ(border->GetLastLayout().rocks, 15);
    EXPECT_FLOAT_EQ(border->GetLastLayout().volume, 15.0f * 24.0f * 24.0f * 24.0f);
    EXPECT_NEAR(border->GetModel()->GetBounds().max.y - border->GetModel()->GetBounds().min.y, 8.0f, 1e-3f);

    // The smoother strip (two pieces at 3 and 9) is laid instead.
    border->SetPropertyText(RockBorder::kPropSize, "12", nullptr);
    border->SetPropertyText(RockBorder::kPropSmooth, "1", nullptr);
    EXPECT_TRUE(border->IsSmooth());
    EXPECT_EQ(border->GetLastLayout().rocks, 20) << "3, 9, 15, ... 117";
    EXPECT_NEAR(border->GetModel()->GetBounds().max.y - border->GetModel()->GetBounds().min.y, 6.0f, 1e-3f);
}

TEST_F(RockBorderTest, AClosedOutlineLaysRocksAlongItsClosingSegmentToo)
{
    // The square's closing segment runs from (420, 300) back to (300, 300).
    RockBorder* border = AddRockBorder(Rectangle(300, 300, 120, 120), 12.0f, true);
    EXPECT_EQ(border->GetLastLayout().rocks, 120) << "four sides of 30 rocks";
    int onClosing = 0;
    for (const Vec3& p : RootPoints(*border->GetModel()))
        onClosing += std::fabs(p.z - 300.0f) <= 2.5f && p.x > 340.0f && p.x < 380.0f;
    EXPECT_GT(onClosing, 0);
    // Opened, the closing segment has none.
    border->SetPropertyText(RockBorder::kPropClosed, "0", nullptr);
    EXPECT_EQ(border->GetLastLayout().rocks, 90);
}

TEST_F(RockBorderTest, MeshesAreMergedOnceTheyPassTheVertexLimit)
{
    RockBorder* border = AddRockBorder(Line(2000.0f), 12.0f, false);
    ModelNode* root = border->GetModel()->GetRootNode();
    ASSERT_NE(root, nullptr);
    const int meshes = root->meshes.GetCount();
    ASSERT_GT(meshes, 2);
    EXPECT_EQ(meshes, border->GetLastLayout().meshes);
    int perRock = 0;
    {
        Model* strip = Resources::GetModel(RockBorder::kRoughStrip);
        std::vector<Mesh*> pieces;
        strip->CollectMeshes(pieces);
        ASSERT_FALSE(pieces.empty());
        perRock = pieces[0]->VertexCount;
    }
    int total = 0;
    for (int m = 0; m < meshes; ++m) {
        const int count = root->meshes[m]->VertexCount;
        total += count;
        if (m + 1 < meshes) {
            EXPECT_GT(count, RockBorder::kMeshVertexLimit);
            EXPECT_LE(count, RockBorder::kMeshVertexLimit + perRock);
        }
    }
    EXPECT_EQ(total, perRock * border->GetLastLayout().rocks);
}

TEST_F(RockBorderTest, TheMaterialListGivesTheLengthAndTheVolume)
{
    AddRockBorder(Line(120.0f), 12.0f, false);
    const auto items = Materials();
    ASSERT_EQ(items.count("Rock Border (rock30) - Length"), 1u);
    ASSERT_EQ(items.count("Rock Border (rock30) - Volume"), 1u);
    const Entry& length = items.at("Rock Border (rock30) - Length");
    EXPECT_EQ(length.category, "Landscaping");
    EXPECT_NEAR(length.quantity, 120.0f, 1e-3f);
    EXPECT_EQ(length.unitKind, 1);
    const Entry& volume = items.at("Rock Border (rock30) - Volume");
    EXPECT_EQ(volume.category, "Landscaping");
    EXPECT_NEAR(volume.quantity, 30.0f * 1728.0f, 1e-2f);
    EXPECT_EQ(volume.unitKind, 6);
}

// A size that does not advance lays no rock and never loops; the stored value stays as it was read.
TEST_F(RockBorderTest, DamagedSizesLayNoRockAndKeepTheirValue)
{
    const struct
    {
        const char* sizeLine; // the record's Size line, or empty for none
        float kept;
    } cases[] = {
        {"", 0.0f},
        {"Size=0.000000\n", 0.0f},
        {"Size=-18.000000\n", -18.0f},
        {"Size=nan\n", std::numeric_limits<float>::quiet_NaN()},
        {"Size=inf\n", std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizeLine);
        const std::string record = std::string("Index=-1\nMagic=0\nRockTex=data\\rock\\rock30.jpg\n") + c.sizeLine +
                                   "Smooth=0\nClosed=0\nNumData=0\nNumPoints=2\nP0=300,0,300\nP1=420,0,300\n";
        auto* border = FromRecord<RockBorder>(ClassIds::RockBorder, record);
        EXPECT_EQ(border->GetLastLayout().rocks, 0);
        EXPECT_EQ(border->GetLastLayout().volume, 0.0f);
        if (std::isnan(c.kept))
            EXPECT_TRUE(std::isnan(border->GetRockSize()));
        else
            EXPECT_EQ(border->GetRockSize(), c.kept);
        app.DeleteObject(border);
    }
    // A size far below the panel's lays a bounded number of rocks.
    RockBorder* tiny = AddRockBorder(Line(120.0f), 1e-3f, false);
    EXPECT_LE(tiny->GetLastLayout().rocks, RockBorder::kMaxRocks);
    EXPECT_GT(tiny->GetLastLayout().rocks, 0);
}

TEST_F(RockBorderTest, TheRecordSavesAndOpensToTheSameRecord)
{
    RockBorder* border = AddRockBorder(Rectangle(300, 300, 120, 60), 24.0f, true, true);
    const std::string first = Record(*border);
    EXPECT_NE(first.find("RockTex=data\\rock\\rock30.jpg\nSize=24.000000\nSmooth=1\n"), std::string::npos) << first;
    auto* again = FromRecord<RockBorder>(ClassIds::RockBorder, first);
    EXPECT_EQ(Record(*again), first);
    EXPECT_EQ(again->GetLastLayout().rocks, border->GetLastLayout().rocks);
    app.DeleteObject(again);
}

// A budget of vertices ends the walk before the rock that would pass it and changes nothing before: the rocks laid
// are the first rocks of the whole layout, and the layout says the budget ended it.
TEST_F(RockBorderTest, ABudgetOfVerticesEndsTheLayoutAfterTheRocksThatFit)
{
    const Vec3List path = Line(2000.0f);
    RockBorder* whole = AddRockBorder(path, 12.0f, false);
    RockBorder* cut = AddRockBorder(path, 12.0f, false);
    const RockBorder::Layout all = RockBorder::LayRocks(*whole->GetModel(), nullptr, path, 12.0f, false, true);
    EXPECT_FALSE(all.budgetSpent);
    EXPECT_EQ(all.vertices, static_cast<int64_t>(RootPoints(*whole->GetModel()).size()));
    ASSERT_EQ(all.rocks, 500);
    for (const int64_t budget : {int64_t{0}, int64_t{7}, int64_t{1000}, all.vertices - 1, all.vertices}) {
        SCOPED_TRACE(budget);
        const RockBorder::Layout laid =
            RockBorder::LayRocks(*cut->GetModel(), nullptr, path, 12.0f, false, true, budget);
        const std::vector<Vec3> points = RootPoints(*cut->GetModel());
        EXPECT_EQ(laid.vertices, static_cast<int64_t>(points.size()));
        EXPECT_LE(laid.vertices, budget);
        EXPECT_EQ(laid.budgetSpent, budget < all.vertices);
        // No rock of the strip has more than 24 vertices: what is left of the budget holds none.
        if (laid.budgetSpent) {
            EXPECT_GT(laid.vertices + 24, budget);
        }
        const std::vector<Vec3> first = RootPoints(*whole->GetModel());
        ASSERT_LE(points.size(), first.size());
        EXPECT_TRUE(std::equal(points.begin(), points.end(), first.begin(),
                               [](const Vec3& a, const Vec3& b) { return (a - b).Length() <= 1e-4f; }));
    }
}
