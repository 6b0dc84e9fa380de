// The panels of the object classes over real objects on a small terrain: one table over every panel (tool or object
// mode, control-point editing off or on, points and segments selected or not) giving each named group's enabled state
// and the help topic; the cases of their rules one by one ("Corner sharpness" until a point is picked, a wall's
// height, a pond's rock border, a model's tilts and its materials button); "Edit points" pressed twice; "Ungroup"
// asked of the frame after the click; a mixed selection's panel; a list without a group a rule reads; and a panel
// replaced in the middle of a drag.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/base/UndoStack.h"
#include "app/controls/Checkbox.h"
#include "app/controls/ControlEvent.h"
#include "app/document/objects/ControlPointRef.h"
#include "app/document/objects/Group.h"
#include "app/dialogs/FileDialogs.h"
#include "app/document/objects/Shape.h"
#include "core/image/DibSection.h"
#include "core/io/DataFileSystem.h"
#include "core/text/PathUtils.h"
#include "core/text/StringList.h"
#include "engine/preview/PreviewCache.h"
#include "tests/ui/ObjectPanelFixture.h"
#include "ui/panels/structures/AnnotationPanels.h"
#include "ui/panels/GroupPanel.h"
#include "ui/panels/MultiTypePanel.h"
#include "ui/panels/PanelGroups.h"
#include "ui/panels/plants/ModelPanels.h"
#include "ui/panels/plants/TreeEditorPanel.h"
#include "ui/panels/terrain/GroundPanels.h"
#include "ui/panels/terrain/WallPanels.h"
#include "ui/panels/structures/BuildingPanel.h"
#include "ui/panels/structures/PatioPanels.h"
#include "ui/panels/structures/DeckPanels.h"
#include "ui/panels/structures/FencePanels.h"
#include "ui/panels/structures/WallObjectPanels.h"
#include "ui/panels/water/PondPanels.h"
#include "ui/panels/water/WaterFeaturePanels.h"

