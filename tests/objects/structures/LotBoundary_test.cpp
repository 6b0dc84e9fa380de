// The property line over a real terrain: its area in the panel (the area unit and acres) and in the material list,
// the ground-plane projection on a slope, the line laid again on ground that changed, its record, and its line
// left out of the walkthrough.

#include <string>

#include <gtest/gtest.h>

#include "app/document/PriceList.h"
#include "app/document/properties/PropList.h"
#include "core/math/ViewMatrix.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "core/text/Units.h"
#include "tests/objects/structures/FencesFixture.h"

namespace {

using LotBoundaryTest = FencesFixture;

std::vector<Vec3> Square(float x, float z, float side)
{
    return {{x, 0, z}, {x + side, 0, z}, {x + side, 0, z + side}, {x, 0, z + side}};
}

// The scene's answers, but with the walkthrough running or not as the test says.
class WalkthroughHost : public SceneHost
{
public:
    bool IsWalkthroughRunning() const override { return running; }
    bool running = false;
};

} // namespace

TEST_F(LotBoundaryTest, AHundredFootSquareShowsItsAreaAndAcres)
{
    LotBoundary* boundary = MakeBoundary(Square(600, 600, 1200));
    EXPECT_FLOAT_EQ(boundary->GetArea(), 1440000.0f);
    PropList list;
    boundary->GetProps(list);
    const std::string area = list.GetString(LotBoundary::kPropArea, "");
    EXPECT_EQ(area, FormatValue(UnitKind::Area, 1440000.0f, 0));
    EXPECT_TRUE(area.find("10000") != std::string::npos || area.find("929") != std::string::npos) << area;
    EXPECT_EQ(list.GetString(LotBoundary::kPropAcres, ""), "0.230");
    // In the material list: the area under "Terrain", in square inches.
    PriceList prices;
    scene->BuildMaterialList(prices);
    const PriceItem* item = prices.FindItem("Terrain", "Lot Boundary");
    ASSERT_NE(item, nullptr);
    EXPECT_FLOAT_EQ(item->quantity, 1440000.0f);
    EXPECT_EQ(item->unitKind, 5);
}

TEST_F(LotBoundaryTest, OnASlopeTheAreaIsTheGroundProjectionAndTheLineFollowsTheGround)
{
    TestModifier* tilt = Shaper(Box(Vec3(0, 0, 0), Vec3(2400, 0, 2400)), TestModifier::Rule::kTilt, 0.0f, 0.2f);
    LotBoundary* boundary = MakeBoundary(Square(600, 600, 600));
    EXPECT_NEAR(boundary->GetArea(), 360000.0f, 1.0f);
    const Vec3List& curve = boundary->GetShape()->GetCurve().points;
    ASSERT_GT(curve.Size(), 0);
    EXPECT_GT(curve[curve.Size() / 2].y, 100.0f) << "the line lies on the tilted ground";
    // The ground raised under it: the line follows at the next update.
    scene->DeleteObject(tilt, true);
    Settle();
    Shaper(Box(Vec3(300, 0, 300), Vec3(1500, 0, 1500)), TestModifier::Rule::kOverwrite, 30.0f);
    Settle();
    for (int i = 0; i < curve.Size(); i += 7)
        EXPECT_NEAR(boundary->GetShape()->GetCurve().points[i].y, 30.0f, 0.5f) << i;
}

TEST_F(LotBoundaryTest, TheRecordKeepsTheColourAndARecordWithoutOneLoadsZero)
{
    MakeBoundary(Square(600, 600, 480), 0xFF112233u);
    const std::string file = Saved();
    const std::string record = Record(file, "LotBoundary");
    const size_t color = record.find("\nColor=" + std::to_string(0xFF112233u) + "\n");
    ASSERT_NE(color, std::string::npos);
    EXPECT_LT(color, record.find("\nClosed=1"));
    ASSERT_TRUE(Open(file));
    auto boundaries = OfClass<LotBoundary>(ClassIds::LotBoundary);
    ASSERT_EQ(boundaries.size(), 1u);
    EXPECT_EQ(boundaries[0]->GetColor(), 0xFF112233u);
    EXPECT_FLOAT_EQ(boundaries[0]->GetArea(), 480.0f * 480.0f);
    // Stored files rely on a missing colour reading 0.
    std::string older = file;
    const size_t at = older.find("Color=" + std::to_string(0xFF112233u) + "\n");
    older.erase(at, older.find('\n', at) + 1 - at);
    ASSERT_TRUE(Open(older));
    boundaries = OfClass<LotBoundary>(ClassIds::LotBoundary);
    ASSERT_EQ(boundaries.size(), 1u);
    EXPECT_EQ(boundaries[0]->GetColor(), 0u);
}

TEST_F(LotBoundaryTest, TheLineIsDrawnInTheEditorAndNotInTheWalkthrough)
{
    LotBoundary* boundary = MakeBoundary(Square(600, 600, 480));
    WalkthroughHost host;
    ScopedInstall<SceneHost> install(&host);
    for (bool running : {false, true}) {
        SCOPED_TRACE(running);
        host.running = running;
        for (bool selected : {false, true}) {
            boundary->SetSelected(selected);
            RenderList::Get().Clear();
            DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 800, 600));
            boundary->Draw(context);
            const int queued = RenderList::Get().items.GetCount();
            RenderList::Get().Clear();
            if (running)
                EXPECT_EQ(queued, 0) << selected;
            else
                EXPECT_GT(queued, 0) << selected;
        }
    }
}
