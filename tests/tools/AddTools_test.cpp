// The add tools of every class built, over the fake ground: each add command's tool as the catalogue lists it (its
// class, command, cursor, panel and prompt), the default values each tool hands its object's initialiser in the
// initialiser's order (a recording reader with a distinct value for each id), the outline, path and two-point
// gestures as tables of clicks, the model tools on a walkable object, CTRL keeping every tool, and damaged defaults.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/objects/Shape.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/geometry/RayQuery.h"
#include "core/text/StringResource.h"
#include "app/document/Settings.h"
#include "objects/structures/annotations/Compass.h"
#include "objects/structures/annotations/Text.h"
#include "objects/plants/Plant.h"
#include "objects/plants/hedges/Hedge.h"
#include "objects/plants/models/Accessory.h"
#include "objects/plants/models/Picture.h"
#include "objects/structures/LotBoundary.h"
#include "objects/structures/buildings/Building.h"
#include "objects/structures/fences/Fence.h"
#include "objects/structures/fences/FenceGate.h"
#include "objects/structures/buildings/WallObjectKinds.h"
#include "objects/structures/patios/Patio.h"
#include "objects/structures/patios/PatioStairs.h"
#include "objects/structures/decks/Deck.h"
#include "objects/structures/decks/DeckStairs.h"
#include "objects/terrain/grading/AreaGrader.h"
#include "objects/terrain/grading/HeightGrid.h"
#include "objects/terrain/grading/HeightMap.h"
#include "objects/terrain/grading/PathGrader.h"
#include "objects/terrain/grading/Slope.h"
#include "objects/terrain/ground/Overlay.h"
#include "objects/terrain/ground/Region.h"
#include "objects/terrain/walls/Edging.h"
#include "objects/terrain/walls/RetWall.h"
#include "objects/water/Pond.h"
#include "objects/water/RockBorder.h"
#include "platform/input/VirtualKeys.h"
#include "support/AddToolCatalogue.h"
#include "tests/tools/AddToolSupport.h"
#include "tools/create/AddDeckStairsTool.h"
#include "tools/create/AddFenceTools.h"
#include "tools/create/AddShapeTool.h"
#include "tools/create/AddTerrainShapeTools.h"
#include "tools/create/AddPatioStairsTool.h"
#include "tools/create/AddWallObjectTool.h"
#include "tools/create/ClassDefaults.h"
#include "tools/create/CreateTool.h"
#include "tools/create/SingleClickTool.h"

namespace {

bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

int ClassIdOf(const char* name)
{
    const ClassDescriptor* row = ClassRegistry::Get().FindByName(name);
    return row ? row->GetClassId() : 0;
}

bool Installed(const char* toolClass)
{
    const auto* row = dynamic_cast<const ClassTableEntry*>(ClassRegistry::Get().FindByName(toolClass));
    return row && row->CanCreate();
}

// A reader of the defaults that records what a tool reads, in order, and answers a distinct value for each id: the
// number 100 + id, the share (0.5 + id / 1000), the integer 1000 + id, the text "text<id>", the flag on for even ids.
class RecordingDefaults : public ClassDefaults
{
public:
    float Number(int id) override
    {
        reads.push_back("N" + std::to_string(id));
        return 100.0f + static_cast<float>(id);
    }
    float Share(int id) override
    {
        reads.push_back("S" + std::to_string(id));
        return 0.5f + static_cast<float>(id) * 0.001f;
    }
    int32_t Integer(int id, int32_t missing) override
    {
        reads.push_back("I" + std::to_string(id) + (missing == -1 ? "(-1)" : ""));
        return 1000 + id;
    }
    bool Flag(int id) override
    {
        reads.push_back("F" + std::to_string(id));
        return id % 2 == 0;
    }
    std::string Text(int id) override
    {
        reads.push_back("T" + std::to_string(id));
        return "text" + std::to_string(id);
    }

    std::vector<std::string> reads;
};

// How a test makes one object with a tool: the gesture of the tool's pattern, from a fresh tool, at its place.
enum class Gesture
{
    Click,
    Outline,
    Path,
    TwoPoints,
    // A click over a house (made first when the scene has none).
    OnWall,
    // A click over a patio (made first when the scene has none).
    OnPatio,
    // A click beside a deck edge (the deck made first when the scene has none).
    OnDeck,
    // A click beside a fence (made first when the scene has none).
    OnFence,
};

struct BuiltTool
{
    const char* toolClass;
    Gesture gesture;
    // What the tool reads while it makes its object, in the order the initialiser takes the values (the path tools:
    // from the finishing click on, when the preview takes its sharpness and widths once more).
    std::vector<std::string> reads;
};

const std::vector<BuiltTool>& BuiltTools()
{
    static const std::vector<BuiltTool> tools = {
        {"AddRegionTool", Gesture::Outline, {"S9", "N5"}},
        {"AddPathTool", Gesture::Path, {"S9", "N11", "N5"}},
        {"AddStreamTool", Gesture::Path, {"S9", "N11"}},
        {"AddPondTool", Gesture::Outline, {"S9", "N11", "N13", "F14", "T12", "F15", "N5"}},
        {"AddEdgingTool", Gesture::Outline, {"S9", "N8", "N10"}},
        {"AddRetWallTool", Gesture::Outline, {"S9", "N8", "N10", "N16", "F14", "F13", "F15", "F12"}},
        {"AddAccessoryTool", Gesture::Click, {"T4", "N6", "F5"}},
        {"AddRockTool", Gesture::Click, {"T4", "N6", "T17"}},
        {"AddLightTool", Gesture::Click, {"T4", "N6", "I17(-1)"}},
        {"AddSlopeTool", Gesture::TwoPoints, {"N5"}},
        {"AddHeightGridTool", Gesture::TwoPoints, {"I6", "I7"}},
        {"AddHeightMapTool", Gesture::TwoPoints, {"T4", "N7"}},
        {"AddPictureTool", Gesture::Click, {"T4", "N5", "N6", "N7", "F9", "F10", "N8"}},
        {"AddRockBorderTool", Gesture::Outline, {"S9", "N5", "F6", "T4"}},
        {"AddPlantTool", Gesture::Click, {"T4", "N6"}},
        {"AddColumnTool", Gesture::Click, {"T4", "N6"}},
        {"AddFountainTool", Gesture::Click, {"T4", "N6"}},
        {"AddWaterfallTool", Gesture::Click, {"T4", "N6"}},
        {"AddJumpingJetTool", Gesture::Click, {"N17", "N6", "N20", "N21", "N19", "N22"}},
        {"AddSprinklerHeadTool", Gesture::Click, {"N18", "N19", "N6", "F17"}},
        {"AddSprinklerLineTool", Gesture::Outline, {"S6", "I4(-1)"}},
        // The click sets the preview up once more, and the overlay made takes the default of 14 again.
        {"AddOverlayTool", Gesture::Click, {"T4", "N11", "N12", "F13", "F14", "F15", "F14"}},
        {"AddAreaGraderTool", Gesture::Outline, {"S9", "N4", "N6", "N7", "F5"}},
        {"AddPathGraderTool", Gesture::Path, {"S5", "N6", "N7"}},
        {"AddBuildingTool", Gesture::Outline, {"N6", "N7", "N8", "T4", "T5", "I9(-1)"}},
        {"AddHedgeTool", Gesture::Outline, {"S10", "N9", "N11", "N7", "N6"}},
        // The designers read no default: the class's own values grow the tree.
        {"AddTreeEditorTool", Gesture::Click, {}},
        {"AddShrubEditorTool", Gesture::Click, {}},
        {"AddWindowTool", Gesture::OnWall, {"T4", "N7"}},
        {"AddDoorTool", Gesture::OnWall, {"T4", "N7"}},
        {"AddBuildingLightTool", Gesture::OnWall, {"T4", "N7", "I9(-1)"}},
        {"AddLiveviewCameraTool", Gesture::Outline, {"T4"}},
        {"AddPatioTool", Gesture::Outline, {"S10", "T4", "N7", "N8", "N5", "N6"}},
        {"AddPatioStairsTool", Gesture::OnPatio, {"N4", "N5", "N6", "F7", "N8"}},
        {"AddDeckTool", Gesture::Outline, {"T4", "N5", "N6", "I7", "I9"}},
        {"AddDeckStairsTool", Gesture::OnDeck, {"N4", "N5", "N6", "F7", "N8", "F9", "F10"}},
        {"AddFenceTool", Gesture::Outline, {"T9", "T4", "N14", "F5", "F6"}},
        {"AddLotBoundaryTool", Gesture::Outline, {"I4(-1)"}},
        {"AddFenceGateTool", Gesture::OnFence, {"T4", "N5", "N6", "F7"}},
        {"AddDimensionTool", Gesture::Outline, {"I4(-1)", "N5"}},
        {"AddTextTool", Gesture::Click, {"T4", "I5", "I7", "I9(-1)", "N8", "N10", "I6"}},
    };
    return tools;
}

// A patio as the walkable picks see it: a box standing on the ground.
class TestPatio : public ToolTestObject
{
public:
    explicit TestPatio(const ObjectHandle& ownHandle) : ToolTestObject(ownHandle) {}
    TEST_CLASS(TestPatio, ToolTestObject, ClassIds::Patio);
};

} // namespace

class AddToolsTest : public AddToolFixture
{
protected:
    static void SetUpTestSuite()
    {
        AddToolFixture::SetUpTestSuite();
        TestPatio::Register();
    }

    // Makes the tool of the class current, with a fresh frame before it.
    CreateTool* Fresh(int toolClass)
    {
        scene->SetTool(ClassIds::MoveTool);
        NextFrame();
        return Use<CreateTool>(toolClass);
    }

    // The gesture of the pattern around the client point (x, y); before the last input, before() runs.
    void Make(
        Gesture gesture, int x, int y, const std::function<void()>& before = [] {})
    {
        switch (gesture) {
        case Gesture::Click:
            Move(ScreenPoint(x, y));
            before();
            Press(ScreenPoint(x, y));
            break;
        case Gesture::Outline:
            for (const ScreenPoint& at : {ScreenPoint(x, y), ScreenPoint(x + 100, y), ScreenPoint(x + 100, y + 80)}) {
                Move(at);
                Press(at);
            }
            Move(ScreenPoint(x, y + 80));
            before();
            RightClick(ScreenPoint(x, y + 80));
            break;
        case Gesture::Path:
            for (const ScreenPoint& at : {ScreenPoint(x, y), ScreenPoint(x + 100, y + 20)}) {
                Move(at);
                Press(at);
            }
            Move(ScreenPoint(x + 200, y));
            before();
            RightClick(ScreenPoint(x + 200, y));
            break;
        case Gesture::OnWall: {
            // Over the house's roof, near its first corner.
            const Vec3 corner = MakeHouseUnder(x, y)->GetShape()->GetPoint(0);
            const ScreenPoint over(static_cast<int>(corner.x) + 20, static_cast<int>(corner.z) + 20);
            Move(over);
            before();
            Press(over);
            break;
        }
        case Gesture::OnPatio: {
            // Over the patio, near its first corner.
            const Vec3 corner = MakePatioUnder(x, y)->GetShape()->GetPoint(0);
            const ScreenPoint over(static_cast<int>(corner.x) + 20, static_cast<int>(corner.z) + 20);
            Move(over);
            before();
            Press(over);
            break;
        }
        case Gesture::OnDeck: {
            // Over the deck's boards, near its first edge.
            const Vec3 corner = MakeDeckUnder(x, y)->GetShape()->GetPoint(0);
            const ScreenPoint beside(static_cast<int>(corner.x) + 60, static_cast<int>(corner.z) + 20);
            Move(beside);
            before();
            Press(beside);
            break;
        }
        case Gesture::OnFence: {
            // Beside the fence's first segment, a little way along it.
            const Vec3 start = MakeFenceUnder(x, y)->GetShape()->GetPoint(0);
            const ScreenPoint beside(static_cast<int>(start.x) + 60, static_cast<int>(start.z) + 10);
            Move(beside);
            before();
            Press(beside);
            break;
        }
        case Gesture::TwoPoints:
            Move(ScreenPoint(x, y));
            Press(ScreenPoint(x, y));
            Move(ScreenPoint(x + 120, y + 90));
            before();
            Press(ScreenPoint(x + 120, y + 90));
            break;
        }
    }

    // A house whose outline runs from (x, y) on the ground over 200 x 150, unless the scene has a house.
    Building* MakeHouseUnder(int x, int y)
    {
        if (const std::vector<Building*> houses = ObjectsOf<Building>(); !houses.empty())
            return houses[0];
        auto* house = static_cast<Building*>(ObjectTable::Get().CreateObject(ClassIds::Building));
        const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
        house->Init({Vec3(fx, 5, fy), Vec3(fx + 200, 5, fy), Vec3(fx + 200, 5, fy + 150), Vec3(fx, 5, fy + 150)},
                    120.0f, 0.0f, 30.0f, "", "", Building::kDefaultTrimColor);
        scene->AddObject(house, true);
        return house;
    }

    // A patio whose outline runs from (x, y) on the ground over 200 x 150, unless the scene has a patio.
    Patio* MakePatioUnder(int x, int y)
    {
        if (const std::vector<Patio*> patios = ObjectsOf<Patio>(); !patios.empty())
            return patios[0];
        auto* patio = static_cast<Patio*>(ObjectTable::Get().CreateObject(ClassIds::Patio));
        const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
        patio->Init({Vec3(fx, 5, fy), Vec3(fx + 200, 5, fy), Vec3(fx + 200, 5, fy + 150), Vec3(fx, 5, fy + 150)},
                    {1.0f, 1.0f, 1.0f, 1.0f}, "", 0.0f, 6.0f, 36.0f, 0.0f);
        scene->AddObject(patio, true);
        return patio;
    }