namespace {

// One state the panels' rules read.
struct State
{
    bool toolMode = false;
    bool editing = false;
    bool points = false;
    bool segments = false;
};

std::string Describe(const State& s)
{
    return std::string(s.toolMode ? "tool" : "object") + (s.editing ? ", point editing" : "") +
           (s.points ? ", a point picked" : "") + (s.segments ? ", a segment picked" : "");
}

// What a named group shows in a state.
enum class Shown
{
    Absent,
    Enabled,
    Disabled,
};

const char* Name(Shown shown)
{
    return shown == Shown::Absent ? "absent" : shown == Shown::Enabled ? "enabled" : "disabled";
}

Shown EnabledIf(bool enabled)
{
    return enabled ? Shown::Enabled : Shown::Disabled;
}

// The rules as the panels' table states them.
Shown EditPoints(const State& s)
{
    return EnabledIf(!s.toolMode);
}
Shown PerPoint(const State& s)
{
    return EnabledIf(!s.editing || s.points);
}
Shown Always(const State&)
{
    return Shown::Enabled;
}
// A group only the object's list has, and untouched there.
Shown ObjectOnly(const State& s)
{
    return s.toolMode ? Shown::Absent : Shown::Enabled;
}

struct Rule
{
    int id;
    std::function<Shown(const State&)> shown;
};

struct Row
{
    const char* panel;
    const int* classId;
    int toolHelp;
    int objectHelp;
    std::vector<Rule> rules;
};

std::vector<Row> Rows()
{
    const auto pointsTool = [](const State& s) { return s.toolMode ? Shown::Disabled : PerPoint(s); };
    const auto toolDisabled = [](const State& s) { return EnabledIf(!s.toolMode); };
    const auto onlyPicked = [](const State& s) { return EnabledIf(s.editing && s.points); };
    return {
        {"RegionPanel", &ClassIds::Region, 133, 563, {{8, EditPoints}, {9, PerPoint}, {6, Always}}},
        {"PathPanel", &ClassIds::Path, 135, 564, {{8, EditPoints}, {9, PerPoint}, {11, PerPoint}}},
        // "Scale evenly" is checked in the defaults: the add tool's length follows the width.
        {"OverlayPanel", &ClassIds::Overlay, 795, 796, {{12, toolDisabled}, {11, Always}, {13, Always}}},
        {"PondPanel",
         &ClassIds::Pond,
         159,
         579,
         {{8, EditPoints},
          {9, PerPoint},
          {15, [](const State& s) { return EnabledIf(s.toolMode || !s.editing || s.segments); }}}},
        {"StreamPanel", &ClassIds::Stream, 160, 580, {{8, EditPoints}, {9, PerPoint}, {11, PerPoint}}},
        {"RockBorderPanel", &ClassIds::RockBorder, 141, 570, {{8, EditPoints}, {9, PerPoint}, {5, Always}}},
        {"EdgingPanel", &ClassIds::Edging, 136, 565, {{7, EditPoints}, {8, PerPoint}, {9, PerPoint}, {10, PerPoint}}},
        // Neither "Auto wall height" nor "Level" checked: the height is per point.
        {"RetWallPanel",
         &ClassIds::RetWall,
         101,
         537,
         {{7, EditPoints}, {8, PerPoint}, {9, PerPoint}, {10, PerPoint}, {12, Always}, {13, Always}}},
        {"AreaGraderPanel", &ClassIds::AreaGrader, 787, 788, {{8, EditPoints}, {9, PerPoint}, {4, Always}}},
        {"PathGraderPanel",
         &ClassIds::PathGrader,
         789,
         790,
         {{4, EditPoints}, {5, PerPoint}, {6, PerPoint}, {7, PerPoint}}},
        {"SlopePanel", &ClassIds::Slope, 149, 572, {{4, EditPoints}, {5, Always}, {6, Always}}},
        {"HeightGridPanel", &ClassIds::HeightGrid, 150, 573, {{8, EditPoints}, {9, pointsTool}, {6, Always}}},
        {"HeightMapPanel", &ClassIds::HeightMap, 151, 574, {{5, toolDisabled}, {6, toolDisabled}, {7, Always}}},
        {"PicturePanel", &ClassIds::Picture, 102, 538, {{6, toolDisabled}, {5, Always}, {9, Always}}},
        // The accessory's tilts are free ("Align to terrain" unchecked) and its model is one file.
        {"ModelPanel",
         &ClassIds::Accessory,
         138,
         567,
         {{5, Always}, {11, ObjectOnly}, {12, ObjectOnly}, {13, ObjectOnly}, {15, ObjectOnly}}},
        {"PlantPanel", &ClassIds::Plant, 423, 571, {{4, Always}, {6, Always}}},
        {"RockPanel", &ClassIds::Rock, 140, 569, {{11, ObjectOnly}, {13, ObjectOnly}}},
        {"ColumnPanel", &ClassIds::Column, 778, 779, {{11, ObjectOnly}, {13, ObjectOnly}, {15, ObjectOnly}}},
        {"LightPanel", &ClassIds::Light, 784, 568, {{11, ObjectOnly}, {13, ObjectOnly}, {17, Always}}},
        {"HedgePanel", &ClassIds::Hedge, 782, 783, {{8, EditPoints}, {9, PerPoint}, {10, PerPoint}, {11, PerPoint}}},
        // The designers' panels: every row open, "Save..." only over designers.
        {"TreeEditorPanel", &ClassIds::TreeEditor, 635, 635, {{10, Always}, {14, Always}, {56, ObjectOnly}}},
        {"TreeEditorPanel", &ClassIds::ShrubEditor, 635, 635, {{10, Always}, {50, Always}, {56, ObjectOnly}}},
        {"FountainPanel", &ClassIds::Fountain, 162, 582, {{5, Always}, {11, ObjectOnly}, {15, ObjectOnly}}},
        {"WaterfallPanel", &ClassIds::Waterfall, 161, 581, {{5, Always}, {11, ObjectOnly}, {15, ObjectOnly}}},
        // The jet keeps the accessory's "Scale evenly" only over objects; its own rows are open in both.
        {"JumpingJetPanel", &ClassIds::JumpingJet, 163, 583, {{17, Always}, {22, Always}, {14, ObjectOnly}}},
        {"SprinklerHeadPanel", &ClassIds::SprinklerHead, 799, 817, {{17, Always}, {18, Always}, {19, Always}}},
        {"SprinklerLinePanel", &ClassIds::SprinklerLine, 797, 798, {{5, EditPoints}, {4, Always}, {6, Always}}},
        // A camera path's per-point values and its view from the picked point: only point by point.
        {"LiveviewCameraPanel",
         &ClassIds::LiveviewCamera,
         156,
         576,
         {{6, EditPoints},
          {7, onlyPicked},
          {8, onlyPicked},
          {9, onlyPicked},
          {10, onlyPicked},
          {11, onlyPicked},
          {12, onlyPicked},
          {13, [](const State& s) { return s.toolMode ? Shown::Absent : EnabledIf(s.editing && s.points); }},
          {4, Always}}},
        // "Gable roof" only over picked walls while points are edited, never in the add tool's panel.
        {"BuildingPanel",
         &ClassIds::Building,
         95,
         504,
         {{10, EditPoints},
          {11, [](const State& s) { return EnabledIf(!s.toolMode && s.editing && s.segments); }},
          {8, Always}}},
        // "Railing" open outside point editing (every edge) and over picked segments in it.
        {"DeckPanel",
         &ClassIds::Deck,
         99,
         535,
         {{8, EditPoints}, {9, [](const State& s) { return EnabledIf(s.toolMode || !s.editing || s.segments); }}}},
        // "Total height" greyed while the height is measured from the ground.
        {"DeckStairsPanel",
         &ClassIds::DeckStairs,
         100,
         536,
         {{7, Always}, {8, [](const State&) { return Shown::Disabled; }}, {4, Always}}},
        // Fences: the advanced style values and "Save style..." only over fences; the gate has no rules; the lot
        // boundary's area and acres only over boundaries.
        {"FencePanel",
         &ClassIds::Fence,
         98,
         534,
         {{7, EditPoints}, {4, Always}, {9, Always}, {5, Always}, {12, ObjectOnly}, {22, ObjectOnly}}},
        {"FenceGatePanel", &ClassIds::FenceGate, 780, 781, {{4, Always}, {5, Always}, {6, Always}, {7, Always}}},
        {"LotBoundaryPanel",
         &ClassIds::LotBoundary,
         152,
         575,
         {{5, EditPoints}, {4, Always}, {6, ObjectOnly}, {7, ObjectOnly}}},
        {"DimensionPanel", &ClassIds::Dimension, 158, 578, {{6, EditPoints}, {4, Always}, {5, Always}}},
        {"TextPanel", &ClassIds::Text, 157, 577, {{4, Always}, {5, Always}, {8, Always}, {10, Always}}},
        // What hangs on house walls: the size only over objects, the elevation (and a light's colour) in both.
        {"WindowPanel", &ClassIds::Window, 97, 533, {{4, Always}, {5, ObjectOnly}, {6, ObjectOnly}, {7, Always}}},
        {"DoorPanel", &ClassIds::Door, 96, 505, {{4, Always}, {5, ObjectOnly}, {6, ObjectOnly}, {7, Always}}},
        {"BuildingLightPanel",
         &ClassIds::BuildingLight,
         716,
         717,
         {{4, Always}, {5, ObjectOnly}, {6, ObjectOnly}, {7, Always}, {9, Always}}},
        {"PatioPanel", &ClassIds::Patio, 894, 895, {{9, EditPoints}, {10, Always}, {4, Always}}},
        // "Auto-calculate height" is checked in the defaults and on the stairs made from them: the height is
        // measured, not typed.
        {"PatioStairsPanel",
         &ClassIds::PatioStairs,
         896,
         897,
         {{7, Always}, {8, [](const State&) { return Shown::Disabled; }}, {4, Always}}}};
}

Shown ShownBy(PropDlg& panel, int id)
{
    UIElement* group = panel.FindGroup(id);
    if (!group)
        return Shown::Absent;
    return EnabledIf(group->IsEnabled());
}

// The frame's client window as the panels see it: it takes the commands posted to it.
class CommandHost : public QWidget
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() == ControlEvent::EventType()) {
            const auto* notification = static_cast<ControlEvent*>(e);
            if (notification->Message() == ControlEvent::kCommand) {
                commands.push_back(notification->Id());
                if (onCommand)
                    onCommand(notification->Id());
            }
            return true;
        }
        return QWidget::event(e);
    }
    std::vector<int> commands;
    std::function<void(int)> onCommand;
};

