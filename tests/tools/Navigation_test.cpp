// The navigation every tool has: the middle button pans, the right orbits (a right click opens the context menu in
// tools that allow it), both buttons and the wheel zoom, the arrows scroll and the + and - keys move the camera.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/ClassTable.h"
#include "platform/input/VirtualKeys.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

// One event sequence against one tool: "R+ x y" / "R- x y" (right press, release), "M+", "M-", "L+", "L-", "move x
// y", "wheel n", "both" (the left and the right button are down from now on), "top" (the view looks down).
struct NavigationCase
{
    const char* name;
    const int* toolClass;
    // Fed to Run one after another, in this order, against a single tool.
    std::vector<std::string> events;
    // Compared with the whole list of recorded view calls, so a missing, extra or reordered motion
    // fails the case. An empty list states that the view was not moved at all.
    std::vector<ViewCall> motions;
    int contextMenus;
    // The mode after the last event: Pan or Zoom where the sequence stops in the middle of a drag,
    // None otherwise.
    Tool::DragMode endMode;
};

// Fills in only the name and the two points. The eye, the target and the flag stay at zero and
// false, because they are checked on their own: eye and target in ToolBaseTest, the flag in
// HeldKeysMoveTheViewEachFrame.
ViewCall Motion(const char* name, ScreenPoint current, ScreenPoint start)
{
    return ViewCall{name, current, start, Vec3(), Vec3(), false};
}

class NavigationTest : public ToolFixture, public testing::WithParamInterface<NavigationCase>
{
protected:
    // Splits the event into a word and up to two numbers and passes it to the matching handler.
    // "both" and "top" call no handler: they change the host's state, which the tool sees at the
    // next event. FAIL needs a void function and leaves only Run, so the caller still goes on with
    // the events that follow.
    void Run(Tool& tool, const std::string& event)
    {
        std::istringstream words(event);
        std::string kind;
        // Numbers the event leaves out stay zero: "wheel 3" gives x = 3 lines and y = 0, and "top"
        // reads neither.
        int x = 0;
        int y = 0;
        words >> kind >> x >> y;
        const ScreenPoint p(x, y);
        if (kind == "R+")
            tool.OnRButtonDown(p);
        else if (kind == "R-")
            tool.OnRButtonUp(p);
        else if (kind == "M+")
            tool.OnMButtonDown(p);
        else if (kind == "M-")
            tool.OnMButtonUp(p);
        else if (kind == "L+")
            tool.OnLButtonDown(p);
        else if (kind == "L-")
            tool.OnLButtonUp(p);
        else if (kind == "move")
            tool.OnMouseMove(p);
        else if (kind == "wheel")
            tool.OnMouseWheel(x);
        else if (kind == "both")
            host.buttons = RecordingToolHost::kLeftButton | RecordingToolHost::kRightButton;
        else if (kind == "top")
            host.topDown = true;
        else
            FAIL() << "unknown event " << event;
    }
};

} // namespace

TEST_P(NavigationTest, EventsMoveTheViewAsTheButtonsSay)
{
    const NavigationCase& c = GetParam();
    Tool* tool = scene->SetTool(*c.toolClass);
    ASSERT_NE(tool, nullptr);
    for (const std::string& event : c.events)
        Run(*tool, event);
    EXPECT_EQ(host.calls, c.motions);
    EXPECT_EQ(static_cast<int>(host.contextMenus.size()), c.contextMenus);
    EXPECT_EQ(tool->GetDragMode(), c.endMode);
}

