// The terrain's modifier pipeline in a scene: the landscape's own terrain, rebuilding dirty cells from the
// ground-shaping objects in their sculpting order, the edit bracket, the walkthrough's wait, the sculpting-order
// commands with their undo, pasting, and the landscape file (no heights, one terrain).

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/SceneHost.h"
#include "core/io/PropertyStream.h"
#include "objects/terrain/RenderTerrainLMap.h"
#include "objects/terrain/Terrain.h"
#include "platform/settings/MemorySettingsStore.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/app/document/SceneTestSupport.h"
#include "tests/objects/terrain/LandscapeFixture.h"
#include "tests/objects/terrain/LandscapeText.h"
#include "tests/objects/terrain/TestModifier.h"
#include "tests/app/document/TestPlaced.h"

namespace {

// Checks that the terrain's partial rebuilds in a running scene end in the same grid as applying
// everything anew. A test places TestModifier boxes in the landscape, changes them through the
// scene, lets updates run, and compares the terrain's samples with FromScratch or with single
// values from SampleAt. Changes reach the grid during an update and not when they are made, so a
// test must call Update or Settle before it reads heights. The top byte of a priority is the
// modifier's band, and within the scene a higher priority is applied later.
class TerrainPipelineTest : public LandscapeFixture
{
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the base's, so the base's set-up has to be called by name.
        // Registering the class lets the tests create modifiers by class id and lets landscape
        // files name them.
        LandscapeFixture::SetUpTestSuite();
        TestModifier::Register();
    }
    TestModifier* Modifier(const Box& box, int16_t value, uint32_t priority, bool overwrite = false)
    {
        auto* object = static_cast<TestModifier*>(app.CreateObject(TestModifier::classId));
        // The fields are filled in before AddObject, so the scene first meets the modifier with
        // its box, rule and priority in place.
        object->bounds = box;
        object->value = value;
        object->rule = overwrite ? TestModifier::Rule::kOverwrite : TestModifier::Rule::kAdd;
        object->updatePriority = priority;
        scene->AddObject(object, true);
        return object;
    }
    static Box Square(float x, float z, float side) { return Box(Vec3(x, 0, z), Vec3(x + side, 0, z + side)); }
    // The grid built from scratch: a flat base and every modifier applied in the scene's update order.
    std::vector<int16_t> FromScratch()
    {
        // This uses the modifiers' own ApplyToTerrain, so a difference from the terrain's grid
        // points to dirty cells or order, not to a modifier's arithmetic. Tests that check a
        // modifier's applied count read it before calling this.
        std::vector<int16_t> grid(Ground().Heights().size(), 0);
        for (int i = 0; i < scene->GetObjects().GetCount(); ++i)
            if (Object* object = scene->GetObjects().GetUpdateObject(i); object->ModifiesTerrain())
                object->ApplyToTerrain(Ground(), grid.data());
        return grid;
    }
    int16_t SampleAt(float x, float z)
    {
        Terrain& terrain = Ground();
        // Cuts down to the cell's low corner, unlike the rounding of HeightAt: 400 / 6 = 66.7
        // reads sample 66. The result is the raw value, where 16 is one unit, and the point must
        // lie on the grid because the index is not checked.
        const int gx = static_cast<int>(x / terrain.GetCellSize());
        const int gz = static_cast<int>(z / terrain.GetCellSize());
        return terrain.Heights()[static_cast<size_t>(gz * terrain.GetWidth() + gx)];
    }

    MemoryClipboard clipboard;
};

} // namespace