// The scene's requests of the windows, with the panels of the program's factory for an empty or mixed selection.
class FactoryShell : public RecordingSceneShell
{
public:
    std::unique_ptr<PropertyPanel> CreateEmptyPanel() override { return PropertyPanelFactory::Get().CreateEmpty(); }
    std::unique_ptr<PropertyPanel> CreateMultiTypePanel(const std::vector<Object*>& selection) override
    {
        return PropertyPanelFactory::Get().CreateMultiType(selection);
    }
};

class ObjectPanelsTest : public ObjectPanelTest
{
protected:
    void TearDown() override
    {
        // The panels go before the landscape's registries, which their pictures hold previews of.
        panel.reset();
        factoryShell.panel.reset();
        factoryShellInstall.Restore();
        ObjectPanelTest::TearDown();
    }

    // The first point that can be picked with the next one (a height grid's edge points cannot), or -1.
    static int FirstPickablePair(Object& object)
    {
        const auto pickable = [&](int index) {
            object.SetPointSelected(index, true);
            const bool picked = object.IsPointSelected(index);
            object.SetPointSelected(index, false);
            return picked;
        };
        for (int i = 0; i + 1 < object.GetNumPoints(); ++i)
            if (pickable(i) && pickable(i + 1))
                return i;
        return -1;
    }
    // The scene in the state: the object selected alone, the mode, and a point of it picked, with the next one when
    // a segment is.
    void Enter(Object& object, const State& s)
    {
        scene->Select({&object});
        scene->SetSubObjectMode(s.editing);
        std::vector<ControlPointRef> points;
        const int first = FirstPickablePair(object);
        if (s.points)
            points.emplace_back(&object, first);
        if (s.segments)
            points.emplace_back(&object, first + 1);
        scene->SelectPoints(points);
    }
    // The scene's side panel, as the frame shows it, once the selection's panel is made.
    PropDlg* ShownPanel() { return dynamic_cast<PropDlg*>(factoryShell.GetPanel()); }
    void UseFactoryShell()
    {
        factoryShellInstall.Install(&factoryShell);
        // The Move tool, made again so that it works on the selection.
        TestTool::worksOnSelection = true;
        scene->SetTool(ClassIds::SelectTool);
        scene->SetTool(ClassIds::MoveTool);
    }

    FactoryShell factoryShell;
    ScopedInstall<SceneShell> factoryShellInstall;
};

} // namespace

// ---- The table of every panel

TEST_F(ObjectPanelsTest, EveryPanelEnablesItsGroupsByItsRulesAndOpensItsHelpTopic)
{
    std::vector<State> states;
    for (const bool toolMode : {false, true})
        for (const bool editing : {false, true})
            for (const bool points : {false, true})
                for (const bool segments : {false, true})
                    if (points || !segments)
                        states.push_back({toolMode, editing, points, segments});
    int checked = 0;
    float x = 300.0f;
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.panel);
        Object* object = MakeOf(*row.classId, x, 600.0f);
        x += 300.0f;
        ASSERT_NE(object, nullptr);
        const bool hasPoints = FirstPickablePair(*object) >= 0;
        for (const State& s : states) {
            if ((s.points || s.segments) && !hasPoints)
                continue;
            SCOPED_TRACE(Describe(s));
            Enter(*object, s);
            PropDlg* shown = s.toolMode ? OpenDefaults(*row.classId) : OpenOver({object});
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->IsDefaultPropsMode(), s.toolMode);
            EXPECT_EQ(shown->GetHelpId(), s.toolMode ? row.toolHelp : row.objectHelp);
            EXPECT_EQ(shown->GetHelpContextId(), shown->GetHelpId());
            for (const Rule& rule : row.rules) {
                const Shown expected = rule.shown(s);
                EXPECT_EQ(Name(ShownBy(*shown, rule.id)), std::string(Name(expected))) << "group " << rule.id;
                ++checked;
            }
            // The "Edit points" toggle shows the scene's mode in object mode.
            for (const Rule& rule : row.rules)
                if (auto* toggle = dynamic_cast<UIToggleGroup*>(shown->FindGroup(rule.id)))
                    EXPECT_EQ(toggle->GetState(), s.toolMode ? -1 : s.editing ? 1 : 0);
        }
        scene->SetSubObjectMode(false);
    }
    EXPECT_GT(checked, 500);
}

// ---- The rules one by one

TEST_F(ObjectPanelsTest, CornerSharpnessGreysInPointEditingUntilAPointIsPicked)
{
    Object* region = MakeOf(ClassIds::Region);
    UseFactoryShell();
    scene->Select({region});
    scene->UpdatePanelForSelection();
    auto* shown = dynamic_cast<RegionPanel*>(ShownPanel());
    ASSERT_NE(shown, nullptr);
    UIElement* sharpness = shown->FindGroup(Region::kPropSharpness);
    ASSERT_NE(sharpness, nullptr);
    EXPECT_TRUE(sharpness->IsEnabled());
    scene->SetSubObjectMode(true);
    scene->UpdatePanelForSelection();
    // The same panel refreshed in place.
    EXPECT_EQ(ShownPanel(), shown);
    EXPECT_FALSE(sharpness->IsEnabled());
    scene->SelectPoints({ControlPointRef(region, 2)});
    scene->UpdatePanelForSelection();
    EXPECT_TRUE(sharpness->IsEnabled());
    scene->SelectPoints({});
    scene->UpdatePanelForSelection();
    EXPECT_FALSE(sharpness->IsEnabled());
    scene->SetSubObjectMode(false);
    scene->UpdatePanelForSelection();
    EXPECT_TRUE(sharpness->IsEnabled());
}