// The start point of each motion is what most cases are about. A middle press at 50,50 during a
// pending right press still pans from the right press at 10,10. A zoom begun by the second button
// starts at the first move after it: "move 25 15" gives a zoom from 25,15 to itself, which is no
// distance, and only "move 25 40" zooms, by 25 pixels. The wheel gives 12 pixels a line, so 3
// lines run from y = 36 to y = 0.
INSTANTIATE_TEST_SUITE_P(
    Sequences, NavigationTest,
    testing::Values(
        NavigationCase{"MiddleDragPans",
                       &ClassIds::MoveTool,
                       {"M+ 10 10", "move 30 40", "M- 30 40"},
                       {Motion("Pan", {30, 40}, {10, 10})},
                       0,
                       Tool::DragMode::None},
        NavigationCase{"MiddlePressDuringAPendingRightPressPansFromTheRightPress",
                       &ClassIds::MoveTool,
                       {"R+ 10 10", "M+ 50 50", "move 60 70"},
                       {Motion("Pan", {60, 70}, {10, 10})},
                       0,
                       Tool::DragMode::Pan},
        NavigationCase{"RightDragOrbitsInPerspective",
                       &ClassIds::MoveTool,
                       {"R+ 10 10", "move 20 10", "move 40 5", "R- 40 5"},
                       {Motion("Orbit", {20, 10}, {10, 10}), Motion("Orbit", {40, 5}, {10, 10})},
                       0,
                       Tool::DragMode::None},
        NavigationCase{"RightDragFromAboveStaysPendingAndItsReleaseIsAClick",
                       &ClassIds::MoveTool,
                       {"top", "R+ 10 10", "move 20 10", "R- 20 10"},
                       {},
                       1,
                       Tool::DragMode::None},
        NavigationCase{"RightClickOpensTheMenuWhereTheToolAllowsIt",
                       &ClassIds::MoveTool,
                       {"R+ 10 10", "R- 10 10"},
                       {},
                       1,
                       Tool::DragMode::None},
        NavigationCase{"RightClickOpensNoMenuInAToolThatDoesNotAllowIt",
                       &ClassIds::OrbitTool,
                       {"R+ 10 10", "R- 10 10"},
                       {},
                       0,
                       Tool::DragMode::None},
        NavigationCase{"SecondButtonDuringAnOrbitZooms",
                       &ClassIds::MoveTool,
                       {"R+ 10 10", "move 20 10", "both", "move 25 15", "move 25 40"},
                       {Motion("Orbit", {20, 10}, {10, 10}), Motion("Zoom", {25, 15}, {25, 15}),
                        Motion("Zoom", {25, 40}, {25, 15})},
                       0,
                       Tool::DragMode::Zoom},
        NavigationCase{"SecondButtonDuringALeftPressEndsThePressThenZooms",
                       &ClassIds::MoveTool,
                       {"L+ 300 300", "both", "move 300 320"},
                       {Motion("Zoom", {300, 320}, {300, 320})},
                       0,
                       Tool::DragMode::Zoom},
        NavigationCase{"ThreeWheelLinesZoomLikeA36PixelDrag",
                       &ClassIds::MoveTool,
                       {"wheel 3"},
                       {Motion("Zoom", {0, 0}, {0, 36})},
                       0,
                       Tool::DragMode::None},
        NavigationCase{
            "NoWheelZoomDuringADrag", &ClassIds::MoveTool, {"M+ 10 10", "wheel 3"}, {}, 0, Tool::DragMode::Pan}),
    [](const testing::TestParamInfo<NavigationCase>& info) { return std::string(info.param.name); });

namespace {

struct KeyCase
{
    const char* name;
    // All held down together before the single call of KeyboardNavigate.
    std::vector<int> keys;
    // Held during a middle drag.
    bool dragging;
    // What one call of KeyboardNavigate must do to the view with the keys held; empty where a drag
    // suppresses the key motion.
    std::vector<ViewCall> motions;
    // The flag expected of a KeyboardMove: true for the keys that zoom out, false for those that
    // zoom in. For other motions it is not looked at.
    bool up;
};

class NavigationKeysTest : public ToolFixture, public testing::WithParamInterface<KeyCase>
{
};

} // namespace

// Key events only note which keys are held; the motion comes from KeyboardNavigate. The same call
// is therefore made twice, once with the keys down and once after their release.
TEST_P(NavigationKeysTest, HeldKeysMoveTheViewEachFrame)
{
    const KeyCase& c = GetParam();
    Tool* tool = scene->GetTool();
    ASSERT_NE(tool, nullptr);
    // The middle press comes before the keys and is not released, so the pan is still in progress
    // when KeyboardNavigate runs.
    if (c.dragging)
        tool->OnMButtonDown(ScreenPoint(5, 5));
    // The tool takes the keys even during a drag, when they move nothing.
    for (int key : c.keys)
        EXPECT_TRUE(tool->OnKeyDown(key));
    // Drops whatever the presses recorded, so that the comparison sees the calls of
    // KeyboardNavigate alone.
    host.calls.clear();
    tool->KeyboardNavigate();
    EXPECT_EQ(host.calls, c.motions);
    // The flag has a meaning only for KeyboardMove, so it is compared here and not as part of the
    // motions.
    if (!c.motions.empty() && c.motions.front().name == "KeyboardMove") {
        EXPECT_EQ(host.calls.front().flag, c.up);
    }
    // Released, the keys move nothing more.
    for (int key : c.keys)
        EXPECT_TRUE(tool->OnKeyUp(key));
    host.calls.clear();
    tool->KeyboardNavigate();
    EXPECT_TRUE(host.calls.empty());
}