TEST_F(TerrainPipelineTest, ANewLandscapeHasOneSizedTerrainAndOneLightmapPass)
{
    ASSERT_NE(scene->GetTerrain(), nullptr);
    EXPECT_EQ(OfClass(ClassIds::Terrain).size(), 1u);
    EXPECT_EQ(OfClass(ClassIds::RenderTerrainLMap).size(), 1u);
    EXPECT_EQ(Ground().GetWidth(), 448);
    const Object* pass = OfClass(ClassIds::RenderTerrainLMap)[0];
    EXPECT_EQ(pass->GetFlags(), Object::kFlagOnePerScene);
    EXPECT_EQ(pass->GetRenderPriority(), 0x05000000u);

    // A landscape saved with other settings opens with a grid of their size, still one of each.
    settings->terrainSize = 2800.0f;
    const std::vector<uint8_t> file = scene->SaveToMemory();
    ASSERT_TRUE(scene->OpenFromMemory(file.data(), file.size(), "large.qdt"));
    Settle();
    // 2800 / 6 = 466.7 samples is nearest to 15 tiles of 32, hence 480.
    EXPECT_EQ(Ground().GetWidth(), 480);
    EXPECT_EQ(OfClass(ClassIds::Terrain).size(), 1u);
    EXPECT_EQ(OfClass(ClassIds::RenderTerrainLMap).size(), 1u);
}

TEST_F(TerrainPipelineTest, AfterRandomChangesTheGridEqualsAFromScratchRebuild)
{
    std::mt19937 random(11);
    // Squares may begin 100 units before the grid, and with sides up to 700 may end far past its
    // other edge at 2688, so clamping is exercised too.
    std::uniform_real_distribution<float> place(-100.0f, 2600.0f);
    std::uniform_real_distribution<float> side(10.0f, 700.0f);
    std::uniform_int_distribution<int> value(-400, 400);
    // There are 64 priorities for 24 modifiers, so ties can occur; FromScratch takes the scene's
    // own order for them. Since a third of the modifiers overwrite, a wrong order shows in the
    // heights.
    std::uniform_int_distribution<uint32_t> priority(0x03000001u, 0x03000040u);
    std::vector<TestModifier*> modifiers;
    for (int i = 0; i < 24; ++i)
        modifiers.push_back(Modifier(Square(place(random), place(random), side(random)),
                                     static_cast<int16_t>(value(random)), priority(random), i % 3 == 0));
    Settle();
    EXPECT_EQ(Ground().Heights(), FromScratch());
    for (int step = 0; step < 60; ++step) {
        TestModifier* moved = modifiers[static_cast<size_t>(random() % modifiers.size())];
        moved->MoveTo(Square(place(random), place(random), side(random)));
        // Nine of the 60 steps delete a modifier, leaving 15 of the 24, so the random index above
        // has something to choose from. The pointer leaves the list together with its object,
        // which may be the one just moved.
        if (step % 7 == 0) {
            scene->DeleteObject(modifiers.back(), true);
            modifiers.pop_back();
        }
        scene->Update();
        // Stops at the first difference, because later steps build on the same grid and would only
        // repeat it.
        ASSERT_EQ(Ground().Heights(), FromScratch()) << "step " << step;
    }
}

TEST_F(TerrainPipelineTest, AChainOfOverlappingModifiersIsReappliedWhole)
{
    // The squares span 300 to 500, 450 to 650 and 600 to 800 on both axes, so A and C share no
    // ground and are linked only through B.
    TestModifier* a = Modifier(Square(300, 300, 200), 16, 0x03000001u);
    TestModifier* b = Modifier(Square(450, 450, 200), 32, 0x03000002u);
    TestModifier* c = Modifier(Square(600, 600, 200), 64, 0x03000003u);
    Settle();
    a->applied = b->applied = c->applied = 0;
    // Only a corner of A is dirty: B touches A, C touches only B.
    GridRect corner(52, 52, 54, 54);
    // Cells 52 to 54 are 312 to 324 units, inside A alone.
    Ground().InvalidateCells(&corner);
    scene->Update();
    // Exactly one application each: an adding modifier left out would leave cleared cells without
    // its value, and one applied twice would count double.
    EXPECT_EQ(a->applied, 1);
    EXPECT_EQ(b->applied, 1);
    EXPECT_EQ(c->applied, 1);
    GridRect all;
    ASSERT_TRUE(Ground().WorldBoxToCellRect(Square(300, 300, 500), all));
    // The rebuilt rectangle must span the whole chain from 300 to 800, though only a few cells
    // were marked.
    const GridRect last = Ground().GetLastUpdatedRect();
    EXPECT_LE(last.left, all.left);
    EXPECT_GE(last.right, all.right);
    EXPECT_EQ(Ground().Heights(), FromScratch());
    // 480 lies in both A and B, 620 in both B and C, so the adding modifiers sum there.
    EXPECT_EQ(SampleAt(480, 480), 16 + 32);
    EXPECT_EQ(SampleAt(620, 620), 32 + 64);
}