TEST_F(ObjectPanelsTest, AnAutomaticWallHeightStaysGreyedInEveryModeAndALevelWallOnlyInPointEditing)
{
    struct Case
    {
        bool autoHeight;
        bool level;
    };
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(std::string(c.autoHeight ? "auto height" : "") + (c.level ? " level" : ""));
        Object* wall = MakeOf(ClassIds::RetWall);
        wall->SetPropertyText(RetWall::kPropAutoHeight, c.autoHeight ? "1" : "0", nullptr);
        wall->SetPropertyText(RetWall::kPropLevel, c.level ? "1" : "0", nullptr);
        PropList& defaults = Object::DefaultPropsOf(ClassIds::RetWall);
        defaults[defaults.Find(RetWall::kPropAutoHeight)].value = c.autoHeight ? "1" : "0";
        defaults[defaults.Find(RetWall::kPropLevel)].value = c.level ? "1" : "0";
        for (const bool toolMode : {false, true})
            for (const bool editing : {false, true})
                for (const bool points : {false, true}) {
                    const State s{toolMode, editing, points, false};
                    SCOPED_TRACE(Describe(s));
                    Enter(*wall, s);
                    PropDlg* shown = toolMode ? OpenDefaults(ClassIds::RetWall) : OpenOver({wall});
                    ASSERT_NE(dynamic_cast<RetWallPanel*>(shown), nullptr);
                    const bool expected = !c.autoHeight && !editing;
                    EXPECT_EQ(shown->FindGroup(RetWall::kPropHeight)->IsEnabled(), expected);
                }
        scene->SetSubObjectMode(false);
        panel.reset();
        scene->DeleteObject(wall, true);
    }
}

TEST_F(ObjectPanelsTest, APondsRockBorderFollowsTheSelectedSegmentsOfTheSelectedPondsInPointEditing)
{
    Object* first = MakeOf(ClassIds::Pond, 300.0f, 300.0f);
    Object* second = MakeOf(ClassIds::Pond, 900.0f, 900.0f);
    scene->Select({first, second});
    OpenOver({first, second});
    auto* shown = dynamic_cast<PondPanel*>(panel.get());
    ASSERT_NE(shown, nullptr);
    UIElement* rockBorder = shown->FindGroup(Pond::kPropRockEdge);
    ASSERT_NE(rockBorder, nullptr);
    struct Case
    {
        bool editing;
        std::vector<ControlPointRef> points;
        bool enabled;
    };
    const Case cases[] = {
        {false, {}, true},
        {true, {}, false},
        // Two points that are no segment: the first and the third of a square.
        {true, {{first, 0}, {first, 2}}, false},
        // One point of each pond.
        {true, {{first, 0}, {second, 1}}, false},
        {true, {{second, 1}, {second, 2}}, true},
        // The closing segment of the square.
        {true, {{first, 3}, {first, 0}}, true},
        {false, {{first, 0}}, true},
    };
    for (const Case& c : cases) {
        scene->SetSubObjectMode(c.editing);
        scene->SelectPoints(c.points);
        shown->SetObjects({first, second});
        EXPECT_EQ(rockBorder->IsEnabled(), c.enabled) << c.editing << " " << c.points.size();
    }
    scene->SetSubObjectMode(false);
}

TEST_F(ObjectPanelsTest, TickingGableRoofWithTwoOppositeWallsPickedMakesTwoGables)
{
    // A rectangle with a point halfway along each long wall: its two short walls are opposite and share no point.
    auto* house = static_cast<Building*>(MakeOf(ClassIds::Building));
    ASSERT_NE(house, nullptr);
    const Vec3List points{{600, 0, 600}, {840, 0, 600}, {840, 0, 780}, {840, 0, 960}, {600, 0, 960}, {600, 0, 780}};
    house->Init(points, 120.0f, 0.0f, 45.0f, Building::kDefaultRoofTexture, Building::kDefaultWallTexture,
                Building::kDefaultTrimColor);
    scene->Select({house});
    scene->SetSubObjectMode(true);
    scene->SelectPoints({{house, 0}, {house, 1}, {house, 3}, {house, 4}});
    OpenOver({house});
    auto* shown = dynamic_cast<BuildingPanel*>(panel.get());
    ASSERT_NE(shown, nullptr);
    auto* gable = dynamic_cast<UICheckbox*>(shown->FindGroup(Building::kPropGable));
    ASSERT_NE(gable, nullptr);
    EXPECT_TRUE(gable->IsEnabled());
    gable->GetBox()->click();
    QApplication::processEvents();
    EXPECT_EQ(house->GetShape()->GetChannel(0).values, (std::vector<float>{1, 0, 0, 1, 0, 0}));
    EXPECT_TRUE(house->LastBuildSucceeded());
    scene->SetSubObjectMode(false);
}

// A word given to a label's text row replaces its text, one undoable step, and the next update builds the word's
// glyphs; the undo step brings the old word back.
TEST_F(ObjectPanelsTest, ALabelsTextRowReplacesItsWordAndUndoBringsTheOldOneBack)
{
    auto* label = static_cast<Text*>(MakeOf(ClassIds::Text));
    ASSERT_NE(label, nullptr);
    scene->Select({label});
    OpenOver({label});
    auto* shown = dynamic_cast<TextPanel*>(panel.get());
    ASSERT_NE(shown, nullptr);
    auto* row = dynamic_cast<UITextGroup*>(shown->FindGroup(Text::kPropText));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetText(), "Label");
    const int64_t builds = label->GetBuildCount();
    UndoStack& undo = App::Get().GetUndoStack();
    const int steps = undo.GetCount();
    row->SetValue("Bed\nof roses", true, true);
    QApplication::processEvents();
    EXPECT_EQ(label->GetText(), "Bed\nof roses");
    EXPECT_EQ(undo.GetCount(), steps + 1);
    label->Update();
    EXPECT_EQ(label->GetBuildCount(), builds + 1);
    undo.Undo();
    EXPECT_EQ(label->GetText(), "Label");
    EXPECT_TRUE(label->NeedsRebuild());
}

TEST_F(ObjectPanelsTest, AModelsTiltsGreyWhileItAlignsToTheTerrainCheckedOrMixed)
{
    auto* a = static_cast<Accessory*>(MakeOf(ClassIds::Accessory, 300.0f, 300.0f));
    auto* b = static_cast<Accessory*>(MakeOf(ClassIds::Accessory, 600.0f, 300.0f));
    struct Case
    {
        const char* a;
        const char* b;
        bool free;
    };
    for (const Case c : {Case{"0", "0", true}, Case{"1", "1", false}, Case{"1", "0", false}, Case{"0", "1", false}}) {
        SCOPED_TRACE(std::string(c.a) + c.b);
        a->SetPropertyText(Accessory::kPropAlign, c.a, nullptr);
        b->SetPropertyText(Accessory::kPropAlign, c.b, nullptr);
        OpenOver({a, b});
        ASSERT_NE(dynamic_cast<ModelPanel*>(panel.get()), nullptr);
        EXPECT_EQ(panel->FindGroup(Accessory::kPropAngleX)->IsEnabled(), c.free);
        EXPECT_EQ(panel->FindGroup(Accessory::kPropAngleZ)->IsEnabled(), c.free);
        // The turn about y is the model's own whatever the terrain.
        EXPECT_TRUE(panel->FindGroup(Accessory::kPropAngleY)->IsEnabled());
    }
    // A click on the check box frees the tilts at once, and another takes them back.
    a->SetPropertyText(Accessory::kPropAlign, "1", nullptr);
    OpenOver({a});
    auto* align = dynamic_cast<UICheckbox*>(panel->FindGroup(Accessory::kPropAlign));
    ASSERT_NE(align, nullptr);
    EXPECT_FALSE(panel->FindGroup(Accessory::kPropAngleX)->IsEnabled());
    align->GetBox()->click();
    QApplication::processEvents();
    EXPECT_FALSE(a->IsAlignedToTerrain());
    EXPECT_TRUE(panel->FindGroup(Accessory::kPropAngleX)->IsEnabled());
    EXPECT_TRUE(panel->FindGroup(Accessory::kPropAngleZ)->IsEnabled());
    align->GetBox()->click();
    QApplication::processEvents();
    EXPECT_TRUE(a->IsAlignedToTerrain());
    EXPECT_FALSE(panel->FindGroup(Accessory::kPropAngleZ)->IsEnabled());
}

TEST_F(ObjectPanelsTest, EditMaterialsIsLiveForOneModelFileWithTheDialogInstalledAndRunsItOverTheSelection)
{
    auto* bench = static_cast<Accessory*>(MakeOf(ClassIds::Accessory, 300.0f, 300.0f));
    auto* bench2 = static_cast<Accessory*>(MakeOf(ClassIds::Accessory, 600.0f, 300.0f));
    auto* bath = static_cast<Accessory*>(MakeOf(ClassIds::Accessory, 900.0f, 300.0f));
    bath->SetModel("data\\accessory\\birdbath1.ism");
    ASSERT_NE(bench->GetModelName(), bath->GetModelName());
    struct Case
    {
        std::vector<Object*> objects;
        bool dialog;
        bool enabled;
    };
    const Case cases[] = {
        {{bench}, true, true},         {{bench, bench2}, true, true}, {{bench, bath}, true, false},
        {{bath, bench2}, true, false}, {{bench}, false, false},       {{bench, bench2}, false, false},
    };
    for (const Case& c : cases) {
        dialogs.materialsDialog = c.dialog;
        OpenOver(c.objects);
        UIElement* button = panel->FindGroup(Accessory::kPropMaterials);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->IsEnabled(), c.enabled) << c.objects.size() << " " << c.dialog;
    }
    // The click runs the dialog over the selection and the materials it gathered from it.
    dialogs.materialsDialog = true;
    OpenOver({bench, bench2});
    auto* button = dynamic_cast<UIButtonGroup*>(panel->FindGroup(Accessory::kPropMaterials));
    ASSERT_NE(button, nullptr);
    button->click();
    QApplication::processEvents();
    ASSERT_EQ(dialogs.materialObjects.size(), 1u);
    EXPECT_EQ(dialogs.materialObjects[0], (std::vector<Object*>{bench, bench2}));
    CustomMaterialList gathered;
    CollectCustomMaterials({bench, bench2}, gathered);
    EXPECT_FALSE(gathered.IsEmpty());
    EXPECT_EQ(dialogs.materialLists[0], gathered);
    // The add tool's panel has no such button, and its action does nothing there.
    auto* tool = dynamic_cast<ModelPanel*>(OpenDefaults(ClassIds::Accessory));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->FindGroup(Accessory::kPropMaterials), nullptr);
    tool->OnPanelAction(Accessory::kPropMaterials);
    EXPECT_EQ(dialogs.materialObjects.size(), 1u);
}

// ---- The buttons