    // A deck whose outline runs from (x, y) on the ground over 200 x 150, unless the scene has a deck.
    Deck* MakeDeckUnder(int x, int y)
    {
        if (const std::vector<Deck*> decks = ObjectsOf<Deck>(); !decks.empty())
            return decks[0];
        auto* deck = static_cast<Deck*>(ObjectTable::Get().CreateObject(ClassIds::Deck));
        const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
        deck->Init({Vec3(fx, 5, fy), Vec3(fx + 200, 5, fy), Vec3(fx + 200, 5, fy + 150), Vec3(fx, 5, fy + 150)}, "",
                   24.0f, 0.0f, 1, true);
        scene->AddObject(deck, true);
        return deck;
    }
    // A fence from (x, y) on the ground over 200 along x and 150 along z, unless the scene has a fence.
    Fence* MakeFenceUnder(int x, int y)
    {
        if (const std::vector<Fence*> fences = ObjectsOf<Fence>(); !fences.empty())
            return fences[0];
        auto* fence = static_cast<Fence*>(ObjectTable::Get().CreateObject(ClassIds::Fence));
        const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
        fence->Init({Vec3(fx, 5, fy), Vec3(fx + 200, 5, fy), Vec3(fx + 200, 5, fy + 150)}, "", Fence::kDefaultStyle,
                    0.0f, false, false);
        scene->AddObject(fence, true);
        return fence;
    }

    // The one object selected, or null.
    Object* Made()
    {
        const std::vector<Object*> selection = SelectedObjects();
        return selection.size() == 1 ? selection[0] : nullptr;
    }
};

// Every add command of the catalogue: an installed tool is the listed class, answers its command, shows its cursor,
// the panel of its object class over that class's defaults and its prompt; its object class creates.
TEST_F(AddToolsTest, EveryCommandOfTheCatalogueMakesItsToolWithItsCursorPanelAndPrompt)
{
    int installed = 0;
    for (const AddToolCatalogueRow& row : kAddToolCatalogue) {
        SCOPED_TRACE(row.toolClass);
        const int toolClass = ClassIdOf(row.toolClass);
        ASSERT_NE(toolClass, 0) << "the tool class has a row";
        EXPECT_EQ(ToolCommands::AddToolOf(row.command), toolClass);
        ASSERT_TRUE(Installed(row.toolClass));
        ++installed;
        scene->SetTool(ClassIds::MoveTool);
        NextFrame();
        const int panelsBefore = shell.panelsSet;
        auto* tool = dynamic_cast<CreateTool*>(scene->SetTool(toolClass));
        ASSERT_NE(tool, nullptr);
        EXPECT_STREQ(tool->GetClassName(), row.toolClass);
        EXPECT_EQ(tool->GetCommandId(), row.command);
        EXPECT_EQ(shell.Last(), row.cursor);
        EXPECT_EQ(StringResourceThirdLine(tool->GetCommandId()), row.status);
        EXPECT_TRUE(tool->IsCreating());
        const int objectClass = ClassIdOf(row.objectClass);
        EXPECT_EQ(tool->GetObjectClassId(), objectClass);
        EXPECT_EQ(shell.panelsSet, panelsBefore + 1);
        auto* panel = dynamic_cast<RecordingPanel*>(shell.panel.get());
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->classId, objectClass);
        EXPECT_EQ(panel->defaults, tool->GetDefaultList());
        const auto* objectRow = dynamic_cast<const ClassTableEntry*>(ClassRegistry::Get().FindById(objectClass));
        ASSERT_NE(objectRow, nullptr);
        EXPECT_TRUE(objectRow->CanCreate());
        // Each is a kind of its bases.
        EXPECT_TRUE(tool->IsKindOf(ClassIds::CreateTool));
        Key(VirtualKey::Escape);
        EXPECT_EQ(scene->GetToolClassId(), ClassIds::MoveTool);
    }
    EXPECT_EQ(installed, static_cast<int>(BuiltTools().size()));
    for (const auto& [tool, base] :
         std::vector<std::pair<int, int>>{{ClassIds::AddColumnTool, ClassIds::AddAccessoryTool},
                                          {ClassIds::AddPlantTool, ClassIds::AddAccessoryTool},
                                          {ClassIds::AddRockTool, ClassIds::AddAccessoryTool},
                                          {ClassIds::AddLightTool, ClassIds::AddAccessoryTool},
                                          {ClassIds::AddFountainTool, ClassIds::AddAccessoryTool},
                                          {ClassIds::AddWaterfallTool, ClassIds::AddAccessoryTool},
                                          {ClassIds::AddJumpingJetTool, ClassIds::AddAccessoryTool},
                                          {ClassIds::AddSprinklerHeadTool, ClassIds::AddAccessoryTool},
                                          {ClassIds::AddSprinklerLineTool, ClassIds::AddShapeTool},
                                          {ClassIds::AddPondTool, ClassIds::AddRegionTool},
                                          {ClassIds::AddPondTool, ClassIds::AddShapeTool},
                                          {ClassIds::AddEdgingTool, ClassIds::AddShapeTool},
                                          {ClassIds::AddRetWallTool, ClassIds::AddShapeTool},
                                          {ClassIds::AddRockBorderTool, ClassIds::AddShapeTool},
                                          {ClassIds::AddAreaGraderTool, ClassIds::AddShapeTool},
                                          {ClassIds::AddBuildingTool, ClassIds::AddShapeTool},
                                          {ClassIds::AddDeckTool, ClassIds::AddShapeTool},
                                          {ClassIds::AddHedgeTool, ClassIds::AddShapeTool},
                                          {ClassIds::AddFenceTool, ClassIds::AddShapeTool},
                                          {ClassIds::AddLotBoundaryTool, ClassIds::AddShapeTool},
                                          {ClassIds::AddDimensionTool, ClassIds::AddShapeTool},
                                          {ClassIds::AddStreamTool, ClassIds::AddPathTool},
                                          {ClassIds::AddPathGraderTool, ClassIds::AddPathTool}}) {
        Tool* made = scene->SetTool(tool);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->IsKindOf(base)) << made->GetClassName();
    }
}

// Each tool hands its object's initialiser exactly the listed defaults, in order; the object made is selected, named
// by the tool's command and made from the values read.
TEST_F(AddToolsTest, EachToolReadsExactlyItsDefaultsInTheInitialisersOrder)
{
    for (const BuiltTool& built : BuiltTools()) {
        SCOPED_TRACE(built.toolClass);
        CreateTool* tool = Fresh(ClassIdOf(built.toolClass));
        ASSERT_NE(tool, nullptr);
        RecordingDefaults reader;
        tool->SetDefaultsReader(&reader);
        Make(built.gesture, 100, 100, [&] { reader.reads.clear(); });
        Object* object = Made();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassId(), tool->GetObjectClassId());
        EXPECT_EQ(app.GetUndoName(), StringResourceFirstLine(tool->GetCommandId()));
        EXPECT_EQ(reader.reads, built.reads);
        tool->SetDefaultsReader(nullptr);
        NextFrame();
    }
}

// CTRL held on the completing input keeps each tool with a new creation open; the next object comes from it.
TEST_F(AddToolsTest, CtrlKeepsEveryTool)
{
    for (const BuiltTool& built : BuiltTools()) {
        SCOPED_TRACE(built.toolClass);
        const int toolClass = ClassIdOf(built.toolClass);
        CreateTool* tool = Fresh(toolClass);
        const int steps = UndoCount();
        Make(built.gesture, 100, 100, [&] { host.ctrl = true; });
        host.ctrl = false;
        EXPECT_EQ(UndoCount(), steps + 1);
        NextFrame();
        EXPECT_EQ(scene->GetTool(), tool);
        EXPECT_TRUE(tool->IsCreating());
        Make(built.gesture, 100, 400);
        EXPECT_EQ(UndoCount(), steps + 2);
        NextFrame();
        EXPECT_EQ(scene->GetToolClassId(), ClassIds::MoveTool);
    }
}