TEST_F(TerrainPipelineTest, InsideTheEditBracketCellsRebuildWithoutTheChangedFlagUntilItCloses)
{
    TestModifier* m = Modifier(Square(300, 300, 200), 16, 0x03000001u);
    Settle();
    Terrain& terrain = Ground();
    terrain.BeginEdit(1);
    for (int frame = 0; frame < 3; ++frame) {
        m->MoveTo(Square(300.0f + 50.0f * static_cast<float>(frame + 1), 300, 200));
        // Cleared after the move, so the count covers only what the update does.
        m->applied = 0;
        scene->Update();
        EXPECT_EQ(m->applied, 1);
        // Within the bracket the heights are already right in each frame, but modifiers are not
        // yet told that the terrain changed.
        EXPECT_FALSE(m->sawTerrainChanged);
        EXPECT_EQ(terrain.Heights(), FromScratch());
    }
    terrain.EndEdit();
    m->applied = 0;
    // Nothing has moved since the last frame; closing the bracket alone must bring one more pass,
    // with the flag set and over the whole grid.
    scene->Update();
    EXPECT_EQ(m->applied, 1);
    EXPECT_TRUE(m->sawTerrainChanged);
    EXPECT_EQ(terrain.GetLastUpdatedRect(), terrain.GetGridRect());
    // The flag holds for that pass only and is down again when Update returns.
    EXPECT_FALSE(scene->terrainChanged);
}

TEST_F(TerrainPipelineTest, AChangeMadeInTheWalkthroughAppliesAfterIt)
{
    TestModifier* m = Modifier(Square(300, 300, 200), 16, 0x03000001u);
    Settle();
    scene->SetLiveviewRunning(true);
    m->MoveTo(Square(900, 900, 200));
    scene->Update();
    // The new place is still flat and the old one still raised: the change waits as a whole, not
    // half applied.
    EXPECT_EQ(SampleAt(1000, 1000), 0);
    EXPECT_EQ(SampleAt(400, 400), 16);
    scene->SetLiveviewRunning(false);
    // No second move is made, so the cells marked during the walkthrough must have stayed marked
    // until now.
    scene->Update();
    EXPECT_EQ(SampleAt(1000, 1000), 16);
    EXPECT_EQ(SampleAt(400, 400), 0);
}

TEST_F(TerrainPipelineTest, SendToBottomReordersOverwritingModifiersAndUndoRestores)
{
    Modifier(Square(300, 300, 200), 100, 0x03000001u, true);
    TestModifier* later = Modifier(Square(300, 300, 200), 200, 0x03000002u, true);
    // A slope's band stays below the sculpting band whatever the commands do.
    TestModifier* slope = Modifier(Square(1000, 1000, 100), 5, 0x02000000u);
    Settle();
    // Both squares cover the same ground and overwrite it, so the sample tells which was applied
    // last.
    EXPECT_EQ(SampleAt(400, 400), 200);
    scene->Select({later});
    // The command acts on the selection. The 200 square is now applied first, and the 100 square
    // overwrites it.
    scene->SculptToBottom();
    Settle();
    EXPECT_EQ(SampleAt(400, 400), 100);
    EXPECT_EQ(Ground().Heights(), FromScratch());
    EXPECT_EQ(slope->updatePriority, 0x02000000u);
    app.Undo();
    Settle();
    EXPECT_EQ(SampleAt(400, 400), 200);
    app.Redo();
    Settle();
    EXPECT_EQ(SampleAt(400, 400), 100);
    EXPECT_EQ(slope->updatePriority, 0x02000000u);
}

TEST_F(TerrainPipelineTest, APastedModifierLandsOnTopOfItsBand)
{
    // This square lies under the 200 one, so where they overlap a later reading of 100 can only
    // come from its copy.
    TestModifier* low = Modifier(Square(300, 300, 200), 100, 0x03000001u, true);
    Modifier(Square(300, 300, 200), 200, 0x03000005u, true);
    Settle();
    scene->Select({low});
    ASSERT_TRUE(scene->Copy());
    scene->Paste();
    Settle();
    // Paste leaves just the new object selected, which is how the test finds it.
    std::vector<Object*> selection;
    scene->GetSelection(selection, false);
    ASSERT_EQ(selection.size(), 1u);
    auto* pasted = static_cast<TestModifier*>(selection[0]);
    for (Object* other : OfClass(TestModifier::classId))
        if (other != pasted)
            EXPECT_GT(pasted->updatePriority, other->GetUpdatePriority());
    // The copy rises above priority 0x03000005 but keeps the top byte of its band.
    EXPECT_EQ(pasted->updatePriority & 0xFF000000u, 0x03000000u);
    // The pasted copy lies one grid step away and on top where they overlap.
    EXPECT_EQ(SampleAt(470, 470), 100);
    EXPECT_EQ(Ground().Heights(), FromScratch());
}

TEST_F(TerrainPipelineTest, SaveOpenSaveGivesEqualFilesWithTheTextureAndNoHeights)
{
    Modifier(Square(300, 300, 200), 48, 0x03000001u);
    Settle();
    const std::vector<uint8_t> first = scene->SaveToMemory();
    const std::string text(first.begin(), first.end());
    EXPECT_NE(text.find("[Class]=Terrain"), std::string::npos);
    EXPECT_NE(text.find("Texture=data\\terrain\\terrain5.jpg"), std::string::npos);
    // The lightmap pass is not written to the file, yet the scene has one after opening.
    EXPECT_EQ(text.find("RenderTerrainLMap"), std::string::npos);
    ASSERT_TRUE(scene->OpenFromMemory(first.data(), first.size(), "ground.qdt"));
    EXPECT_EQ(OfClass(ClassIds::Terrain).size(), 1u);
    EXPECT_EQ(OfClass(ClassIds::RenderTerrainLMap).size(), 1u);
    // Flat until the first update re-applies the loaded modifier.
    Settle();
    // The value 48 shows that the modifier's box, value and rule came back from the file and
    // shaped the new grid.
    EXPECT_EQ(SampleAt(400, 400), 48);
    // Equal but for the objects' own handles, which a new document gives anew.
    EXPECT_EQ(WithoutHandles(scene->SaveToMemory()), WithoutHandles(first));
}

TEST_F(TerrainPipelineTest, FilesWithoutATerrainOrWithTwoOrWithModifiersFirstOpenWithOne)
{
    const std::string header = "FileVersion=202\r\n[SceneObjects]=0\r\n";
    // Priority 50331649 is 0x03000001 in decimal, the first place above the sculpting band's base.
    const std::string modifier =
        "[Class]=TestModifier\r\nIndex=-1\r\nMagic=0\r\nMin=300.000000 0.000000 "
        "300.000000\r\nMax=500.000000 0.000000 500.000000\r\nValue=16\r\nPriority=50331649\r\n";
    const std::string terrain = "[Class]=Terrain\r\nIndex=-1\r\nMagic=0\r\nTexture=data\\terrain\\terrain5.jpg\r\n";
    // In order: no terrain at all, a modifier ahead of the terrain, two terrains, and a terrain
    // record that ends after its class line.
    const std::string files[] = {header + modifier, header + modifier + terrain, header + terrain + terrain + modifier,
                                 header + "[Class]=Terrain\r\n"};
    // The files open one after another in the same scene, so each must also replace the terrain of
    // the one before.
    for (const std::string& file : files) {
        ASSERT_TRUE(scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "x.qdt")) << file;
        EXPECT_EQ(OfClass(ClassIds::Terrain).size(), 1u) << file;
        EXPECT_EQ(OfClass(ClassIds::RenderTerrainLMap).size(), 1u) << file;
        Settle();
        // Where a file brings no modifier, FromScratch gives a flat grid and the terrain must be
        // flat too.
        EXPECT_EQ(Ground().Heights(), FromScratch()) << file;
    }
}