TEST_F(ObjectPanelsTest, EditPointsPressedTwiceEntersAndLeavesPointEditingWhichOutlivesThePanel)
{
    Object* edging = MakeOf(ClassIds::Edging);
    UseFactoryShell();
    scene->Select({edging});
    scene->UpdatePanelForSelection();
    PropDlg* shown = ShownPanel();
    ASSERT_NE(dynamic_cast<EdgingPanel*>(shown), nullptr);
    auto* toggle = dynamic_cast<UIToggleGroup*>(shown->FindGroup(Edging::kPropEditPoints));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->GetState(), 0);
    EXPECT_TRUE(shown->FindGroup(Edging::kPropWidth)->IsEnabled());

    toggle->click();
    EXPECT_EQ(toggle->GetState(), 1);
    EXPECT_TRUE(toggle->IsChecked());
    EXPECT_TRUE(scene->IsSubObjectMode());
    EXPECT_FALSE(shown->FindGroup(Edging::kPropWidth)->IsEnabled());
    // The next frame's panel update keeps the panel and puts the point form of the Move tool in place.
    scene->UpdatePanelForSelection();
    EXPECT_EQ(ShownPanel(), shown);
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::SubMoveTool);

    toggle->click();
    EXPECT_EQ(toggle->GetState(), 0);
    EXPECT_FALSE(toggle->IsChecked());
    EXPECT_FALSE(scene->IsSubObjectMode());
    EXPECT_TRUE(shown->FindGroup(Edging::kPropWidth)->IsEnabled());

    // In again, and the panel goes: the mode stays the scene's.
    toggle->click();
    ASSERT_TRUE(scene->IsSubObjectMode());
    factoryShell.SetPanel(nullptr);
    EXPECT_TRUE(scene->IsSubObjectMode());
    // A new panel for the same selection shows the mode.
    scene->UpdatePanelForSelection();
    auto* again = dynamic_cast<UIToggleGroup*>(ShownPanel()->FindGroup(Edging::kPropEditPoints));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetState(), 1);
    // A disabled toggle (the add tool's) is left alone.
    OpenDefaults(ClassIds::Edging);
    auto* greyed = dynamic_cast<UIToggleGroup*>(panel->FindGroup(Edging::kPropEditPoints));
    ASSERT_NE(greyed, nullptr);
    EXPECT_EQ(greyed->GetState(), -1);
    panel->OnButton(Edging::kPropEditPoints);
    EXPECT_EQ(greyed->GetState(), -1);
    EXPECT_TRUE(scene->IsSubObjectMode());
}

TEST_F(ObjectPanelsTest, UngroupPostsOneUngroupCommandThatTheFrameTakesAfterTheClickReturned)
{
    Object* a = MakeOf(ClassIds::Region, 300.0f, 300.0f);
    Object* b = MakeOf(ClassIds::Region, 900.0f, 300.0f);
    auto* group = static_cast<Group*>(app.CreateObject(ClassIds::Group));
    group->SetMembers({a, b});
    scene->AddObject(group, true);
    scene->Select({group});
    CommandHost frame;
    // The frame ungroups the selected groups when the command comes.
    frame.onCommand = [&](int id) {
        if (id == GroupPanel::kUngroupCommand)
            scene->DeleteObject(group, true);
    };
    OpenOver({group});
    auto* shown = dynamic_cast<GroupPanel*>(panel.get());
    ASSERT_NE(shown, nullptr);
    shown->setParent(&frame);
    EXPECT_EQ(shown->GetHelpId(), 547);
    auto* ungroup = dynamic_cast<UIButtonGroup*>(shown->FindGroup(GroupPanel::kUngroupButton));
    ASSERT_NE(ungroup, nullptr);
    ungroup->click();
    // The click has returned: the group is still there, and the panel with it.
    EXPECT_TRUE(frame.commands.empty());
    EXPECT_TRUE(scene->HasObject(group));
    QApplication::processEvents();
    EXPECT_EQ(frame.commands, std::vector<int>{GroupPanel::kUngroupCommand});
    EXPECT_FALSE(scene->HasObject(group));
    panel.reset();
}

// ---- Mixed selections and lists without a group

TEST_F(ObjectPanelsTest, APlantAndARockTogetherShowOnlyMultipleTypesSelected)
{
    Object* plant = MakeOf(ClassIds::Plant, 300.0f, 300.0f);
    Object* rock = MakeOf(ClassIds::Rock, 600.0f, 300.0f);
    UseFactoryShell();
    scene->Select({plant, rock});
    scene->SetSubObjectMode(true);
    scene->UpdatePanelForSelection();
    auto* shown = dynamic_cast<MultiTypePanel*>(factoryShell.GetPanel());
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(scene->IsSubObjectMode());
    EXPECT_EQ(shown->GetClassId(), 0);
    EXPECT_FALSE(shown->IsEmpty());
    EXPECT_EQ(shown->GetHelpContextId(), 635);
    ASSERT_EQ(shown->GetChildren().size(), 1u);
    auto* title = dynamic_cast<UITitleGroup*>(shown->GetChildren().front());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetCaption(), "Multiple Types Selected");
    EXPECT_EQ(title->GetId(), 0);
    int windows = 0;
    for (QObject* child : shown->children())
        windows += qobject_cast<QWidget*>(child) ? 1 : 0;
    EXPECT_EQ(windows, 1);
    // The caption fits the panel in the title font.
    EXPECT_LE(QFontMetrics(UITitleGroup::TitleFont()).horizontalAdvance(QStringLiteral("Multiple Types Selected")),
              PropDlg::kWidth - 4);
    // One class again: that class's panel.
    scene->Select({rock});
    scene->UpdatePanelForSelection();
    EXPECT_NE(dynamic_cast<RockPanel*>(factoryShell.GetPanel()), nullptr);
}

TEST_F(ObjectPanelsTest, APanelWhoseListLacksAGroupARuleReadsLeavesThatRuleAlone)
{
    // A model list with "Align to terrain" checked and "Rotate about X" but no "Rotate about Z".
    PropList models = Object::DefaultPropsOf(ClassIds::Accessory);
    models[models.Find(Accessory::kPropAlign)].value = "1";
    models.Add(Prop::FloatNumber(Accessory::kPropAngleX, 2, 0.0f, 0, -359.0f, 359.0f, "Rotate about X"));
    ModelPanel model(&models, ClassIds::Accessory);
    model.CreateControls();
    EXPECT_TRUE(model.FindGroup(Accessory::kPropAngleX)->IsEnabled());
    model.FindGroup(Accessory::kPropAngleX)->Enable(false);
    model.Refresh();
    EXPECT_FALSE(model.FindGroup(Accessory::kPropAngleX)->IsEnabled());

    // A pond over a list without "Rock border", "Edit points" or "Corner sharpness".
    Object* pond = MakeOf(ClassIds::Pond);
    PropList ponds;
    for (const Prop& prop : Object::DefaultPropsOf(ClassIds::Pond))
        if (prop.id != Pond::kPropRockEdge && prop.id != Region::kPropEditPoints && prop.id != Region::kPropSharpness)
            ponds.Add(prop);
    PondPanel tool(&ponds, ClassIds::Pond);
    tool.CreateControls();
    tool.OnButton(Region::kPropEditPoints);
    EXPECT_FALSE(scene->IsSubObjectMode());
    Enter(*pond, State{false, true, false, false});
    tool.Refresh();
    EXPECT_EQ(tool.FindGroup(Pond::kPropRockEdge), nullptr);
    scene->SetSubObjectMode(false);
}

// ---- A panel replaced while a value is dragged

TEST_F(ObjectPanelsTest, APanelReplacedInTheMiddleOfADragRecordsWhatWasAppliedAsOneStep)
{
    auto* region = static_cast<Region*>(MakeOf(ClassIds::Region, 300.0f, 300.0f));
    Object* pond = MakeOf(ClassIds::Pond, 900.0f, 900.0f);
    UseFactoryShell();
    scene->Select({region});
    scene->UpdatePanelForSelection();
    PropDlg* shown = ShownPanel();
    ASSERT_NE(dynamic_cast<RegionPanel*>(shown), nullptr);
    auto* height = dynamic_cast<UIFloatGroup*>(shown->FindGroup(Region::kPropHeight));
    ASSERT_NE(height, nullptr);
    std::string before;
    region->GetPropertyText(Region::kPropHeight, before, nullptr);
    const int steps = app.GetUndoStack().GetCount();
    height->GetSlider()->MoveTo(80, true);
    EXPECT_TRUE(shown->IsEditBegun());
    std::string dragged;
    region->GetPropertyText(Region::kPropHeight, dragged, nullptr);
    EXPECT_NE(dragged, before);
    // The selection moves to the pond while the slider is held: the pond's panel replaces the region's.
    scene->Select({pond});
    scene->UpdatePanelForSelection();
    EXPECT_NE(dynamic_cast<PondPanel*>(ShownPanel()), nullptr);
    EXPECT_EQ(app.GetUndoStack().GetCount(), steps + 1);
    std::string after;
    region->GetPropertyText(Region::kPropHeight, after, nullptr);
    EXPECT_EQ(after, dragged);
    app.GetUndoStack().Undo();
    region->GetPropertyText(Region::kPropHeight, after, nullptr);
    EXPECT_EQ(after, before);
}

// ---- The designers' "Save..."

TEST_F(ObjectPanelsTest, SaveWritesEachSelectedDesignerInSelectionOrderAndStopsAtTheFirstCancel)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "brellow_designer_panel";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto* first = static_cast<TreeEditor*>(MakeOf(ClassIds::TreeEditor, 300.0f, 600.0f));
    auto* second = static_cast<TreeEditor*>(MakeOf(ClassIds::TreeEditor, 600.0f, 600.0f));
    auto* shrub = static_cast<ShrubEditor*>(MakeOf(ClassIds::ShrubEditor, 900.0f, 600.0f));
    auto press = [this] {
        auto* button = dynamic_cast<UIButtonGroup*>(panel->FindGroup(TreeEditor::kPropSave));
        ASSERT_NE(button, nullptr);
        button->click();
        QApplication::processEvents();
    };
    const std::string a = (folder / "a.ism").string();
    const std::string b = (folder / "b.ism").string();

    OpenOver({second, first});
    ASSERT_NE(dynamic_cast<TreeEditorPanel*>(panel.get()), nullptr);
    EXPECT_EQ(panel->GetPropList()->GetCount(), 50) << "the title, 3 sections, 45 values and the button";
    shell.modelAnswers = {""};
    press();
    EXPECT_EQ(shell.modelPrompts.size(), 1u) << "cancelling the first asks no second";

    shell.modelPrompts.clear();
    shell.modelAnswers = {a, b};
    press();
    EXPECT_EQ(shell.modelPrompts, (std::vector<std::string>{"data\\tree\\", "data\\tree\\"}));
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_TRUE(std::filesystem::exists(b));

    shell.modelPrompts.clear();
    OpenOver({shrub});
    EXPECT_EQ(panel->GetPropList()->Find(57), 0) << "the shrub's title first";
    shell.modelAnswers = {(folder / "c.ism").string()};
    press();
    EXPECT_EQ(shell.modelPrompts, std::vector<std::string>{"data\\shrub\\"});
    EXPECT_TRUE(std::filesystem::exists(folder / "c.ism"));

    // The add panel shows the shrub's defaults and has no button.
    shell.modelPrompts.clear();
    auto* tool = dynamic_cast<TreeEditorPanel*>(OpenDefaults(ClassIds::ShrubEditor));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->FindGroup(TreeEditor::kPropSave), nullptr);
    EXPECT_EQ(tool->GetPropList()->GetString(TreeEditor::kPropTrunkTex, ""), "data\\shrub\\bark\\maple.jpg");
    tool->OnPanelAction();
    EXPECT_TRUE(shell.modelPrompts.empty());
    std::filesystem::remove_all(folder);
}