// The arrows are turned into a point at the border of the view, as if the mouse were there. Left
// alone gives x = 0 and leaves y at 300; Right and Down together give 799,599, so two keys make
// one diagonal scroll and not two calls.
INSTANTIATE_TEST_SUITE_P(
    Keys, NavigationKeysTest,
    testing::Values(
        // "+" and "=" share a key: the camera comes nearer (the top-down eye goes down).
        KeyCase{"EqualsZoomsIn", {VirtualKey::OemPlus}, false, {Motion("KeyboardMove", {}, {})}, false},
        KeyCase{"KeypadAddZoomsIn", {VirtualKey::Add}, false, {Motion("KeyboardMove", {}, {})}, false},
        KeyCase{"UnderscoreZoomsOut", {VirtualKey::OemMinus}, false, {Motion("KeyboardMove", {}, {})}, true},
        KeyCase{"KeypadSubtractZoomsOut", {VirtualKey::Subtract}, false, {Motion("KeyboardMove", {}, {})}, true},
        KeyCase{
            "LeftScrollsTowardsTheLeftEdge", {VirtualKey::Left}, false, {Motion("EdgeScroll", {0, 300}, {})}, false},
        KeyCase{"TwoArrowsScrollTowardsTheCorner",
                {VirtualKey::Right, VirtualKey::Down},
                false,
                {Motion("EdgeScroll", {799, 599}, {})},
                false},
        KeyCase{"NoKeyMotionDuringADrag", {VirtualKey::Up, VirtualKey::OemPlus}, true, {}, false}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

class ToolBaseTest : public ToolFixture
{
};

// A key release can reach a tool that never saw the press, for example when the tool was changed
// while the key was held.
TEST_F(ToolBaseTest, OtherKeysAndKeysReleasedBeforeTheToolCameAreHarmless)
{
    Tool* tool = scene->GetTool();
    EXPECT_FALSE(tool->OnKeyDown('A'));
    // The release of a navigation key is taken even without a press before it, while 'A' is
    // refused.
    EXPECT_TRUE(tool->OnKeyUp(VirtualKey::Left));
    host.calls.clear();
    // With no key held the result is false and no view call is made.
    EXPECT_FALSE(tool->KeyboardNavigate());
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ToolBaseTest, EveryNavigationDragSavesTheCameraAndShowsItsCursorThenTheToolsOwn)
{
    Tool* tool = scene->GetTool();
    // Forgets the cursors set so far, so that Last can only answer with one set by the drag.
    shell.cursors.clear();
    tool->OnMButtonDown(ScreenPoint(10, 10));
    EXPECT_EQ(shell.Last(), Tool::kPanCursor);
    tool->OnMouseMove(ScreenPoint(12, 12));
    // The recorded pan must carry the camera as it stood when the drag began, which here is still
    // the host's own eye and target.
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].eye, host.eye);
    EXPECT_EQ(host.calls[0].target, host.target);
    tool->OnMButtonUp(ScreenPoint(12, 12));
    EXPECT_EQ(shell.Last(), Tool::kArrowCursor);
    EXPECT_FALSE(host.captureHeld);

    // The right button's cursor is checked only after a move, since until then the press may still
    // become a click.
    tool->OnRButtonDown(ScreenPoint(10, 10));
    tool->OnMouseMove(ScreenPoint(15, 10));
    EXPECT_EQ(shell.Last(), Tool::kOrbitCursor);
    tool->OnRButtonUp(ScreenPoint(15, 10));
    EXPECT_EQ(shell.Last(), Tool::kArrowCursor);
    EXPECT_FALSE(host.captureHeld);
}

// The release of the button would reach the new tool, which did not start the drag, so the old
// tool has to give the capture back as it is replaced.
TEST_F(ToolBaseTest, AToolReplacedDuringANavigationDragReleasesTheCapture)
{
    Tool* tool = scene->GetTool();
    tool->OnMButtonDown(ScreenPoint(10, 10));
    EXPECT_TRUE(host.captureHeld);
    scene->SetTool(ClassIds::RotateTool);
    EXPECT_FALSE(host.captureHeld);
    // The move goes to the new tool, fetched again from the scene. It must not carry on the pan of
    // the tool before it.
    scene->GetTool()->OnMouseMove(ScreenPoint(20, 20));
    EXPECT_TRUE(host.calls.empty());
}
