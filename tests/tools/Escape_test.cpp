// Escape while a left press of the selection family runs, where no part of the program gives the key another
// meaning: the press is given up. A drag of objects (Move, Rotate, Scale) or of control points puts them back where
// the press found them and records nothing; a rubber band ends without a change of the selection. The capture is
// released, the rest of the drag and the button's release do nothing more, and a second Escape (nothing in
// progress) is not the tool's. A navigation drag keeps the key.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/ClassTable.h"
#include "platform/input/VirtualKeys.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/points/SubSelectTool.h"
#include "tools/select/SelectTool.h"

namespace {

struct EscapeCase
{
    const char* name;
    const int* toolClass;
    // The tool drags control points (the object tools drag objects).
    bool points;
};

class EscapeTest : public ToolFixture, public testing::WithParamInterface<EscapeCase>
{
protected:
    // Two selected objects; in the control-point mode each with an outline of two points, the first selected.
    void TwoSelected()
    {
        a = Add("a", Vec3(100, 0, 100), 20.0f);
        b = Add("b", Vec3(300, 0, 100), 20.0f);
        if (GetParam().points) {
            for (ToolTestObject* object : {a, b}) {
                object->points = {object->position, object->position + Vec3(0, 0, 60)};
                object->selectedPoints = {true, false};
            }
        }
        scene->Select({a, b});
        scene->SetSubObjectMode(GetParam().points);
        scene->SetTool(*GetParam().toolClass);
        ASSERT_EQ(scene->GetToolClassId(), *GetParam().toolClass);
    }
    // What a drag may change of an object: its place, turn and size, and its points.
    struct Placed
    {
        Vec3 position;
        float angle;
        Vec3 size;
        std::vector<Vec3> points;
        bool operator==(const Placed&) const = default;
    };
    static Placed PlacedOf(const ToolTestObject* object)
    {
        return Placed{object->position, object->angle, object->size, object->points};
    }
    void Press(const ScreenPoint& at)
    {
        host.buttons = RecordingToolHost::kLeftButton;
        scene->GetTool()->OnLButtonDown(at);
    }
    void MoveTo(const ScreenPoint& at) { scene->GetTool()->OnMouseMove(at); }
    void Release(const ScreenPoint& at)
    {
        host.buttons = 0;
        scene->GetTool()->OnLButtonUp(at);
    }
    bool Escape() { return scene->GetTool()->OnKeyDown(VirtualKey::Escape); }

    ToolTestObject* a = nullptr;
    ToolTestObject* b = nullptr;
};

} // namespace

TEST_P(EscapeTest, EscapeDuringADragPutsEverythingBackAndRecordsNothing)
{
    TwoSelected();
    const Placed startA = PlacedOf(a);
    const Placed startB = PlacedOf(b);
    const int steps = UndoCount();
    // The press on a's (first) point, which lies at its position, then a drag up and to the right.
    Press(ScreenPoint(100, 100));
    for (const ScreenPoint& at : {ScreenPoint(110, 90), ScreenPoint(130, 70), ScreenPoint(150, 60)})
        MoveTo(at);
    ASSERT_NE(PlacedOf(a), startA) << "the drag changed nothing to give back";
    ASSERT_EQ(a->editDepth, 1);
    ASSERT_TRUE(host.captureHeld);

    EXPECT_TRUE(Escape());
    EXPECT_EQ(PlacedOf(a), startA);
    EXPECT_EQ(PlacedOf(b), startB);
    EXPECT_EQ(a->editDepth, 0);
    EXPECT_EQ(b->editDepth, 0);
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_FALSE(host.captureHeld);
    EXPECT_FALSE(scene->GetTool()->IsCaptured());
    EXPECT_EQ(Selection().size(), 2u);

    // The rest of the drag and the release do nothing more.
    const size_t calls = a->calls.size();
    MoveTo(ScreenPoint(170, 40));
    Release(ScreenPoint(170, 40));
    EXPECT_EQ(PlacedOf(a), startA);
    EXPECT_EQ(a->calls.size(), calls) << a->calls.back();
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_EQ(Selection().size(), 2u);
    EXPECT_FALSE(Escape()) << "nothing in progress: the key is not the tool's";

    // The next drag is a drag as any other: one step.
    Press(ScreenPoint(100, 100));
    for (const ScreenPoint& at : {ScreenPoint(110, 90), ScreenPoint(130, 70)})
        MoveTo(at);
    Release(ScreenPoint(130, 70));
    EXPECT_NE(PlacedOf(a), startA);
    EXPECT_EQ(UndoCount(), steps + 1);
}