// The outline tools as a table: clicks (L left, R right, on the first point closes), the object's class, points,
// closed flag and corner sharpness.
TEST_F(AddToolsTest, TheOutlineToolsCloseAndSharpenAsTheirRowsSay)
{
    struct Case
    {
        const char* name;
        int toolClass;
        std::vector<std::pair<char, ScreenPoint>> clicks;
        // The class's corner sharpness in its panel.
        const char* sharpness;
        bool made;
        int points;
        bool closed;
        float cornerSharpness;
    };
    const ScreenPoint a(100, 100), b(300, 100), c(300, 250), d(100, 250);
    const std::vector<Case> cases = {
        {"edging: open", ClassIds::AddEdgingTool, {{'L', a}, {'R', b}}, "0", true, 2, false, 0.0f},
        {"edging: closed is passed",
         ClassIds::AddEdgingTool,
         {{'L', a}, {'L', b}, {'L', c}, {'L', a}},
         "0",
         true,
         3,
         true,
         0.0f},
        {"retaining wall: two points", ClassIds::AddRetWallTool, {{'L', a}, {'R', b}}, "0", true, 2, false, 0.0f},
        {"retaining wall: closed is passed",
         ClassIds::AddRetWallTool,
         {{'L', a}, {'L', b}, {'L', c}, {'R', a}},
         "0",
         true,
         3,
         true,
         0.0f},
        {"rock border: 50 in the panel is 0.5",
         ClassIds::AddRockBorderTool,
         {{'L', a}, {'L', b}, {'R', c}},
         "50",
         true,
         3,
         false,
         0.5f},
        {"rock border: closed is passed",
         ClassIds::AddRockBorderTool,
         {{'L', a}, {'L', b}, {'L', c}, {'L', a}},
         "50",
         true,
         3,
         true,
         0.5f},
        {"area grader: two points are too few",
         ClassIds::AddAreaGraderTool,
         {{'L', a}, {'R', b}},
         "0",
         false,
         0,
         false,
         0.0f},
        {"area grader: four points",
         ClassIds::AddAreaGraderTool,
         {{'L', a}, {'L', b}, {'L', c}, {'R', d}},
         "25",
         true,
         4,
         true,
         0.25f},
        {"pond: closing makes the same pond",
         ClassIds::AddPondTool,
         {{'L', a}, {'L', b}, {'L', c}, {'L', a}},
         "0",
         true,
         3,
         true,
         0.0f},
        {"pond: too few", ClassIds::AddPondTool, {{'L', a}, {'R', b}}, "0", false, 0, false, 0.0f},
        {"house: ENTER with two points does nothing",
         ClassIds::AddBuildingTool,
         {{'L', a}, {'L', b}, {'E', c}},
         "0",
         false,
         0,
         false,
         0.0f},
        {"house: every corner sharp, always closed",
         ClassIds::AddBuildingTool,
         {{'L', a}, {'L', b}, {'L', c}, {'R', d}},
         "0",
         true,
         4,
         true,
         1.0f},
        {"hedge: open, as sharp as its panel's percentage",
         ClassIds::AddHedgeTool,
         {{'L', a}, {'R', b}},
         "50",
         true,
         2,
         false,
         0.5f},
        {"hedge: closing on the first point makes the same open hedge",
         ClassIds::AddHedgeTool,
         {{'L', a}, {'L', b}, {'L', c}, {'L', a}},
         "0",
         true,
         3,
         false,
         0.0f},
        {"hedge: one point is too few", ClassIds::AddHedgeTool, {{'R', a}}, "0", false, 0, false, 0.0f},
        // A fence closed on its first point repeats it: the outline stays open and returns to its start.
        {"fence: closing on the first point appends it",
         ClassIds::AddFenceTool,
         {{'L', a}, {'L', b}, {'L', c}, {'L', a}},
         "0",
         true,
         4,
         false,
         1.0f},
        {"fence: two points", ClassIds::AddFenceTool, {{'L', a}, {'R', b}}, "0", true, 2, false, 1.0f},
        {"fence: one point is too few", ClassIds::AddFenceTool, {{'R', a}}, "0", false, 0, false, 0.0f},
        {"lot boundary: closing makes the same boundary",
         ClassIds::AddLotBoundaryTool,
         {{'L', a}, {'L', b}, {'L', c}, {'L', a}},
         "0",
         true,
         3,
         true,
         1.0f},
        {"lot boundary: two points are too few",
         ClassIds::AddLotBoundaryTool,
         {{'L', a}, {'R', b}},
         "0",
         false,
         0,
         false,
         0.0f},
        {"sprinkler line: open, as sharp as its panel's percentage",
         ClassIds::AddSprinklerLineTool,
         {{'L', a}, {'R', b}},
         "40",
         true,
         2,
         false,
         0.4f},
        {"sprinkler line: closing on the first point returns the open line to it",
         ClassIds::AddSprinklerLineTool,
         {{'L', a}, {'L', b}, {'L', c}, {'L', a}},
         "0",
         true,
         4,
         false,
         0.0f},
        {"sprinkler line: one point is too few",
         ClassIds::AddSprinklerLineTool,
         {{'R', a}},
         "0",
         false,
         0,
         false,
         0.0f},

        {"dimension: open, every corner sharp",
         ClassIds::AddDimensionTool,
         {{'L', a}, {'R', b}},
         "0",
         true,
         2,
         false,
         1.0f},
        {"dimension: closing on the first point measures back to it",
         ClassIds::AddDimensionTool,
         {{'L', a}, {'L', b}, {'L', c}, {'L', a}},
         "0",
         true,
         4,
         false,
         1.0f},
        {"dimension: one point is too few", ClassIds::AddDimensionTool, {{'R', a}}, "0", false, 0, false, 0.0f},
        {"house: closing on the first point makes the same house",
         ClassIds::AddBuildingTool,
         {{'L', a}, {'L', b}, {'L', c}, {'L', a}},
         "0",
         true,
         3,
         true,
         1.0f},
        {"patio: ENTER with two points does nothing",
         ClassIds::AddPatioTool,
         {{'L', a}, {'L', b}, {'E', c}},
         "100",
         false,
         0,
         false,
         0.0f},
        {"patio: three points and a right click, as round as its panel's percentage",
         ClassIds::AddPatioTool,
         {{'L', a}, {'L', b}, {'L', c}, {'R', d}},
         "30",
         true,
         4,
         true,
         0.3f},
        {"patio: closing on the first point makes the same patio",
         ClassIds::AddPatioTool,
         {{'L', a}, {'L', b}, {'L', c}, {'L', a}},
         "100",
         true,
         3,
         true,
         1.0f},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        auto* tool = static_cast<AddShapeTool*>(Fresh(each.toolClass));
        tool->GetDefaultList()->SetString(tool->GetOutlineRow().sharpnessId, each.sharpness);
        const int steps = UndoCount();
        for (const auto& [kind, at] : each.clicks) {
            Move(at);
            if (kind == 'L')
                Press(at);
            else if (kind == 'R')
                RightClick(at);
            else
                Key(VirtualKey::Return);
        }
        EXPECT_EQ(tool->GetPickMode(), tool->GetOutlineRow().pickMode);
        if (!each.made) {
            EXPECT_EQ(UndoCount(), steps);
            const auto clicked = std::count_if(each.clicks.begin(), each.clicks.end(),
                                               [](const auto& click) { return click.first != 'E'; });
            EXPECT_EQ(tool->GetPoints().Size(), static_cast<int>(clicked));
            continue;
        }
        Object* object = Made();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassId(), tool->GetObjectClassId());
        Shape* shape = object->GetShape();
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->GetNumPoints(), each.points);
        EXPECT_EQ(shape->IsClosed(), each.closed);
        for (int i = 0; i < shape->GetNumPoints(); ++i)
            EXPECT_NEAR(shape->GetPointSharpness(i), each.cornerSharpness, 1e-5f) << i;
        // A line closed on its first point ends where it began.
        if (each.toolClass == ClassIds::AddSprinklerLineTool && each.points == 4)
            EXPECT_EQ(shape->GetPoint(3), shape->GetPoint(0));
    }
}

// The rows' picks: the walls, rock borders and edgings of the walkable ground, the rest of the terrain only.
TEST_F(AddToolsTest, EachOutlineToolPicksItsRowsGround)
{
    const std::vector<std::pair<int, uint32_t>> picks = {
        {ClassIds::AddRegionTool, AddShapeTool::kPickTerrain},
        {ClassIds::AddPondTool, AddShapeTool::kPickTerrain},
        {ClassIds::AddEdgingTool, AddShapeTool::kPickWalkable},
        {ClassIds::AddRetWallTool, AddShapeTool::kPickTerrain},
        {ClassIds::AddRockBorderTool, AddShapeTool::kPickWalkable},
        {ClassIds::AddAreaGraderTool, AddShapeTool::kPickTerrain},
        {ClassIds::AddBuildingTool, AddShapeTool::kPickWalkable},
        {ClassIds::AddHedgeTool, AddShapeTool::kPickWalkable},
        {ClassIds::AddFenceTool, AddShapeTool::kPickWalkable},
        {ClassIds::AddLotBoundaryTool, AddShapeTool::kPickTerrain},
        {ClassIds::AddDimensionTool, AddShapeTool::kPickWalkable},
    };
    for (const auto& [toolClass, mode] : picks) {
        Fresh(toolClass);
        host.pickModes.clear();
        Move(ScreenPoint(100, 100));
        Press(ScreenPoint(100, 100));
        Move(ScreenPoint(200, 100));
        ASSERT_FALSE(host.pickModes.empty());
        for (uint32_t used : host.pickModes)
            EXPECT_EQ(used, mode) << scene->GetTool()->GetClassName();
    }
}

// A hedge takes the panel's width and height at every point, its leaf density and its roundness.
TEST_F(AddToolsTest, TheHedgeTakesItsPanelsValues)
{
    PropList& defaults = Hedge::DefaultProps();
    defaults.SetString(Hedge::kPropWidth, "20");
    defaults.SetString(Hedge::kPropHeight, "70");
    defaults.SetString(Hedge::kPropLeafDensity, "15");
    defaults.SetString(Hedge::kPropRoundness, "80");
    Fresh(ClassIds::AddHedgeTool);
    Make(Gesture::Outline, 100, 100);
    auto* hedge = dynamic_cast<Hedge*>(Made());
    ASSERT_NE(hedge, nullptr);
    const Shape& shape = *hedge->GetShape();
    ASSERT_GE(shape.GetNumPoints(), 2);
    EXPECT_EQ(shape.GetChannel(0).values, std::vector<float>(static_cast<size_t>(shape.GetNumPoints()), 20.0f));
    EXPECT_EQ(shape.GetChannel(1).values, std::vector<float>(static_cast<size_t>(shape.GetNumPoints()), 70.0f));
    EXPECT_EQ(hedge->GetLeafDensity(), 15.0f);
    EXPECT_EQ(hedge->GetRoundness(), 80.0f);
}

// A pond drawn after the region tool's values were changed uses the pond's own: its corner sharpness and material
// size.
TEST_F(AddToolsTest, ThePondUsesThePondsDefaultsNotTheRegions)
{
    Region::DefaultProps().SetString(Region::kPropSharpness, "80");
    Region::DefaultProps().SetString(Region::kPropMaterialSize, "333");
    Pond::DefaultProps().SetString(Region::kPropSharpness, "20");
    Pond::DefaultProps().SetString(Region::kPropMaterialSize, "77");
    auto* tool = static_cast<AddShapeTool*>(Fresh(ClassIds::AddPondTool));
    Make(Gesture::Outline, 100, 100);
    auto* pond = dynamic_cast<Pond*>(Made());
    ASSERT_NE(pond, nullptr);
    for (int i = 0; i < pond->GetShape()->GetNumPoints(); ++i)
        EXPECT_NEAR(pond->GetShape()->GetPointSharpness(i), 0.2f, 1e-5f);
    EXPECT_FLOAT_EQ(pond->GetMaterialSize(), 77.0f);
    (void)tool;
}

// The two-point tools: the height grid's sides held to [24, 5952] and squared with SHIFT, the height map's second
// click at least 16 pixels away, the slope from the first click to the second.
TEST_F(AddToolsTest, TheTwoPointToolsSizeRules)
{
    struct Case
    {
        const char* name;
        int toolClass;
        ScreenPoint second;
        bool shift;
        bool made;
        float width;
        float length;
    };
    const ScreenPoint first(1000, 1000);
    const std::vector<Case> cases = {
        {"grid 10 wide is 24", ClassIds::AddHeightGridTool, {1010, 1100}, false, true, 24.0f, 100.0f},
        {"grid 8000 long is 5952", ClassIds::AddHeightGridTool, {1100, 9000}, false, true, 100.0f, 5952.0f},
        {"grid with SHIFT 100 by 300 is 300 by 300",
         ClassIds::AddHeightGridTool,
         {1100, 1300},
         true,
         true,
         300.0f,
         300.0f},
        {"grid up and left", ClassIds::AddHeightGridTool, {900, 950}, false, true, 100.0f, 50.0f},
        {"map 10 pixels away makes nothing", ClassIds::AddHeightMapTool, {1006, 1008}, false, false, 0.0f, 0.0f},
        {"map 16 pixels away makes it", ClassIds::AddHeightMapTool, {1000, 1016}, false, true, 24.0f, 24.0f},
        {"map with SHIFT is square, not held", ClassIds::AddHeightMapTool, {1100, 1300}, true, true, 300.0f, 300.0f},
        {"map without SHIFT", ClassIds::AddHeightMapTool, {1100, 1300}, false, true, 100.0f, 300.0f},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        auto* tool = static_cast<TwoPointTool*>(Fresh(each.toolClass));
        const int steps = UndoCount();
        Move(first);
        Press(first);
        ASSERT_EQ(tool->GetPoints().Size(), 2);
        host.shift = each.shift;
        Move(each.second);
        Press(each.second);
        host.shift = false;
        if (!each.made) {
            EXPECT_EQ(UndoCount(), steps);
            EXPECT_EQ(tool->GetPoints().Size(), 2) << "the drawing stays";
            EXPECT_TRUE(tool->IsCreating());
            continue;
        }
        Object* object = Made();
        ASSERT_NE(object, nullptr);
        if (auto* grid = dynamic_cast<HeightGrid*>(object)) {
            EXPECT_FLOAT_EQ(grid->GetWidth(), each.width);
            EXPECT_FLOAT_EQ(grid->GetLength(), each.length);
        } else {
            ASSERT_TRUE(object->IsKindOf(ClassIds::HeightMap));
            EXPECT_NEAR(object->GetSize().x, each.width, 1e-3f);
            EXPECT_NEAR(object->GetSize().z, each.length, 1e-3f);
        }
    }

    // The slope: from the first click to the second, the arrow drawn between them while the second follows.
    auto* slope = static_cast<TwoPointTool*>(Fresh(ClassIds::AddSlopeTool));
    Move(ScreenPoint(200, 200));
    Press(ScreenPoint(200, 200));
    Move(ScreenPoint(400, 260));
    ASSERT_EQ(slope->GetPoints().Size(), 2);
    EXPECT_EQ(slope->GetPoints()[1], Vec3(400, 5, 260));
    // BACKSPACE starts again.
    Key(VirtualKey::Back);
    EXPECT_TRUE(slope->GetPoints().Empty());
    Move(ScreenPoint(200, 200));
    Press(ScreenPoint(200, 200));
    Move(ScreenPoint(400, 260));
    Key(VirtualKey::Return);
    auto* made = dynamic_cast<Slope*>(Made());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(app.GetUndoName(), "Slope");
}

// A plant clicked onto a patio lands on the patio; an overlay or a text label, whose picks take the terrain only, land
// beneath it.
TEST_F(AddToolsTest, APlantLandsOnAPatioAndAnOverlayBeneathIt)
{
    auto* patio = static_cast<TestPatio*>(ObjectTable::Get().CreateObject(TestPatio::classId));
    patio->PlaceAt(Vec3(300, 5, 300), 40.0f);
    scene->AddObject(patio, false);
    Fresh(ClassIds::AddPlantTool);
    Make(Gesture::Click, 300, 300);
    auto* plant = dynamic_cast<Plant*>(Made());
    ASSERT_NE(plant, nullptr);
    EXPECT_NEAR(plant->GetPosition().y, 45.0f, 1e-3f);
    Fresh(ClassIds::AddOverlayTool);
    Make(Gesture::Click, 300, 300);
    auto* overlay = dynamic_cast<Overlay*>(Made());
    ASSERT_NE(overlay, nullptr);
    EXPECT_NEAR(overlay->GetPosition().y, 5.0f, 1e-3f);
    EXPECT_EQ(host.pickModes.back(), RayQuery::kTerrain);
    // A text label too lands on the terrain beneath the patio.
    Fresh(ClassIds::AddTextTool);
    Make(Gesture::Click, 300, 300);
    auto* label = dynamic_cast<Text*>(Made());
    ASSERT_NE(label, nullptr);
    EXPECT_NEAR(label->GetPosition().y, 5.0f, 1e-3f);
    EXPECT_EQ(host.pickModes.back(), RayQuery::kTerrain);
}

// The scene's compass, which no add tool makes, is dragged by the Move tool like any object; the undo step puts it
// back where the landscape's settings had it.
TEST_F(AddToolsTest, TheMoveToolDragsTheScenesCompassAndUndoPutsItBack)
{
    auto* compass = dynamic_cast<Compass*>(scene->GetCompass());
    if (!compass) {
        // This fixture's scene starts before the object classes join: the compass comes as the scene makes it.
        compass = static_cast<Compass*>(ObjectTable::Get().CreateObject(ClassIds::Compass));
        scene->AddObject(compass, false);
    }
    ASSERT_NE(compass, nullptr);
    Settings::Get()->compassPos = Vec3(300.0f, 0.0f, 300.0f);
    Settings::Get()->compassSize = 120.0f;
    compass->Rebuild();
    scene->SetTool(ClassIds::MoveTool);
    NextFrame();
    // A click selects it, a drag then moves it.
    Click(ScreenPoint(300, 300));
    EXPECT_TRUE(compass->IsSelected());
    const int steps = UndoCount();
    Drag(ScreenPoint(300, 300), ScreenPoint(340, 320));
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_NEAR(Settings::Get()->compassPos.x, 340.0f, 1e-3f);
    EXPECT_NEAR(Settings::Get()->compassPos.z, 320.0f, 1e-3f);
    EXPECT_NEAR(compass->GetTransform()._41, 340.0f, 1e-3f);
    app.GetUndoStack().Undo();
    EXPECT_NEAR(Settings::Get()->compassPos.x, 300.0f, 1e-3f);
    EXPECT_NEAR(Settings::Get()->compassPos.z, 300.0f, 1e-3f);
    EXPECT_NEAR(compass->GetTransform()._41, 300.0f, 1e-3f);
}

// In perspective the overlay's preview shows with flag 14 on whatever the default says; the overlay made keeps the
// default. With keep-aspect set, the panel's second size follows the texture's proportions; the picture's the same.
TEST_F(AddToolsTest, TheOverlayPreviewInPerspectiveAndTheSizesFollowingTheAspect)
{
    Overlay::DefaultProps().SetString(Overlay::kPropShowInPersp, "0");
    Overlay::DefaultProps().SetString(Overlay::kPropKeepAspect, "1");
    Overlay::DefaultProps().SetString(Overlay::kPropWidth, "120");
    host.topDown = false;
    auto* tool = static_cast<SingleClickTool*>(Fresh(ClassIds::AddOverlayTool));
    Move(ScreenPoint(200, 200));
    auto* preview = dynamic_cast<Overlay*>(tool->GetPreview());
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->GetShowInPersp());
    const float aspect = preview->GetAspectRatio();
    ASSERT_TRUE(std::isfinite(aspect) && aspect > 0.0f);
    EXPECT_NEAR(Overlay::DefaultProps().GetFloat(Overlay::kPropLength, -1.0f), 120.0f / aspect, 1e-3f);
    Press(ScreenPoint(200, 200));
    auto* overlay = dynamic_cast<Overlay*>(Made());
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->GetShowInPersp());
    // Seen from straight above the preview shows the default.
    host.topDown = true;
    tool = static_cast<SingleClickTool*>(Fresh(ClassIds::AddOverlayTool));
    Move(ScreenPoint(200, 200));
    ASSERT_NE(tool->GetPreview(), nullptr);
    EXPECT_FALSE(static_cast<Overlay*>(tool->GetPreview())->GetShowInPersp());
    host.topDown = false;

    Picture::DefaultProps().SetString(Picture::kPropAspect, "1");
    Picture::DefaultProps().SetString(Picture::kPropWidth, "90");
    tool = static_cast<SingleClickTool*>(Fresh(ClassIds::AddPictureTool));
    Move(ScreenPoint(200, 200));
    auto* picture = dynamic_cast<Picture*>(tool->GetPreview());
    ASSERT_NE(picture, nullptr);
    const float pictureAspect = picture->GetTextureAspect();
    if (std::isfinite(pictureAspect) && pictureAspect > 0.0f) {
        EXPECT_NEAR(Picture::DefaultProps().GetFloat(Picture::kPropHeight, -1.0f), 90.0f / pictureAspect, 1e-3f);
    }
}

// Damaged defaults of a landscape's "[DefaultProps]" (missing, not a number, infinite, far out of range, text) give
// every tool's designed values: each makes a finite object with an extent, and nothing crashes.
TEST_F(AddToolsTest, DamagedDefaultsMakeSoundObjectsWithEveryTool)
{
    for (const char* damage : {"nan", "inf", "-inf", "1e30", "-1e30", "text", ""}) {
        SCOPED_TRACE(damage);
        for (PropList* list : BuiltDefaultLists())
            for (int i = 0; i < list->GetCount(); ++i)
                if ((*list)[i].type == Prop::kTypeNumber)
                    (*list)[i].value = damage;
        for (const BuiltTool& built : BuiltTools()) {
            SCOPED_TRACE(built.toolClass);
            Fresh(ClassIdOf(built.toolClass));
            Make(built.gesture, 100, 100);
            Object* object = Made();
            ASSERT_NE(object, nullptr);
            EXPECT_TRUE(Finite(object->GetPosition()));
            const Box& bounds = object->GetBounds();
            EXPECT_TRUE(Finite(bounds.min) && Finite(bounds.max));
            if (Shape* shape = object->GetShape()) {
                for (int i = 0; i < shape->GetNumPoints(); ++i)
                    EXPECT_TRUE(Finite(shape->GetPoint(i)));
            }
            NextFrame();
        }
    }
}

// A height grid default naming a huge subdivision is held to the grid's range before the grid is made.
TEST_F(AddToolsTest, AHugeGridSubdivisionIsHeldToTheClasssRange)
{
    HeightGrid::DefaultProps().SetString(HeightGrid::kPropWidthPoints, "2000000000");
    HeightGrid::DefaultProps().SetString(HeightGrid::kPropLengthPoints, "-7");
    Fresh(ClassIds::AddHeightGridTool);
    Make(Gesture::TwoPoints, 100, 100);
    auto* grid = dynamic_cast<HeightGrid*>(Made());
    ASSERT_NE(grid, nullptr);
    EXPECT_LE(grid->Grid().GetNumU(), GridPatch::kMaxPoints);
    EXPECT_GE(grid->Grid().GetNumV(), GridPatch::kMinPoints);
}

// An outline stops taking points at the most an outline holds; the rubber line still follows.
TEST_F(AddToolsTest, AnOutlineStopsAtTheMostPointsAnOutlineHolds)
{
    auto* tool = static_cast<AddShapeTool*>(Fresh(ClassIds::AddEdgingTool));
    for (int i = 0; i < Shape::kMaxPoints + 10; ++i) {
        const ScreenPoint at(10 + (i % 70) * 10, 20 + (i / 70) * 10);
        tool->OnMouseMove(at);
        Press(at);
    }
    EXPECT_EQ(tool->GetPoints().Size(), Shape::kMaxPoints);
}

// A click off the ground makes nothing and the tool stays, in every tool; ESC gives the selection back.
TEST_F(AddToolsTest, AClickOffTheGroundMakesNothingAndEscGivesTheSelectionBack)
{
    ToolTestObject* kept = Add("kept", Vec3(700, 0, 700));
    for (const BuiltTool& built : BuiltTools()) {
        // The wall, stairs and gate tools take no ground: they hang on the nearest house, patio, deck or fence
        // wherever the cursor is (their own tests).
        if (built.gesture == Gesture::OnWall || built.gesture == Gesture::OnPatio || built.gesture == Gesture::OnDeck ||
            built.gesture == Gesture::OnFence)
            continue;
        SCOPED_TRACE(built.toolClass);
        scene->Select({kept});
        CreateTool* tool = Fresh(ClassIdOf(built.toolClass));
        EXPECT_TRUE(SelectedObjects().empty());
        host.offGroundFromX = 500;
        const int steps = UndoCount();
        Make(built.gesture, 520, 100);
        EXPECT_EQ(UndoCount(), steps);
        EXPECT_EQ(scene->GetTool(), tool);
        host.offGroundFromX = 1000000;
        // A drawing (or a preview) in progress.
        Move(ScreenPoint(100, 100));
        if (built.gesture != Gesture::Click)
            Press(ScreenPoint(100, 100));
        Key(VirtualKey::Escape);
        EXPECT_EQ(scene->GetToolClassId(), ClassIds::MoveTool);
        EXPECT_EQ(SelectedObjects(), std::vector<Object*>{kept});
        NextFrame();
        EXPECT_EQ(UndoCount(), steps);
    }
}

// The door tool: in a landscape without a house nothing shows and a click adds nothing; with a house the preview
// hangs on the wall nearest to the point under the cursor, also over ground far from the house, and a click adds
// the door as "Door".
TEST_F(AddToolsTest, TheDoorToolHangsItsPreviewOnTheNearestWallOfAnyHouse)
{
    auto* ground = static_cast<TestPatio*>(ObjectTable::Get().CreateObject(TestPatio::classId));
    ground->PlaceAt(Vec3(600, 0, 600), 1000.0f);
    scene->AddObject(ground, true);
    auto* tool = dynamic_cast<AddWallObjectTool*>(Fresh(ClassIds::AddDoorTool));
    ASSERT_NE(tool, nullptr);
    const int steps = UndoCount();
    Move(ScreenPoint(300, 300));
    ASSERT_NE(tool->GetPreview(), nullptr);
    EXPECT_FALSE(tool->IsPreviewAttached());
    Press(ScreenPoint(300, 300));
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_TRUE(ObjectsOf<Door>().empty());
    // A house far away: the preview over the ground here hangs on its nearest wall.
    Building* house = MakeHouseUnder(900, 900);
    // Above the horizon the ray meets nothing: a new preview hangs nowhere and a click adds nothing.
    host.skyAboveRow = 100;
    Move(ScreenPoint(950, 50));
    EXPECT_FALSE(tool->IsPreviewAttached());
    Press(ScreenPoint(950, 50));
    EXPECT_EQ(UndoCount(), steps);
    host.skyAboveRow = -1000000;
    Move(ScreenPoint(950, 300));
    ASSERT_TRUE(tool->IsPreviewAttached());
    EXPECT_EQ(tool->GetWallPreview()->GetHost(), house);
    const Matrix placed = tool->GetWallPreview()->GetTransform();
    EXPECT_NEAR(placed._41, 950.0f, 0.5f);
    EXPECT_NEAR(placed._43, 900.0f, 0.5f);
    Press(ScreenPoint(950, 300));
    ASSERT_EQ(ObjectsOf<Door>().size(), 1u);
    EXPECT_EQ(ObjectsOf<Door>()[0]->GetHost(), house);
    EXPECT_EQ(app.GetUndoName(), "Door");
    // The house takes the door as its dependent.
    std::vector<Object*> dependents;
    house->CollectDependents(dependents, -1);
    EXPECT_EQ(dependents.size(), 1u);
}

