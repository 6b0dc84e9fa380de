// The control-point tools: picking points and edges, SHIFT, CTRL-click insertion, and the drags of points with
// their undo steps.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/ClassTable.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/points/SubMoveTool.h"
#include "tools/points/SubRotateTool.h"
#include "tools/points/SubScaleTool.h"
#include "tools/points/SubSelectTool.h"

// Throughout these tests a point's x and z are the screen's x and y: Vec3(100, 0, 100) is hit at
// ScreenPoint(100, 100).
class PointToolTest : public ToolFixture
{
protected:
    // A selected object with an open outline of the points; the control-point mode on.
    ToolTestObject* Outline(const std::string& name, std::vector<Vec3> points)
    {
        // The object itself is small and lies 100 below the points, away from the places the tests
        // press on.
        ToolTestObject* object = Add(name, Vec3(0, -100, 0), 1.0f);
        object->points = std::move(points);
        // One flag for each point, none selected. A test that selects points sets the flags
        // directly, which records no undo step.
        object->selectedPoints.assign(object->points.size(), false);
        // Adds to the selection instead of replacing it, so a second call leaves both outlines
        // selected.
        std::vector<Object*> selection = Selection();
        selection.push_back(object);
        scene->Select(selection);
        scene->SetSubObjectMode(true);
        return object;
    }
    static std::vector<bool> Selected(ToolTestObject* object) { return object->selectedPoints; }
};

