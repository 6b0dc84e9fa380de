// The tools that put a view motion on the left button: Orbit, Pan and Zoom.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/ClassTable.h"
#include "platform/input/VirtualKeys.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/view/LeftDragViewTool.h"

namespace {

// One view tool and what it must produce: the name of the motion the host records and the cursor
// the shell shows. The class id is read through its address when the test runs.
struct ViewToolCase
{
    const char* name;
    const int* toolClass;
    const char* motion;
    int cursor;
};

class ViewToolTest : public ToolFixture, public testing::WithParamInterface<ViewToolCase>
{
};

} // namespace

TEST_P(ViewToolTest, ALeftDragRunsTheMotionFromThePressWithItsCursorAndNothingElse)
{
    const ViewToolCase& c = GetParam();
    Tool* tool = scene->SetTool(*c.toolClass);
    // Stops the test before the pointer is used below.
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(shell.Last(), c.cursor);
    EXPECT_FALSE(tool->WorksOnSelection());
    EXPECT_FALSE(tool->AllowsContextMenu());

    EXPECT_TRUE(tool->OnLButtonDown(ScreenPoint(100, 100)));
    EXPECT_TRUE(host.captureHeld);
    EXPECT_TRUE(tool->OnMouseMove(ScreenPoint(130, 90)));
    // The wheel and the keys do nothing while the left drag runs.
    EXPECT_FALSE(tool->OnMouseWheel(2));
    tool->OnKeyDown(VirtualKey::OemPlus);
    EXPECT_FALSE(tool->KeyboardNavigate());
    tool->OnKeyUp(VirtualKey::OemPlus);
    EXPECT_TRUE(tool->OnLButtonUp(ScreenPoint(130, 90)));
    EXPECT_FALSE(host.captureHeld);
    // One call in all: the single move makes it, while the press, the wheel, the keys and the
    // release at the same point add none.
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].name, c.motion);
    EXPECT_EQ(host.calls[0].current, ScreenPoint(130, 90));
    // The motion is given the press point as its start, along with the current point.
    EXPECT_EQ(host.calls[0].start, ScreenPoint(100, 100));
    EXPECT_EQ(host.calls[0].eye, host.eye);
    // The tool's own cursor stays.
    EXPECT_EQ(shell.Last(), c.cursor);

    // After the drag a hover moves nothing, and the wheel zooms again.
    EXPECT_FALSE(tool->OnMouseMove(ScreenPoint(140, 90)));
    EXPECT_TRUE(tool->OnMouseWheel(1));
    // One wheel notch is recorded as a zoom from (0, 12) to (0, 0), like a drag of 12 pixels
    // upward. A notch the other way starts at (0, -12).
    EXPECT_EQ(host.calls.back(), (ViewCall{"Zoom", {0, 0}, {0, 12}, {}, {}, false}));
    // Selecting is not these tools' business.
    EXPECT_TRUE(Selection().empty());
}

INSTANTIATE_TEST_SUITE_P(Tools, ViewToolTest,
                         testing::Values(ViewToolCase{"Orbit", &ClassIds::OrbitTool, "Orbit", OrbitTool::kCursor},
                                         ViewToolCase{"Pan", &ClassIds::PanTool, "Pan", PanTool::kCursor},
                                         ViewToolCase{"Zoom", &ClassIds::ZoomTool, "Zoom", ZoomTool::kCursor}),
                         [](const testing::TestParamInfo<ViewToolCase>& info) { return std::string(info.param.name); });

class OrbitToolTest : public ToolFixture
{
};

// In the view from above the left press takes no capture, so the move that follows is a plain
// hover and records nothing.
TEST_F(OrbitToolTest, FromAboveTheLeftButtonDoesNothingButTheMiddlePanAndTheWheelWork)
{
    host.topDown = true;
    Tool* tool = scene->SetTool(ClassIds::OrbitTool);
    tool->OnLButtonDown(ScreenPoint(10, 10));
    EXPECT_FALSE(host.captureHeld);
    tool->OnMouseMove(ScreenPoint(40, 10));
    tool->OnLButtonUp(ScreenPoint(40, 10));
    EXPECT_TRUE(host.calls.empty());

    tool->OnMButtonDown(ScreenPoint(10, 10));
    tool->OnMouseMove(ScreenPoint(20, 30));
    tool->OnMButtonUp(ScreenPoint(20, 30));
    tool->OnMouseWheel(-1);
    // Each entry holds the current point first and then the start. Comparing the whole list also
    // shows that the left drag left no call behind.
    EXPECT_EQ(host.calls, (std::vector<ViewCall>{{"Pan", {20, 30}, {10, 10}, {}, {}, false},
                                                 {"Zoom", {0, 0}, {0, -12}, {}, {}, false}}));
}