// The patio stairs tool: in a landscape without a patio nothing shows and a click adds nothing, even over a walkway
// of another kind; with a patio the preview stands on the patio edge nearest to the point under the cursor, also over
// ground far from the patio, and a click adds the stairs as "Patio Stairs".
TEST_F(AddToolsTest, ThePatioStairsToolPutsItsPreviewOnTheNearestPatioEdge)
{
    auto* ground = static_cast<TestPatio*>(ObjectTable::Get().CreateObject(TestPatio::classId));
    ground->PlaceAt(Vec3(600, 0, 600), 1000.0f);
    scene->AddObject(ground, true);
    auto* tool = dynamic_cast<AddPatioStairsTool*>(Fresh(ClassIds::AddPatioStairsTool));
    ASSERT_NE(tool, nullptr);
    const int steps = UndoCount();
    Move(ScreenPoint(300, 300));
    ASSERT_NE(tool->GetPreview(), nullptr);
    EXPECT_FALSE(tool->IsPreviewAttached());
    Press(ScreenPoint(300, 300));
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_TRUE(ObjectsOf<PatioStairs>().empty());
    // A patio far away: the preview over the ground here stands on its nearest edge, the one along z = 900.
    Patio* patio = MakePatioUnder(900, 900);
    Move(ScreenPoint(950, 300));
    ASSERT_TRUE(tool->IsPreviewAttached());
    EXPECT_EQ(tool->GetStairsPreview()->GetHost(), patio);
    const Matrix placed = tool->GetStairsPreview()->GetTransform();
    EXPECT_NEAR(placed._41, 950.0f, 0.5f);
    EXPECT_NEAR(placed._43, 900.0f, 0.5f);
    Press(ScreenPoint(950, 300));
    ASSERT_EQ(ObjectsOf<PatioStairs>().size(), 1u);
    EXPECT_EQ(ObjectsOf<PatioStairs>()[0]->GetHost(), patio);
    EXPECT_EQ(app.GetUndoName(), "Patio Stairs");
    std::vector<Object*> dependents;
    patio->CollectDependents(dependents, -1);
    EXPECT_EQ(dependents.size(), 1u);
}

// The deck stairs tool: in a landscape without a deck nothing shows and a click adds nothing; with a deck the preview
// hangs on the edge nearest to the point under the cursor, never on a house, and a click adds the stairs as "Deck
// Stairs", which the deck then lists as its dependents.
TEST_F(AddToolsTest, TheDeckStairsToolHangsItsPreviewOnlyOnDecks)
{
    auto* ground = static_cast<TestPatio*>(ObjectTable::Get().CreateObject(TestPatio::classId));
    ground->PlaceAt(Vec3(600, 0, 600), 1000.0f);
    scene->AddObject(ground, true);
    MakeHouseUnder(200, 200);
    auto* tool = dynamic_cast<AddDeckStairsTool*>(Fresh(ClassIds::AddDeckStairsTool));
    ASSERT_NE(tool, nullptr);
    const int steps = UndoCount();
    Move(ScreenPoint(210, 190));
    ASSERT_NE(tool->GetPreview(), nullptr);
    EXPECT_FALSE(tool->IsPreviewAttached());
    Press(ScreenPoint(210, 190));
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_TRUE(ObjectsOf<DeckStairs>().empty());
    // A deck far away: the preview beside the house hangs on the deck's nearest edge all the same.
    Deck* deck = MakeDeckUnder(900, 900);
    Move(ScreenPoint(950, 300));
    ASSERT_TRUE(tool->IsPreviewAttached());
    EXPECT_EQ(tool->GetStairsPreview()->GetHost(), deck);
    const Matrix placed = tool->GetStairsPreview()->GetTransform();
    EXPECT_NEAR(placed._41, 950.0f, 0.5f);
    EXPECT_NEAR(placed._43, 900.0f, 0.5f);
    Press(ScreenPoint(950, 300));
    ASSERT_EQ(ObjectsOf<DeckStairs>().size(), 1u);
    EXPECT_EQ(ObjectsOf<DeckStairs>()[0]->GetHost(), deck);
    EXPECT_EQ(app.GetUndoName(), "Deck Stairs");
    std::vector<Object*> dependents;
    deck->CollectDependents(dependents, -1);
    EXPECT_EQ(dependents, std::vector<Object*>{ObjectsOf<DeckStairs>()[0]});
}

// The gate tool snaps only to fences: without one (a house is no host of gates) nothing shows and a click adds
// nothing; with a fence the preview stands in its nearest segment, over ground far from it too, and a click adds the
// gate, which the fence takes as its dependent and opens for.
TEST_F(AddToolsTest, TheGateToolSnapsItsPreviewIntoTheNearestFenceOnly)
{
    auto* ground = static_cast<TestPatio*>(ObjectTable::Get().CreateObject(TestPatio::classId));
    ground->PlaceAt(Vec3(600, 0, 600), 1000.0f);
    scene->AddObject(ground, true);
    auto* tool = dynamic_cast<AddFenceGateTool*>(Fresh(ClassIds::AddFenceGateTool));
    ASSERT_NE(tool, nullptr);
    MakeHouseUnder(100, 100);
    const int steps = UndoCount();
    Move(ScreenPoint(150, 90));
    ASSERT_NE(tool->GetPreview(), nullptr);
    EXPECT_FALSE(tool->IsPreviewAttached());
    Press(ScreenPoint(150, 90));
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_TRUE(ObjectsOf<FenceGate>().empty());
    Fence* fence = MakeFenceUnder(600, 600);
    Move(ScreenPoint(700, 300));
    ASSERT_TRUE(tool->IsPreviewAttached());
    EXPECT_EQ(tool->GetGatePreview()->GetHost(), fence);
    const Matrix placed = tool->GetGatePreview()->GetTransform();
    EXPECT_NEAR(placed._41, 700.0f, 0.5f);
    EXPECT_NEAR(placed._43, 600.0f, 0.5f);
    Press(ScreenPoint(700, 300));
    ASSERT_EQ(ObjectsOf<FenceGate>().size(), 1u);
    EXPECT_EQ(ObjectsOf<FenceGate>()[0]->GetHost(), fence);
    EXPECT_EQ(app.GetUndoName(), "Fence Gate");
    std::vector<Object*> dependents;
    fence->CollectDependents(dependents, -1);
    EXPECT_EQ(dependents.size(), 1u);
    NextFrame();
    bool opened = false;
    for (const FenceSpan& span : fence->GetLayout().spans)
        opened = opened || span.gap;
    EXPECT_TRUE(opened);
}

// The fence takes the panel's style, texture, elevation and check boxes; the boundary its colour.
TEST_F(AddToolsTest, TheFenceAndTheBoundaryTakeTheirPanelsValues)
{
    PropList& defaults = Fence::DefaultProps();
    defaults.SetString(Fence::kPropStyle, "data\\deck_fence\\fence_style\\fence style3.sty");
    defaults.SetString(Fence::kPropTexture, "data\\deck_fence\\cedar1.jpg");
    defaults.SetString(Fence::kPropStepped, "1");
    Fresh(ClassIds::AddFenceTool);
    Make(Gesture::Outline, 100, 100);
    auto* fence = dynamic_cast<Fence*>(Made());
    ASSERT_NE(fence, nullptr);
    EXPECT_EQ(fence->GetStyle(), "data\\deck_fence\\fence_style\\fence style3.sty");
    EXPECT_EQ(fence->GetTextureName(), "data\\deck_fence\\cedar1.jpg");
    EXPECT_TRUE(fence->GetStyleValues().stepped);
    EXPECT_EQ(fence->GetStyleValues().railStyle, 1) << "the style file was read";
    LotBoundary::DefaultProps().SetString(LotBoundary::kPropColor, "4278190335");
    Fresh(ClassIds::AddLotBoundaryTool);
    Make(Gesture::Outline, 300, 100);
    auto* boundary = dynamic_cast<LotBoundary*>(Made());
    ASSERT_NE(boundary, nullptr);
    EXPECT_EQ(boundary->GetColor(), 4278190335u);
    EXPECT_GT(boundary->GetArea(), 0.0f);
}