// The press replaces the selection of the third point by the first, and the drag of 30,20 pixels
// then takes only that one from 100,100 to 130,120. Undo must give these back separately: the move
// first, then the selection.
TEST_F(PointToolTest, PressAndDragOnAnUnselectedPointSelectsItAsOneStepAndMovesOnlyItAsTheNext)
{
    ToolTestObject* a = Outline("a", {Vec3(100, 0, 100), Vec3(200, 0, 100), Vec3(200, 0, 200)});
    a->selectedPoints[2] = true;
    Use<SubMoveTool>(ClassIds::SubMoveTool);
    const int steps = UndoCount();
    Drag(ScreenPoint(100, 100), ScreenPoint(130, 120));
    EXPECT_EQ(a->points, (std::vector<Vec3>{Vec3(130, 0, 120), Vec3(200, 0, 100), Vec3(200, 0, 200)}));
    EXPECT_EQ(Selected(a), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(UndoCount(), steps + 2);
    EXPECT_EQ(a->editDepth, 0);
    EXPECT_EQ(app.GetUndoName(), std::optional<std::string>("Move"));
    app.Undo();
    EXPECT_EQ(a->points[0], Vec3(100, 0, 100));
    EXPECT_EQ(app.GetUndoName(), std::optional<std::string>("Select"));
    app.Undo();
    EXPECT_EQ(Selected(a), (std::vector<bool>{false, false, true}));
}

// The first press is a pixel off the edge from 100,100 to 200,100 and still picks it. With SHIFT
// each end is toggled by itself: the edge between the second and third points turns {1,1,0} into
// {1,0,1}, and a second click turns it back.
TEST_F(PointToolTest, APressOnAnEdgeSelectsBothEndsAndShiftTogglesBoth)
{
    ToolTestObject* a = Outline("a", {Vec3(100, 0, 100), Vec3(200, 0, 100), Vec3(200, 0, 200)});
    Use<SubSelectTool>(ClassIds::SubSelectTool);
    Click(ScreenPoint(150, 101));
    EXPECT_EQ(Selected(a), (std::vector<bool>{true, true, false}));
    host.shift = true;
    Click(ScreenPoint(200, 150));
    EXPECT_EQ(Selected(a), (std::vector<bool>{true, false, true}));
    Click(ScreenPoint(200, 150));
    EXPECT_EQ(Selected(a), (std::vector<bool>{true, true, false}));
}

TEST_F(PointToolTest, CtrlClickOnAnOutlineInsertsOnePointWhereTheRayMetItAndRedoInsertsItAgainAtTheSameIndex)
{
    ToolTestObject* a = Outline("a", {Vec3(100, 0, 100), Vec3(200, 0, 100), Vec3(200, 0, 200)});
    Use<SubMoveTool>(ClassIds::SubMoveTool);
    const int steps = UndoCount();
    host.ctrl = true;
    // The hover shows the marker and the insertion cursor.
    scene->GetTool()->OnMouseMove(ScreenPoint(140, 102));
    // The tool set is the move tool; the cast works because the marker belongs to its base,
    // SubSelectTool.
    EXPECT_TRUE(static_cast<SubSelectTool*>(scene->GetTool())->IsInsertMarkerShown());
    EXPECT_EQ(shell.Last(), SubSelectTool::kInsertCursor);
    Click(ScreenPoint(140, 102));
    // The click at 140,102 lies two pixels off the edge, yet the new point has z = 100: it is
    // placed on the edge, not under the mouse. It goes between the ends of that edge, at index 1.
    const std::vector<Vec3> inserted{Vec3(100, 0, 100), Vec3(140, 0, 100), Vec3(200, 0, 100), Vec3(200, 0, 200)};
    EXPECT_EQ(a->points, inserted);
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(app.GetUndoName(), std::optional<std::string>("Insert Point"));
    app.Undo();
    EXPECT_EQ(a->points.size(), 3u);
    app.Redo();
    EXPECT_EQ(a->points, inserted);
    // Over nothing CTRL inserts nothing.
    Click(ScreenPoint(500, 500));
    // CTRL is still held from above, so four points show that the click away from the outline
    // added none.
    EXPECT_EQ(a->points.size(), 4u);
}

TEST_F(PointToolTest, PointsOfTwoObjectsTurnAboutTheCentreOfTheBoxOfAllSelectedPoints)
{
    ToolTestObject* a = Outline("a", {Vec3(100, 0, 100), Vec3(120, 0, 100)});
    ToolTestObject* b = Outline("b", {Vec3(300, 0, 300), Vec3(320, 0, 300)});
    a->selectedPoints = {true, true};
    b->selectedPoints = {true, true};
    settings->angleSnap = true;
    // A snap step of half a turn leaves the drag only multiples of it, so the result does not
    // depend on the exact path of the mouse.
    settings->angleSnapSize = 3.1415927f;
    auto* tool = Use<SubRotateTool>(ClassIds::SubRotateTool);
    host.buttons = RecordingToolHost::kLeftButton;
    tool->OnLButtonDown(ScreenPoint(320, 300));
    // The box runs from 100 to 320 in x and from 100 to 300 in z, over the points of both objects,
    // which puts its centre at 210,200.
    EXPECT_EQ(tool->GetPivot(), Vec3(210, 0, 200));
    // Half a turn (snapped): every point goes to its mirror image through the pivot.
    tool->OnMouseMove(ScreenPoint(200, 300));
    tool->OnMouseMove(ScreenPoint(100, 101));
    tool->OnLButtonUp(ScreenPoint(100, 101));
    // Each coordinate is mirrored through the pivot: 100,100 becomes 2*210 - 100 = 320 and 2*200 -
    // 100 = 300.
    const std::vector<Vec3> expectedA{Vec3(320, 0, 300), Vec3(300, 0, 300)};
    const std::vector<Vec3> expectedB{Vec3(120, 0, 100), Vec3(100, 0, 100)};
    for (size_t i = 0; i < 2; ++i) {
        // Compared with a tolerance, since a turn by a rounded pi does not land exactly on the
        // mirror image.
        EXPECT_NEAR(a->points[i].x, expectedA[i].x, 1e-3f);
        EXPECT_NEAR(a->points[i].z, expectedA[i].z, 1e-3f);
        EXPECT_NEAR(b->points[i].x, expectedB[i].x, 1e-3f);
        EXPECT_NEAR(b->points[i].z, expectedB[i].z, 1e-3f);
    }
    EXPECT_EQ(app.GetUndoName(), std::optional<std::string>("Rotate"));
}

TEST_F(PointToolTest, PointsThatMoveOnlyVerticallyRiseOneUnitAPixel)
{
    ToolTestObject* a = Outline("a", {Vec3(100, 5, 100), Vec3(200, 5, 100)});
    a->movesInPlane = false;
    a->movesVertically = true;
    auto* tool = Use<SubMoveTool>(ClassIds::SubMoveTool);
    tool->Update();
    EXPECT_TRUE(tool->IsVerticalMode());
    // Ten pixels up the screen raise y from 5 to 15, while x and z stay. The second point was not
    // pressed on and keeps its height.
    Drag(ScreenPoint(100, 100), ScreenPoint(100, 90));
    EXPECT_EQ(a->points[0], Vec3(100, 15, 100));
    EXPECT_EQ(a->points[1], Vec3(200, 5, 100));
}

TEST_F(PointToolTest, ScalingPointsStopsAtTheFloor)
{
    ToolTestObject* a = Outline("a", {Vec3(100, 0, 100), Vec3(300, 0, 100)});
    a->selectedPoints = {true, true};
    Use<SubScaleTool>(ClassIds::SubScaleTool);
    // The drag of 600 pixels down is far more than the scale allows. The points start 100 to each
    // side of their centre at x = 200 and stop 1 to each side, a hundredth of the size, so they
    // neither meet nor change sides.
    Drag(ScreenPoint(100, 100), ScreenPoint(100, 700));
    EXPECT_NEAR(a->points[0].x, 199.0f, 1e-3f);
    EXPECT_NEAR(a->points[1].x, 201.0f, 1e-3f);
    EXPECT_EQ(app.GetUndoName(), std::optional<std::string>("Scale"));
}

// The tool stays usable for picking when the object allows no movement: it reports another command
// id, a drag leaves the points and the object's recorded calls untouched, and a click still
// selects.
TEST_F(PointToolTest, PointsThatCannotMoveAreOnlySelected)
{
    ToolTestObject* a = Outline("a", {Vec3(100, 0, 100), Vec3(200, 0, 100)});
    a->movesInPlane = false;
    auto* tool = Use<SubMoveTool>(ClassIds::SubMoveTool);
    EXPECT_FALSE(tool->CanTransform());
    EXPECT_EQ(tool->GetCommandId(), SubTransformTool::kSelectOnlyCommandId);
    Drag(ScreenPoint(100, 100), ScreenPoint(150, 150));
    EXPECT_EQ(a->points[0], Vec3(100, 0, 100));
    EXPECT_TRUE(a->calls.empty());
    Click(ScreenPoint(100, 100));
    EXPECT_EQ(Selected(a), (std::vector<bool>{true, false}));
}

TEST_F(PointToolTest, APointDragEndedByAnotherToolIsRecordedAsItsReleaseWould)
{
    ToolTestObject* a = Outline("a", {Vec3(100, 0, 100), Vec3(200, 0, 100)});
    a->selectedPoints = {true, false};
    Tool* tool = Use<SubMoveTool>(ClassIds::SubMoveTool);
    const int steps = UndoCount();
    tool->OnLButtonDown(ScreenPoint(100, 100));
    tool->OnMouseMove(ScreenPoint(110, 100));
    tool->OnMouseMove(ScreenPoint(120, 100));
    EXPECT_EQ(a->editDepth, 1);
    // The button is still down here. Changing the tool has to close the object's open edit and
    // record the drag, or the moved point could not be undone.
    scene->SetTool(ClassIds::SubRotateTool);
    EXPECT_EQ(a->editDepth, 0);
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(a->points[0], Vec3(120, 0, 100));
    app.Undo();
    // One undo goes back to the start of the drag at 100, not to the move before the last at 110.
    EXPECT_EQ(a->points[0], Vec3(100, 0, 100));
    EXPECT_FALSE(host.captureHeld);
}

TEST_F(PointToolTest, ARubberBandSelectsThePointsInsideItAsOneStep)
{
    ToolTestObject* a = Outline("a", {Vec3(100, 0, 100), Vec3(200, 0, 100), Vec3(400, 0, 400)});
    Use<SubSelectTool>(ClassIds::SubSelectTool);
    const int steps = UndoCount();
    // The band covers 50 to 250 across and 50 to 150 down, which holds the first two points and
    // leaves out the one at 400,400.
    Drag(ScreenPoint(50, 50), ScreenPoint(250, 150));
    EXPECT_EQ(Selected(a), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(UndoCount(), steps + 1);
    app.Undo();
    EXPECT_EQ(Selected(a), (std::vector<bool>{false, false, false}));
}

TEST_F(PointToolTest, AnInsertionWhoseObjectHasGoneIsSkippedByUndoAndRedo)
{
    ToolTestObject* a = Outline("a", {Vec3(100, 0, 100), Vec3(200, 0, 100)});
    Use<SubSelectTool>(ClassIds::SubSelectTool);
    host.ctrl = true;
    Click(ScreenPoint(150, 100));
    ASSERT_EQ(a->points.size(), 3u);
    ASSERT_EQ(app.GetUndoName(), std::optional<std::string>("Insert Point"));
    // The deletion adds no step of its own, so the next Undo meets the insertion, whose object is
    // gone. From here on the test must not use a.
    scene->DeleteObject(a, true);
    app.Undo();
    app.Redo();
    app.Undo();
    // A skipped step still moves between the undo and redo lists, so after the last Undo the
    // insertion is the next to redo.
    EXPECT_EQ(app.GetRedoName(), std::optional<std::string>("Insert Point"));
}
