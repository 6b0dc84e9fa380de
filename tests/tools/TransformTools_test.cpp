// Dragging the selected objects with the Move, Rotate and Scale tools: snapping, the land's edges, the pivot of a
// multiple selection, the scale floor, one undo step per drag, and drags that end early.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/ClassTable.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/transform/MoveTool.h"
#include "tools/transform/RotateTool.h"
#include "tools/transform/ScaleTool.h"

namespace {

// Radians in one degree. The angle test multiplies by it to set the snap size (90 degrees is about
// 1.5708) and divides by it to read an object's angle back in degrees.
constexpr float kDegree = 0.017453292f;

bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

class TransformToolTest : public ToolFixture
{
protected:
    // Reads the present selection, appends the new object and hands the whole list to Select, so a
    // second call leaves both objects selected. The tests with two objects rely on that.
    ToolTestObject* AddSelected(const std::string& name, const Vec3& at, float half = 10.0f)
    {
        ToolTestObject* object = Add(name, at, half);
        std::vector<Object*> selection = Selection();
        selection.push_back(object);
        scene->Select(selection);
        return object;
    }
};

TEST_F(TransformToolTest, WithGridSnapTheObjectsMoveInWholeStepsNearAGridPositionAndFreelyElsewhere)
{
    settings->gridSnap = true;
    settings->gridSize = 48.0f;
    // The numbers fit a target counted from the snapped anchor, 96, and not from 100. A cursor
    // move of 50 gives 146, which is 2 from 144, so the step is 144 - 96 = 48. A move of 75 gives
    // 171, which is 21 from 192 and 27 from 144, so nothing catches it and the object moves the
    // full 75.
    struct Case
    {
        int cursorDx;
        float movedX;
    };
    // The anchor (100) snaps to 96; the target snaps where it lies within 20 of a multiple of 48.
    for (const Case& c : {Case{50, 48.0f}, Case{90, 96.0f}, Case{-45, -48.0f}, Case{75, 75.0f}, Case{5, 0.0f}}) {
        // Every case starts from a reset app and a new scene, so no object or selection of the
        // last case takes part. The snap settings are made once before the loop, and the cases
        // count on them outlasting the reset.
        app.ResetForTests();
        scene = Scene::Create();
        scene->SetTool(ClassIds::MoveTool);
        Use<MoveTool>(ClassIds::MoveTool);
        ToolTestObject* a = AddSelected("a", Vec3(100, 0, 100));
        Drag(ScreenPoint(100, 100), ScreenPoint(100 + c.cursorDx, 100));
        // Checks the distance moved, not the place reached: the object keeps its offset of 4 from
        // the grid, so a step of 48 takes it from 100 to 148 and not to 144.
        EXPECT_FLOAT_EQ(a->position.x - 100.0f, c.movedX) << c.cursorDx;
        EXPECT_FLOAT_EQ(a->position.z, 100.0f) << c.cursorDx;
    }
}

TEST_F(TransformToolTest, TheLandStopsMovedObjectsAtItsEdges)
{
    Use<MoveTool>(ClassIds::MoveTool);
    ToolTestObject* east = AddSelected("east", Vec3(7400, 0, 7400));
    // The drag asks for 100 on both axes, but only 40 are left before 7440.
    Drag(ScreenPoint(7400, 7400), ScreenPoint(7500, 7500));
    EXPECT_FLOAT_EQ(east->position.x, 7440.0f);
    EXPECT_FLOAT_EQ(east->position.z, 7440.0f);

    scene->Select({});
    ToolTestObject* west = AddSelected("west", Vec3(-1450, 0, -1450));
    // Only west may be selected here; otherwise the drag would take east along as well.
    scene->Select({west});
    // Asks for -150 on both axes; the object gets 38 of them, from -1450 to -1488.
    Drag(ScreenPoint(-1450, -1450), ScreenPoint(-1600, -1600));
    EXPECT_FLOAT_EQ(west->position.x, -1488.0f);
    EXPECT_FLOAT_EQ(west->position.z, -1488.0f);
}

TEST_F(TransformToolTest, ADragOverTheSkyMovesNothingAndStaysFinite)
{
    Use<MoveTool>(ClassIds::MoveTool);
    host.skyAboveRow = 50;
    ToolTestObject* a = AddSelected("a", Vec3(100, 0, 100));
    // The press at row 100 is on the land, and the release at row 10 is above row 50, in the sky.
    // The 40 pixels to the right must not count either.
    Drag(ScreenPoint(100, 100), ScreenPoint(140, 10));
    EXPECT_TRUE(Finite(a->position));
    EXPECT_FLOAT_EQ(a->position.x, 100.0f);
    EXPECT_FLOAT_EQ(a->position.z, 100.0f);
}

TEST_F(TransformToolTest, WithAngleSnapA90DegreeStepCatchesNearbyAnglesOnly)
{
    settings->angleSnap = true;
    settings->angleSnapSize = 90.0f * kDegree;
    // Offsets from the pivot (200, 200): (9, 100) is about 84.9 degrees, 5 short of the step, and
    // must become 90. (26, 97) is about 75 degrees, 15 short, and must stay as it is.
    struct Case
    {
        ScreenPoint to;
        float degrees;
    };
    // The press lies 100 to the right of the pivot; the drag ends at 85 and 75 degrees around it.
    for (const Case& c : {Case{ScreenPoint(209, 300), 90.0f}, Case{ScreenPoint(226, 297), 75.0f}}) {
        app.ResetForTests();
        scene = Scene::Create();
        scene->SetTool(ClassIds::MoveTool);
        Use<RotateTool>(ClassIds::RotateTool);
        // The half size of 150 keeps the press, 100 away from the pivot, on the object.
        ToolTestObject* a = AddSelected("a", Vec3(200, 0, 200), 150.0f);
        Drag(ScreenPoint(300, 200), c.to);
        // The sign is dropped because only the size of the turn is tested. The tolerance is for
        // the free angle, which whole pixels give only roughly.
        EXPECT_NEAR(std::fabs(a->angle) / kDegree, c.degrees, 0.3f) << c.degrees;
    }
}

TEST_F(TransformToolTest, TwoObjectsTurnAndScaleAboutTheirMeanPosition)
{
    for (int id : {ClassIds::RotateTool, ClassIds::ScaleTool}) {
        app.ResetForTests();
        scene = Scene::Create();
        scene->SetTool(ClassIds::MoveTool);
        scene->SetTool(id);
        ToolTestObject* a = AddSelected("a", Vec3(100, 0, 100), 20.0f);
        // The height of 20 makes the mean differ in y too: (100 + 300) / 2 = 200 and (0 + 20) / 2
        // = 10.
        ToolTestObject* b = AddSelected("b", Vec3(300, 20, 100), 20.0f);
        Drag(ScreenPoint(100, 110), ScreenPoint(100, 40));
        for (ToolTestObject* object : {a, b}) {
            // Without a recorded call lastCentre would say nothing about the tool, so the test
            // stops here.
            ASSERT_FALSE(object->calls.empty());
            EXPECT_EQ(object->lastCentre, Vec3(200, 10, 100)) << object->name;
        }
    }
}

TEST_F(TransformToolTest, ScalingStopsWhereTheSmallestFactorReachesTheFloorAndKeepsTheDifferences)
{
    Use<ScaleTool>(ClassIds::ScaleTool);
    ToolTestObject* a = AddSelected("a", Vec3(100, 0, 100));
    a->size = Vec3(0.5f, 1.0f, 2.0f);
    // 300 pixels down ask for -4 on every factor. The smallest, 0.5, can lose only 0.49 before it
    // reaches 0.01, so all three lose 0.49: 1.0 becomes 0.51 and 2.0 becomes 1.51. Scaling adds to
    // the factors and does not multiply them, which keeps their differences.
    Drag(ScreenPoint(100, 100), ScreenPoint(100, 400));
    EXPECT_NEAR(a->size.x, 0.01f, 1e-6f);
    EXPECT_NEAR(a->size.y, 0.51f, 1e-6f);
    EXPECT_NEAR(a->size.z, 1.51f, 1e-6f);
    // 300 pixels up add 4 to every factor.
    Drag(ScreenPoint(100, 100), ScreenPoint(100, -200));
    EXPECT_NEAR(a->size.x, 4.01f, 1e-4f);
}

TEST_F(TransformToolTest, ScalingGoesOnPastTheViewsEdge)
{
    host.wraps = true;
    host.width = 800;
    Use<ScaleTool>(ClassIds::ScaleTool);
    ToolTestObject* a = AddSelected("a", Vec3(780, 0, 300));
    ScaleTool* tool = static_cast<ScaleTool*>(scene->GetTool());
    // The events are sent one by one because the coordinates jump in the middle of the drag. 830
    // lies past the width of 800, so the cursor continues at 830 - 800 = 30 and the press point
    // becomes 780 - 800 = -20. The 50 pixels to the right add nothing to the size; only the rows
    // count.
    tool->OnLButtonDown(ScreenPoint(780, 300));
    tool->OnMouseMove(ScreenPoint(790, 300));
    tool->OnMouseMove(ScreenPoint(830, 225));
    // The cursor came back at the left edge, and the press point moved with it: 75 pixels up add 1.
    EXPECT_EQ(tool->GetCaptureStart(), ScreenPoint(-20, 300));
    EXPECT_NEAR(a->size.x, 2.0f, 1e-4f);
    tool->OnLButtonUp(ScreenPoint(30, 225));
}

namespace {

// One tool for the shared drag tests. The class id is held by address and read when a test runs,
// not when the table of cases is built.
struct DragCase
{
    const char* name;
    const int* toolClass;
    const char* stepName;
};

class TransformDragTest : public TransformToolTest, public testing::WithParamInterface<DragCase>
{
};

} // namespace

TEST_P(TransformDragTest, EachDragIsOneNamedStepUndoneInOneStep)
{
    const DragCase& c = GetParam();
    scene->SetTool(*c.toolClass);
    ToolTestObject* a = AddSelected("a", Vec3(100, 0, 100), 20.0f);
    ToolTestObject* b = AddSelected("b", Vec3(300, 0, 100), 20.0f);
    // Counted after both objects are in the scene, so that the difference below is the drag's
    // alone.
    const int steps = UndoCount();
    Drag(ScreenPoint(100, 110), ScreenPoint(150, 60), 6);
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(app.GetUndoName(), std::optional<std::string>(c.stepName));
    EXPECT_EQ(a->editDepth, 0);
    EXPECT_EQ(a->calls.front(), "BeginEdit 1");
    const Vec3 movedA = a->position;
    const Vec3 movedB = b->position;
    const float angle = a->angle;
    const Vec3 size = a->size;
    // At least one of position, angle and size must have changed, whichever the tool works on.
    // Otherwise the undo checks below would pass without a drag having done anything.
    EXPECT_FALSE(movedA == Vec3(100, 0, 100) && angle == 0.0f && size == Vec3(1, 1, 1));
    app.Undo();
    EXPECT_EQ(a->position, Vec3(100, 0, 100));
    EXPECT_EQ(b->position, Vec3(300, 0, 100));
    EXPECT_EQ(a->angle, 0.0f);
    EXPECT_EQ(a->size, Vec3(1, 1, 1));
    EXPECT_EQ(app.GetRedoName(), std::optional<std::string>(c.stepName));
    app.Redo();
    // Exact comparison: redo must bring back the very values the drag left, not values close to
    // them.
    EXPECT_EQ(a->position, movedA);
    EXPECT_EQ(b->position, movedB);
    EXPECT_EQ(a->angle, angle);
    EXPECT_EQ(a->size, size);
    // The selection did not change.
    EXPECT_EQ(Selection().size(), 2u);
    EXPECT_TRUE(a->IsSelected() && b->IsSelected());
}

TEST_P(TransformDragTest, WithShiftAPressOnASelectedObjectNeverDrags)
{
    const DragCase& c = GetParam();
    scene->SetTool(*c.toolClass);
    ToolTestObject* a = AddSelected("a", Vec3(100, 0, 100), 20.0f);
    host.shift = true;
    // The press at (100, 110) is within the object's half size of 20, so it is Shift that stops
    // the drag, not a miss.
    Drag(ScreenPoint(100, 110), ScreenPoint(150, 60));
    EXPECT_TRUE(a->calls.empty());
    EXPECT_EQ(a->position, Vec3(100, 0, 100));
}

TEST_P(TransformDragTest, ADragEndedByAnotherToolOrALostCaptureIsRecordedAsItsReleaseWould)
{
    const DragCase& c = GetParam();
    // The first pass ends the drag by a change of tool, the second by a lost capture.
    for (bool lost : {false, true}) {
        app.ResetForTests();
        scene = Scene::Create();
        scene->SetTool(ClassIds::MoveTool);
        scene->SetTool(*c.toolClass);
        ToolTestObject* a = AddSelected("a", Vec3(100, 0, 100), 20.0f);
        Tool* tool = scene->GetTool();
        const int steps = UndoCount();
        tool->OnLButtonDown(ScreenPoint(100, 110));
        tool->OnMouseMove(ScreenPoint(130, 80));
        tool->OnMouseMove(ScreenPoint(150, 60));
        // The edit opened by the drag is still open here; both endings have to close it.
        EXPECT_EQ(a->editDepth, 1);
        if (lost)
            scene->CaptureLost();
        else
            scene->SetTool(*c.toolClass == ClassIds::MoveTool ? ClassIds::RotateTool : ClassIds::MoveTool);
        EXPECT_EQ(a->editDepth, 0) << lost;
        EXPECT_EQ(UndoCount(), steps + 1) << lost;
        EXPECT_EQ(app.GetUndoName(), std::optional<std::string>(c.stepName)) << lost;
        EXPECT_FALSE(host.captureHeld) << lost;
        // The old tool's later release does nothing more (the scene dropped it; a lost capture ended the drag).
        const size_t calls = a->calls.size();
        // Goes to the scene's present tool. After a tool change that is a tool that saw no press,
        // and the pointer taken before the change is not used again.
        scene->GetTool()->OnLButtonUp(ScreenPoint(150, 60));
        EXPECT_EQ(a->calls.size(), calls);
        EXPECT_EQ(UndoCount(), steps + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, TransformDragTest,
                         testing::Values(DragCase{"Move", &ClassIds::MoveTool, "Move"},
                                         DragCase{"Rotate", &ClassIds::RotateTool, "Rotate"},
                                         DragCase{"Scale", &ClassIds::ScaleTool, "Scale"}),
                         [](const testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });
