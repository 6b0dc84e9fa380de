#include "core/base/ClassTable.h"

#include <cctype>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/base/ClassRegistry.h"
#include "core/base/Control.h"
#include "support/ClassRows.h"
#include "support/FatalError.h"

namespace {

// The file format's order of the classes. Landscape files store class ids, so this
// order is part of the file format and must never change.
const char* const kFileFormatOrder[] = {
    "Control",
    "Scene",
    "View",
    "Effect",
    "LightEffect",
    "ParticleEmitter",
    "Skybox",
    "WaterRippleEmitter",
    "Accessory",
    "Actor",
    "AreaGrader",
    "BuildingLight",
    "Building",
    "Column",
    "Compass",
    "Deck",
    "DeckStairs",
    "Dimension",
    "Door",
    "Edging",
    "Fence",
    "FenceGate",
    "Fountain",
    "Group",
    "Hedge",
    "HeightGrid",
    "HeightMap",
    "JumpingJet",
    "Light",
    "LotBoundary",
    "Object",
    "Overlay",
    "Path",
    "PathGrader",
    "Patio",
    "PatioStairs",
    "Picture",
    "Plant",
    "Pond",
    "LiveviewCamera",
    "Region",
    "RetWall",
    "Rock",
    "RockBorder",
    "ShrubEditor",
    "Slope",
    "SprinklerHead",
    "SprinklerLine",
    "Stream",
    "Terrain",
    "RenderTerrainLMap",
    "Text",
    "TreeEditor",
    "WallObject",
    "Waterfall",
    "Window",
    "AddAccessoryTool",
    "AddAreaGraderTool",
    "AddBuildingLightTool",
    "AddBuildingTool",
    "AddColumnTool",
    "AddDeckStairsTool",
    "AddDeckTool",
    "AddDimensionTool",
    "AddDoorTool",
    "AddEdgingTool",
    "AddFenceGateTool",
    "AddFenceTool",
    "AddFountainTool",
    "AddHedgeTool",
    "AddHeightGridTool",
    "AddHeightMapTool",
    "AddJumpingJetTool",
    "AddLightTool",
    "AddLotBoundaryTool",
    "AddOverlayTool",
    "AddPathGraderTool",
    "AddPathTool",
    "AddPatioStairsTool",
    "AddPatioTool",
    "AddPictureTool",
    "AddPlantTool",
    "AddPondTool",
    "AddLiveviewCameraTool",
    "AddRegionTool",
    "AddRetWallTool",
    "AddRockBorderTool",
    "AddRockTool",
    "AddShapeTool",
    "AddShrubEditorTool",
    "AddSlopeTool",
    "AddSprinklerHeadTool",
    "AddSprinklerLineTool",
    "AddStreamTool",
    "AddTextTool",
    "AddTreeEditorTool",
    "AddWallObjectTool",
    "AddWaterfallTool",
    "AddWindowTool",
    "CreateTool",
    "MoveTool",
    "OrbitTool",
    "PanTool",
    "LiveviewTool",
    "RotateTool",
    "ScaleTool",
    "SelectTool",
    "SubMoveTool",
    "SubRotateTool",
    "SubScaleTool",
    "SubSelectTool",
    "SubTransformTool",
    "Tool",
    "TransformTool",
    "ZoomTool",
    "SoundEffect",
    "Bird",
    "Butterfly",
    "Fish",
    "FishFood",
};

TEST(ClassTableTest, RegistersEveryClassInTheFileFormatsOrder)
{
    static_assert(std::size(kFileFormatOrder) == ClassTable::kClassCount);
    ClassRegistry registry;
    ClassTable::RegisterAll(registry);
    ASSERT_EQ(registry.GetCount(), 121);
    EXPECT_EQ(registry.GetAt(0), nullptr);
    for (int id = 1; id <= ClassTable::kClassCount; ++id) {
        ClassDescriptor* descriptor = registry.GetAt(id);
        ASSERT_NE(descriptor, nullptr) << id;
        EXPECT_STREQ(descriptor->GetClassName(), kFileFormatOrder[id - 1]) << id;
        EXPECT_EQ(descriptor->GetClassId(), id) << kFileFormatOrder[id - 1];
        EXPECT_EQ(registry.FindByName(kFileFormatOrder[id - 1]), descriptor);
    }
}

TEST(ClassTableTest, IdVariablesHoldTheFileFormatsIds)
{
    // The test main registered the program's classes as the program does.
    EXPECT_EQ(ClassIds::Control, 1);
    EXPECT_EQ(ClassIds::Scene, 2);
    EXPECT_EQ(ClassIds::Object, 31);
    EXPECT_EQ(ClassIds::Patio, 35);
    EXPECT_EQ(ClassIds::PatioStairs, 36);
    EXPECT_EQ(ClassIds::Pond, 39);
    EXPECT_EQ(ClassIds::Stream, 49);
    EXPECT_EQ(ClassIds::MoveTool, 101);
    EXPECT_EQ(ClassIds::Tool, 113);
    EXPECT_EQ(ClassIds::FishFood, 120);
    ClassRegistry& registry = ClassRegistry::Get();
    for (int id = 1; id <= ClassTable::kClassCount; ++id)
        EXPECT_STREQ(registry.GetAt(id)->GetClassName(), kFileFormatOrder[id - 1]);
}

TEST(ClassTableTest, NamesAreUniqueWithoutRegardToCase)
{
    std::set<std::string> names;
    for (std::string name : kFileFormatOrder) {
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(names.insert(name).second) << name;
    }
}

TEST(ClassTableTest, RegisteringIntoARegistryThatHoldsClassesIsFatal)
{
    ClassRegistry registry;
    ClassTable::RegisterAll(registry);
    EXPECT_THROW(ClassTable::RegisterAll(registry), FatalError);
    EXPECT_EQ(registry.GetCount(), 121);
    EXPECT_EQ(ClassIds::Tool, 113);
}

// Holds for every class as it gets built: abstract classes create nothing;
// every other class that creates, creates an instance of itself that takes the
// given handle and knows its own class (the test programs of the libraries
// that install classes run the same check over their rows). Core installs no
// class.
TEST(ClassTableTest, EveryClassCreatesItselfOrNothingWhenAbstract)
{
    EXPECT_TRUE(ExpectRowsCreateTheirOwnClasses().empty());
}

// The root's identity, from the root's own row.
TEST(ClassTableTest, ControlKnowsItsOwnRow)
{
    Control control{ObjectHandle()};
    ExpectClassIdentity(control, ClassTable::GetEntries()[ClassIds::Control - 1]);
}

// The class identities take their names from the rows through the id variables.
TEST(ClassTableTest, AnIdVariableNamesItsRowAndNoOtherVariableDoes)
{
    EXPECT_STREQ(ClassTable::GetName(ClassIds::Control), "Control");
    EXPECT_STREQ(ClassTable::GetName(ClassIds::Group), "Group");
    EXPECT_STREQ(ClassTable::GetName(ClassIds::FishFood), "FishFood");
    // The same id in a variable of no row.
    const int stray = ClassIds::Group;
    EXPECT_THROW(ClassTable::GetName(stray), FatalError);
}

// A stand-in for a class that its library installs into its row.
class InstalledControl : public Control
{
public:
    explicit InstalledControl(const ObjectHandle& ownHandle) : Control(ownHandle) {}
    static inline int initCount = 0;
    static void InitClass() { ++initCount; }
};

TEST(ClassTableTest, AnInstalledRowCreatesTheInstalledClassUnderItsFixedId)
{
    const int sceneId = ClassIds::Scene;
    ASSERT_EQ(sceneId, 2);
    EXPECT_EQ(ClassRegistry::Get().CreateById(sceneId, 0, 1), nullptr);

    ClassTable::Install("Scene", CreateInstance<InstalledControl>, InstalledControl::InitClass);
    EXPECT_TRUE(ClassTable::GetEntries()[sceneId - 1].CanCreate());
    std::unique_ptr<Control> byId(ClassRegistry::Get().CreateById(sceneId, 4, 77));
    ASSERT_NE(dynamic_cast<InstalledControl*>(byId.get()), nullptr);
    EXPECT_EQ(byId->handle, ObjectHandle(4, 77));
    std::unique_ptr<Control> byName(ClassRegistry::Get().CreateByName("scene", 5, 78));
    EXPECT_NE(dynamic_cast<InstalledControl*>(byName.get()), nullptr);
    // Installing changes no id.
    EXPECT_EQ(ClassIds::Scene, sceneId);
    EXPECT_EQ(ClassRegistry::Get().FindByName("Scene")->GetClassId(), sceneId);

    const int before = InstalledControl::initCount;
    ClassRegistry::Get().InitClasses();
    EXPECT_EQ(InstalledControl::initCount, before + 1);

    ClassTable::Install("Scene", nullptr);
    EXPECT_FALSE(ClassTable::GetEntries()[sceneId - 1].CanCreate());
    EXPECT_EQ(ClassRegistry::Get().CreateById(sceneId, 0, 1), nullptr);
}

TEST(ClassTableTest, InstallingANameTheTableDoesNotHoldIsFatal)
{
    EXPECT_THROW(ClassTable::Install("Sceen", CreateInstance<InstalledControl>), FatalError);
    // Rows are named exactly as the table spells them.
    EXPECT_THROW(ClassTable::Install("scene", CreateInstance<InstalledControl>), FatalError);
    EXPECT_THROW(ClassTable::Install(nullptr, nullptr), FatalError);
    EXPECT_FALSE(ClassTable::GetEntries()[ClassIds::Scene - 1].CanCreate());
}

TEST(ClassTableTest, AbstractClassesByNameYieldNull)
{
    ClassRegistry& registry = ClassRegistry::Get();
    EXPECT_EQ(registry.CreateByName("control", 0, 1), nullptr);
    EXPECT_EQ(registry.CreateByName("Object", 0, 1), nullptr);
    EXPECT_EQ(registry.CreateById(ClassIds::Tool, 0, 1), nullptr);
}

} // namespace