// Stairs on patios: "Total height" greys while "Auto-calculate height" is checked, and opens when it is unchecked
// or the selected stairs differ; a click on the check box opens it at once and builds the stairs to the typed height.
TEST_F(ObjectPanelsTest, TotalHeightFollowsAutoCalculateHeight)
{
    auto* a = static_cast<PatioStairs*>(MakeOf(ClassIds::PatioStairs, 300.0f, 300.0f));
    auto* b = static_cast<PatioStairs*>(MakeOf(ClassIds::PatioStairs, 900.0f, 300.0f));
    ASSERT_TRUE(a->HasPatio());
    ASSERT_TRUE(b->HasPatio());
    struct Case
    {
        const char* a;
        const char* b;
        bool typed;
    };
    for (const Case c : {Case{"1", "1", false}, Case{"0", "0", true}, Case{"1", "0", true}}) {
        SCOPED_TRACE(std::string(c.a) + c.b);
        a->SetPropertyText(PatioStairs::kPropAutoHeight, c.a, nullptr);
        b->SetPropertyText(PatioStairs::kPropAutoHeight, c.b, nullptr);
        OpenOver({a, b});
        ASSERT_NE(dynamic_cast<PatioStairsPanel*>(panel.get()), nullptr);
        EXPECT_EQ(panel->FindGroup(PatioStairs::kPropHeight)->IsEnabled(), c.typed);
        EXPECT_TRUE(panel->FindGroup(PatioStairs::kPropAutoHeight)->IsEnabled());
    }
    a->SetPropertyText(PatioStairs::kPropAutoHeight, "1", nullptr);
    OpenOver({a});
    auto* automatic = dynamic_cast<UICheckbox*>(panel->FindGroup(PatioStairs::kPropAutoHeight));
    ASSERT_NE(automatic, nullptr);
    EXPECT_FALSE(panel->FindGroup(PatioStairs::kPropHeight)->IsEnabled());
    automatic->GetBox()->click();
    QApplication::processEvents();
    EXPECT_FALSE(a->GetAutoHeight());
    EXPECT_TRUE(panel->FindGroup(PatioStairs::kPropHeight)->IsEnabled());
    EXPECT_NEAR(a->GetBuiltHeight(), a->GetStoredHeight(), 1e-4f);
    automatic->GetBox()->click();
    QApplication::processEvents();
    EXPECT_TRUE(a->GetAutoHeight());
    EXPECT_FALSE(panel->FindGroup(PatioStairs::kPropHeight)->IsEnabled());
}

// "Total height" follows "Auto-calculate height" over a selection of stairs: greyed while every one measures its
// height, open when none does or when they differ.
TEST_F(ObjectPanelsTest, TotalHeightOpensUnlessEveryStairsMeasuresItsHeight)
{
    auto* a = static_cast<DeckStairs*>(MakeOf(ClassIds::DeckStairs, 300.0f, 300.0f));
    auto* b = static_cast<DeckStairs*>(MakeOf(ClassIds::DeckStairs, 900.0f, 300.0f));
    ASSERT_TRUE(a && b && a->HasDeck() && b->HasDeck());
    struct Case
    {
        const char* a;
        const char* b;
        bool open;
    };
    for (const Case c : {Case{"1", "1", false}, Case{"0", "0", true}, Case{"1", "0", true}}) {
        SCOPED_TRACE(std::string(c.a) + c.b);
        a->SetPropertyText(DeckStairs::kPropAutoHeight, c.a, nullptr);
        b->SetPropertyText(DeckStairs::kPropAutoHeight, c.b, nullptr);
        OpenOver({a, b});
        ASSERT_NE(dynamic_cast<DeckStairsPanel*>(panel.get()), nullptr);
        EXPECT_EQ(panel->FindGroup(DeckStairs::kPropHeight)->IsEnabled(), c.open);
    }
}
// "Save style..." over a fence: the save dialog of fence styles starts in the style folder, the fence's style is
// written there as a style file, and the style picker's folder lists it beside a preview picture (the chooser shows no
// item without one); a cancelled dialog writes nothing.
TEST_F(ObjectPanelsTest, SaveStyleWritesTheFencesStyleIntoTheStyleFolderWhereThePickerListsIt)
{
    auto* fence = static_cast<Fence*>(MakeOf(ClassIds::Fence));
    ASSERT_NE(fence, nullptr);
    fence->SetPropertyText(Fence::kPropPostHeight, "54", nullptr);
    const std::string title = "saved by test " + std::to_string(::getpid());
    std::vector<FileDialogRequest> requests;
    bool answer = false;
    const FileDialogRunner before = SetFileDialogRunner([&](const FileDialogRequest& request) {
        requests.push_back(request);
        FileDialogAnswer given;
        given.accepted = answer;
        if (answer)
            given.path = request.folder + title + ".sty";
        return given;
    });
    scene->Select({fence});
    auto* shown = dynamic_cast<FencePanel*>(OpenOver({fence}));
    ASSERT_NE(shown, nullptr);
    shown->OnButton(Fence::kPropSaveStyle);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(requests[0].defaultSuffix, "sty");
    EXPECT_NE(requests[0].filter.find("Fence Styles (*.sty)"), std::string::npos) << requests[0].filter;
    EXPECT_TRUE(requests[0].folder.ends_with("data/deck_fence/fence_style/")) << requests[0].folder;
    const std::filesystem::path written = requests[0].folder + title + ".sty";
    EXPECT_FALSE(std::filesystem::exists(written)) << "cancelled: nothing written";
    answer = true;
    shown->OnButton(Fence::kPropSaveStyle);
    SetFileDialogRunner(before);
    ASSERT_TRUE(std::filesystem::exists(written));
    std::ifstream in(written, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("[Class]=Fence\nPostHeight=54.000000\nBoardWidth=", 0), 0u) << text;
    StringList listed;
    DataFileSystem::Get()->ListFiles(FileKindStyle, Fence::kStyleFolder, listed);
    bool found = false;
    for (const std::string& name : listed)
        found = found || name.find(title) != std::string::npos;
    const std::unique_ptr<DibSection> preview = PreviewCache::LoadPreviewFile(written.string());
    const std::filesystem::path previewFile = written.parent_path() / "preview" / ("preview_" + title + ".bmp");
    const bool previewWritten = std::filesystem::exists(previewFile);
    std::filesystem::remove(written);
    std::filesystem::remove(previewFile);
    EXPECT_TRUE(found) << "the style picker's folder lists the new style";
    EXPECT_TRUE(previewWritten) << previewFile;
    ASSERT_NE(preview, nullptr) << "the chooser finds no preview of the new style";
    EXPECT_EQ(preview->Width(), PreviewCache::kSide);
}
