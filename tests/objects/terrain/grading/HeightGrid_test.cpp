// The height grid in a landscape: a flat grid changes nothing, a raised point makes a smooth bump, the terrain
// follows a dragged point in the same frame, the cache across moves, turns and scaling, the edit bracket, the panel
// texts and the drawing.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/properties/PropBlob.h"
#include "core/geometry/RayQuery.h"
#include "app/document/properties/PropList.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Texture.h"
#include "tests/objects/terrain/grading/SculptingFixture.h"

namespace {

bool NoCells(const GridRect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

class HeightGridTest : public SculptingFixture
{
protected:
    // The centre's cell and the samples of its row.
    static constexpr float kCentre = 1200.0f;
    std::vector<int> RowThroughCentre(int reach)
    {
        std::vector<int> row;
        for (int dx = -reach; dx <= reach; ++dx)
            row.push_back(SampleAt(kCentre + static_cast<float>(dx) * 6.0f, kCentre));
        return row;
    }
};

} // namespace

TEST_F(HeightGridTest, AFlatGridChangesNothingAndOpensNoBracketForPointEdits)
{
    HeightGrid* grid = AddGrid(Vec3(kCentre, 0, kCentre), 600, 600, 5, 5);
    EXPECT_TRUE(grid->IsFlat());
    EXPECT_TRUE(NoCells(Ground().GetDirtyRect()));
    Settle();
    EXPECT_FALSE(grid->HasDeltaGrid());
    EXPECT_EQ(grid->GetDeltaGrid(), nullptr);
    EXPECT_EQ(*std::max_element(Ground().Heights().begin(), Ground().Heights().end()), 0);
    // One common height within 0.01 is still flat; heights that differ never are.
    grid->SetPoint(12, Vec3(0, 0.009f, 0), false);
    EXPECT_FALSE(grid->IsFlat());
    EXPECT_TRUE(grid->Grid().SetCommonHeight(0.009f));
    EXPECT_TRUE(grid->IsFlat());

    grid->BeginEdit(1);
    EXPECT_FALSE(grid->HasTerrainEditBegun());
    EXPECT_FALSE(Ground().IsBeingEdited());
    grid->EndEdit();
    grid->BeginEdit(0);
    EXPECT_TRUE(grid->HasTerrainEditBegun());
    EXPECT_TRUE(Ground().IsBeingEdited());
    grid->EndEdit();
    EXPECT_FALSE(Ground().IsBeingEdited());
    Settle();

    scene->RemoveObject(grid, true);
    EXPECT_TRUE(NoCells(Ground().GetDirtyRect()));
}

TEST_F(HeightGridTest, RaisingTheCentreGivesASmoothBumpFallingToTheBorder)
{
    HeightGrid* grid = AddGrid(Vec3(kCentre, 0, kCentre), 600, 600, 5, 5);
    grid->SetPoint(12, Vec3(0, 100, 0), true);
    EXPECT_FALSE(grid->IsFlat());
    Settle();
    // The highest sample lies within one cell of the point and is at most 100 units.
    const std::vector<int16_t>& heights = Ground().Heights();
    const auto top = std::max_element(heights.begin(), heights.end());
    const int topIndex = static_cast<int>(top - heights.begin());
    EXPECT_GT(*top, 1200);
    EXPECT_LE(*top, 1600);
    EXPECT_LE(std::abs(topIndex % Ground().GetWidth() - 200), 1);
    EXPECT_LE(std::abs(topIndex / Ground().GetWidth() - 200), 1);
    // From the top to the neighbouring control points (150 units, 25 cells away) the row falls without rising
    // again. Beyond them the smooth curves through 0, 0, 100, 0, 0 swing a little below the ground before they
    // meet the border: at most a tenth of the height.
    const std::vector<int> row = RowThroughCentre(50);
    for (int i = 50; i < 75; ++i)
        EXPECT_LE(row[static_cast<size_t>(i + 1)], row[static_cast<size_t>(i)]) << i;
    for (int i = 50; i > 25; --i)
        EXPECT_LE(row[static_cast<size_t>(i - 1)], row[static_cast<size_t>(i)]) << i;
    for (int value : row)
        EXPECT_GE(value, -160);
    EXPECT_EQ(SampleAt(kCentre + 306.0f, kCentre), 0);
    EXPECT_EQ(SampleAt(kCentre, kCentre - 306.0f), 0);
    EXPECT_EQ(SampleAt(kCentre + 299.0f, kCentre + 299.0f), 0);
    // Removing it takes the bump away.
    scene->RemoveObject(grid, true);
    Settle();
    EXPECT_EQ(SampleAt(kCentre, kCentre), 0);
}

TEST_F(HeightGridTest, TheGroundFollowsADraggedPointInTheSameFrame)
{
    HeightGrid* grid = AddGrid(Vec3(kCentre, 0, kCentre), 600, 600, 5, 5);
    grid->SetPoint(12, Vec3(0, 40, 0), true);
    Settle();
    const int before = SampleAt(kCentre, kCentre);
    EXPECT_GT(before, 0);
    grid->BeginEdit(1);
    EXPECT_TRUE(grid->HasTerrainEditBegun());
    for (float h : {60.0f, 80.0f, 20.0f}) {
        const int last = SampleAt(kCentre, kCentre);
        grid->SetPoint(12, Vec3(0, h, 0), true);
        scene->Update();
        EXPECT_NE(SampleAt(kCentre, kCentre), last) << h;
    }
    grid->EndEdit();
    Settle();
    EXPECT_LT(SampleAt(kCentre, kCentre), before);
    EXPECT_FALSE(Ground().IsBeingEdited());
}

TEST_F(HeightGridTest, AMoveKeepsTheCachedGridATurnOrScaleRebuildsIt)
{
    HeightGrid* grid = AddGrid(Vec3(kCentre, 0, kCentre), 600, 600, 5, 5);
    grid->SetPoint(12, Vec3(0, 100, 0), true);
    Settle();
    const int64_t built = grid->GetDeltaGridBuilds();
    EXPECT_EQ(built, 1);
    std::vector<int> before;
    for (int dx = -55; dx <= 55; ++dx)
        before.push_back(SampleAt(kCentre + static_cast<float>(dx) * 6.0f, kCentre + 30.0f));
    // Ten cells along: the same deltas, ten cells along.
    grid->Move(Matrix(), Vec3(kCentre, 0, kCentre), Vec3(60, 0, 0));
    Settle();
    EXPECT_EQ(grid->GetDeltaGridBuilds(), built);
    for (int dx = -55; dx <= 55; ++dx)
        EXPECT_EQ(SampleAt(kCentre + 60.0f + static_cast<float>(dx) * 6.0f, kCentre + 30.0f),
                  before[static_cast<size_t>(dx + 55)])
            << dx;

    grid->Rotate(Matrix(), Vec3(kCentre + 60, 0, kCentre), Vec3(kCentre + 60, 0, kCentre), 0.0f, 0.5f);
    Settle();
    EXPECT_EQ(grid->GetDeltaGridBuilds(), built + 1);
    EXPECT_FLOAT_EQ(grid->GetAngle(), 0.5f);

    struct Case
    {
        float factor, extra, kept;
    };
    const Case cases[] = {{600, 0.5f, 900}, {600, -0.95f, 60}, {5000, 1.0f, 5952}};
    int64_t builds = grid->GetDeltaGridBuilds();
    for (const Case& c : cases) {
        grid->Scale(Matrix(), grid->GetPosition(), grid->GetPosition(), Vec3(c.factor, 1, c.factor),
                    Vec3(c.extra, 0, c.extra));
        EXPECT_FLOAT_EQ(grid->GetWidth(), c.kept);
        EXPECT_FLOAT_EQ(grid->GetLength(), c.kept);
        Settle();
        EXPECT_EQ(grid->GetDeltaGridBuilds(), ++builds);
    }
}

TEST_F(HeightGridTest, PanelTextsChangeTheGridAndAnUndoOfTheLatticeRestoresIt)
{
    HeightGrid* grid = AddGrid(Vec3(kCentre, 0, kCentre), 600, 600, 5, 5);
    grid->SetPropertyText(9, "30", nullptr);
    std::string text;
    grid->GetPropertyText(9, text, nullptr);
    EXPECT_EQ(text, "30.000000");
    Settle();
    EXPECT_GT(SampleAt(kCentre, kCentre), 0);

    PropBlob before;
    grid->GetPropertyText(6, text, &before);
    EXPECT_EQ(text, "5");
    grid->SetPropertyText(6, "9", nullptr);
    EXPECT_EQ(grid->Grid().GetNumU(), 9);
    grid->SetPropertyText(6, "5", &before);
    EXPECT_EQ(grid->Grid().GetNumU(), 5);
    EXPECT_EQ(grid->Grid().GetHeight(12), 30.0f);

    grid->SetPropertyText(4, "720", nullptr);
    grid->GetPropertyText(4, text, nullptr);
    EXPECT_EQ(text, "720.000000");
    PropList list;
    grid->GetProps(list);
    ASSERT_EQ(list.GetCount(), 8);
    EXPECT_EQ(list[0].value, "Edit Height Grid");
    EXPECT_EQ(list[7].id, 9);
    EXPECT_EQ(list[7].value, "30.000000");
    EXPECT_EQ(list[4].value, "5");

    // The class's defaults for the add tool.
    HeightGrid::InitClass();
    const PropList& defaults = HeightGrid::DefaultProps();
    ASSERT_GE(defaults.GetCount(), 6);
    EXPECT_EQ(defaults[0].value, "Add Height Grid");
}

TEST_F(HeightGridTest, DrawingShowsCurvesAndInteriorHandlesAndNothingInTheWalkthrough)
{
    Resources::Get().LoadUITextures();
    Texture* plain = Resources::Get().GetUITexture(Resources::UITexture::CtrlPoint);
    Texture* selected = Resources::Get().GetUITexture(Resources::UITexture::SelCtrlPoint);
    HeightGrid* grid = AddGrid(Vec3(kCentre, 0, kCentre), 600, 600, 5, 5);
    grid->SetPoint(12, Vec3(0, 100, 0), true);
    grid->SetPointSelected(12, true);
    grid->SetPointSelected(0, true);
    Settle();
    ViewMatrix camera;
    camera.LookAt(Vec3(1200, 3000, 1200), Vec3(1200, 0, 1200), Vec3(0, 0, 1));
    Matrix projection;
    Matrix::SetPerspective(projection, 1.2f, 1.0f, 6.0f, 30000.0f);
    // What one frame of the grid draws: the textures of its sprites and the colours of its lines.
    auto frame = [&](std::vector<Texture*>& sprites, std::vector<uint32_t>& lineColors) {
        device->ClearCalls();
        DrawContext context(camera, projection, ScreenRect(0, 0, 512, 512));
        grid->Draw(context);
        context.FlushRenderItems();
        sprites.clear();
        lineColors.clear();
        Texture* current = nullptr;
        for (const DeviceCall& call : device->Calls()) {
            if (call.name == "SetTexture0")
                current = static_cast<Texture*>(const_cast<void*>(call.objects[0]));
            else if (call.name == "DrawFanScreen")
                sprites.push_back(current);
            else if (call.name == "DrawLineStrip" && !call.lineVertices.empty())
                lineColors.push_back(call.lineVertices[0].color);
        }
    };
    std::vector<Texture*> sprites;
    std::vector<uint32_t> lines;
    // Not selected: the outline alone, dark.
    frame(sprites, lines);
    EXPECT_TRUE(sprites.empty());
    ASSERT_FALSE(lines.empty());
    for (uint32_t color : lines)
        EXPECT_EQ(color, 0xFF404040u);
    // Selected in sub-object mode: the ten curves at half alpha, the outline white, the nine interior handles, the
    // selected one with its own picture (the border point's selection was refused).
    grid->SetSelected(true);
    scene->SetSubObjectMode(true);
    frame(sprites, lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), 0x80FFFFFFu), 10);
    EXPECT_GE(std::count(lines.begin(), lines.end(), 0xFFFFFFFFu), 1);
    ASSERT_EQ(sprites.size(), 9u);
    EXPECT_EQ(std::count(sprites.begin(), sprites.end(), selected), 1);
    EXPECT_EQ(std::count(sprites.begin(), sprites.end(), plain), 8);
    // Out of sub-object mode no handles.
    scene->SetSubObjectMode(false);
    frame(sprites, lines);
    EXPECT_TRUE(sprites.empty());

    // The walkthrough draws nothing of it.
    class Walkthrough : public SceneHost
    {
    public:
        bool IsWalkthroughRunning() const override { return true; }
    } walkthrough;
    ScopedInstall<SceneHost> install;
    install.Install(&walkthrough);
    const int queued = RenderList::Get().items.GetCount();
    DrawContext context(camera, projection, ScreenRect(0, 0, 512, 512));
    grid->Draw(context);
    EXPECT_EQ(RenderList::Get().items.GetCount(), queued);
    install.Restore();
    Resources::Get().ReleaseUITextures();
}

TEST_F(HeightGridTest, ARayPicksTheGridWhereTheGroundUnderItLiesInsideTheRectangle)
{
    HeightGrid* grid = AddGrid(Vec3(kCentre, 0, kCentre), 600, 300, 5, 5, 0.5f);
    grid->SetPoint(12, Vec3(0, 100, 0), true);
    Settle();
    struct Case
    {
        float x, z;
        bool hit;
    };
    // The turned rectangle's centre, a point inside along its own x axis, one beyond its length, one far off.
    const Case cases[] = {{kCentre, kCentre, true},
                          {kCentre + 250 * std::cos(0.5f), kCentre - 250 * std::sin(0.5f), true},
                          {kCentre + 200 * std::sin(0.5f), kCentre + 200 * std::cos(0.5f), false},
                          {kCentre + 900, kCentre, false}};
    for (const Case& c : cases) {
        RayQuery query(Vec3(c.x, 1000, c.z), Vec3(c.x, -1000, c.z), RayQuery::kEverything);
        grid->HitTest(query);
        EXPECT_EQ(query.HasHit() && query.hitObject == grid, c.hit) << c.x << "," << c.z;
        if (c.hit)
            EXPECT_NEAR(query.hitPoint.y, Ground().HeightAt(Vec3(c.x, 0, c.z)), 1.0f);
    }
}