TEST_P(EscapeTest, EscapeEndsARubberBandWithoutAChangeOfTheSelection)
{
    TwoSelected();
    // b deselected as its own step; the band would select a and b, or their first points.
    scene->Select({a});
    a->selectedPoints = {true, false};
    b->selectedPoints = {false, false};
    const std::vector<bool> pointsA = a->selectedPoints;
    const int steps = UndoCount();
    Press(ScreenPoint(500, 500));
    for (const ScreenPoint& at : {ScreenPoint(400, 400), ScreenPoint(200, 200), ScreenPoint(40, 40)})
        MoveTo(at);
    const RubberBand* band = nullptr;
    if (auto* select = dynamic_cast<SelectTool*>(scene->GetTool())) {
        ASSERT_TRUE(select->IsRubberBandArmed() && select->HasDragMoved());
        band = &select->GetRubberBand();
    } else {
        auto* points = dynamic_cast<SubSelectTool*>(scene->GetTool());
        ASSERT_NE(points, nullptr);
        ASSERT_TRUE(points->IsRubberBandArmed() && points->HasDragMoved());
    }

    EXPECT_TRUE(Escape());
    EXPECT_FALSE(host.captureHeld);
    if (band)
        EXPECT_FALSE(band->IsShown());
    if (auto* select = dynamic_cast<SelectTool*>(scene->GetTool()))
        EXPECT_FALSE(select->IsRubberBandArmed() || select->HasDragMoved());
    if (auto* points = dynamic_cast<SubSelectTool*>(scene->GetTool()))
        EXPECT_FALSE(points->IsRubberBandArmed() || points->HasDragMoved());
    Release(ScreenPoint(40, 40));
    EXPECT_EQ(Selection(), std::vector<Object*>{a});
    EXPECT_EQ(a->selectedPoints, pointsA);
    EXPECT_EQ(b->selectedPoints, (std::vector<bool>{false, false}));
    EXPECT_EQ(UndoCount(), steps);
    if (dynamic_cast<SelectTool*>(scene->GetTool()))
        EXPECT_TRUE(scene->GetTool()->AllowsContextMenu());
}

TEST_P(EscapeTest, ANavigationDragKeepsTheKey)
{
    TwoSelected();
    Tool* tool = scene->GetTool();
    host.buttons = RecordingToolHost::kMiddleButton;
    tool->OnMButtonDown(ScreenPoint(400, 300));
    tool->OnMouseMove(ScreenPoint(420, 300));
    ASSERT_EQ(tool->GetDragMode(), Tool::DragMode::Pan);
    EXPECT_FALSE(Escape());
    EXPECT_EQ(tool->GetDragMode(), Tool::DragMode::Pan);
    host.buttons = 0;
    tool->OnMButtonUp(ScreenPoint(440, 300));
    EXPECT_EQ(tool->GetDragMode(), Tool::DragMode::None);
}

INSTANTIATE_TEST_SUITE_P(Tools, EscapeTest,
                         testing::Values(EscapeCase{"Move", &ClassIds::MoveTool, false},
                                         EscapeCase{"Rotate", &ClassIds::RotateTool, false},
                                         EscapeCase{"Scale", &ClassIds::ScaleTool, false},
                                         EscapeCase{"PointMove", &ClassIds::SubMoveTool, true},
                                         EscapeCase{"PointRotate", &ClassIds::SubRotateTool, true},
                                         EscapeCase{"PointScale", &ClassIds::SubScaleTool, true}),
                         [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });
