// The selection of objects with the left button: clicks, the stacked-object cycle, SHIFT, the rubber band, the
// hover highlight, and one undo step per change.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/ClassTable.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/select/SelectTool.h"

// Drives the select tool with mouse events in client pixels, which the recording host maps one to
// one onto world x and z, so an object added at (100, 0, 100) lies under pixel (100, 100). SetUp
// builds the shared scene and makes the select tool current; each test then adds objects, presses,
// moves and releases, sometimes with SHIFT set on the host. Results are read back from the scene's
// selection and highlight, the undo count and the host's capture flag. The stacking tests call
// Stack first, because the three object pointers are null until then.
class SelectToolTest : public ToolFixture
{
protected:
    void SetUp() override
    {
        // The base has to run first: it creates the scene that Use works on, and it leaves the
        // Move tool current, which the next line replaces.
        ToolFixture::SetUp();
        tool = Use<SelectTool>(ClassIds::SelectTool);
    }
    // Three objects on one spot, the front one highest (nearest the eye above).
    void Stack()
    {
        // With the default half-size of 10 the boxes span y -10 to 10, 20 to 40 and 50 to 70, so
        // they never overlap and a ray from above meets front first.
        back = Add("back", Vec3(200, 0, 200));
        middle = Add("middle", Vec3(200, 30, 200));
        front = Add("front", Vec3(200, 60, 200));
    }

    static std::vector<std::string> Names(const std::vector<Object*>& objects)
    {
        std::vector<std::string> names;
        for (Object* object : objects)
            names.push_back(static_cast<ToolTestObject*>(object)->name);
        // Sorting lets a test compare the selected set without depending on the order in which the
        // scene reports it.
        std::sort(names.begin(), names.end());
        return names;
    }

    SelectTool* tool = nullptr;
    ToolTestObject* back = nullptr;
    ToolTestObject* middle = nullptr;
    ToolTestObject* front = nullptr;
};

TEST_F(SelectToolTest, AMoveOfTwoPixelsIsAClickAndThreeStartTheRubberBand)
{
    struct Case
    {
        int dx;
        int dy;
        bool drag;
    };
    // The last two cases move along a single axis, so three pixels on either axis are enough, in
    // either direction.
    for (const Case& c : {Case{2, 2, false}, Case{-2, -2, false}, Case{3, 0, true}, Case{0, -3, true}}) {
        tool->OnLButtonDown(ScreenPoint(300, 300));
        tool->OnMouseMove(ScreenPoint(300 + c.dx, 300 + c.dy));
        EXPECT_EQ(tool->HasDragMoved(), c.drag) << c.dx << ", " << c.dy;
        EXPECT_TRUE(tool->IsRubberBandArmed());
        tool->OnLButtonUp(ScreenPoint(300 + c.dx, 300 + c.dy));
        EXPECT_FALSE(tool->IsRubberBandArmed());
        EXPECT_FALSE(host.captureHeld);
    }
}

TEST_F(SelectToolTest, BothRubberBandDirectionsSelectTheSameObjectsAsOneUndoStep)
{
    ToolTestObject* a = Add("a", Vec3(100, 0, 100));
    ToolTestObject* b = Add("b", Vec3(150, 0, 120));
    ToolTestObject* c = Add("c", Vec3(400, 0, 400));
    scene->Select({c});
    const int steps = UndoCount();
    // The band covers x 80 to 181 and y 80 to 141. It encloses a (90 to 110 both ways) and b (140
    // to 160 by 110 to 130), while c, starting at 390, stays outside and loses its selection.
    Drag(ScreenPoint(80, 80), ScreenPoint(181, 141));
    EXPECT_EQ(Names(Selection()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(UndoCount(), steps + 1);
    app.Undo();
    EXPECT_EQ(Selection(), (std::vector<Object*>{c}));

    // The undo has put c back, so this drag has to replace the same selection with its corners
    // swapped.
    Drag(ScreenPoint(181, 141), ScreenPoint(80, 80));
    EXPECT_EQ(Names(Selection()), (std::vector<std::string>{"a", "b"}));
}

TEST_F(SelectToolTest, ClicksOnStackedObjectsStepFromTheSelectedOneToTheNextBehindAndWrap)
{
    Stack();
    // Starting in the middle shows both the step and the wrap: middle gives back, the last one,
    // then front, then middle again.
    scene->Select({middle});
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i) {
        Click(ScreenPoint(200, 200));
        const std::vector<Object*> selection = Selection();
        // An assertion rather than an expectation, because the next line reads element 0.
        ASSERT_EQ(selection.size(), 1u);
        order.push_back(static_cast<ToolTestObject*>(selection[0])->name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"back", "front", "middle"}));
}

TEST_F(SelectToolTest, ShiftTogglesTheObjectUnderTheCursorAndKeepsTheSelectionOverNothing)
{
    ToolTestObject* a = Add("a", Vec3(100, 0, 100));
    ToolTestObject* b = Add("b", Vec3(300, 0, 100));
    Click(ScreenPoint(100, 100));
    host.shift = true;
    Click(ScreenPoint(300, 100));
    EXPECT_EQ(Names(Selection()), (std::vector<std::string>{"a", "b"}));
    // SHIFT is still held, so clicking the already selected a removes it and leaves b.
    Click(ScreenPoint(100, 100));
    EXPECT_EQ(Selection(), (std::vector<Object*>{b}));
    Click(ScreenPoint(500, 500));
    EXPECT_EQ(Selection(), (std::vector<Object*>{b}));
    host.shift = false;
    Click(ScreenPoint(500, 500));
    EXPECT_TRUE(Selection().empty());
}

TEST_F(SelectToolTest, AClickThatChangesNothingRecordsNothing)
{
    Add("a", Vec3(100, 0, 100));
    const int steps = UndoCount();
    Click(ScreenPoint(100, 100));
    EXPECT_EQ(UndoCount(), steps + 1);
    // The only object under the cursor is already the whole selection, so the count must stay at
    // one step above the start.
    Click(ScreenPoint(100, 100));
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(app.GetUndoName(), std::optional<std::string>("Select"));
}

TEST_F(SelectToolTest, HoverHighlightsTheNearestUnselectedObject)
{
    Stack();
    // Over nothing selected: the nearest.
    tool->OnMouseMove(ScreenPoint(200, 200));
    EXPECT_EQ(scene->GetHighlighted(), front->handle);
    // Over a selected object: nothing, and the cursor over a selected object.
    scene->Select({front});
    // One pixel to the side is still inside all three boxes, which reach from 190 to 210.
    tool->OnMouseMove(ScreenPoint(201, 200));
    EXPECT_TRUE(scene->GetHighlighted().IsNull());
    // With SHIFT: the nearest unselected one behind it.
    host.shift = true;
    tool->OnMouseMove(ScreenPoint(200, 201));
    EXPECT_EQ(scene->GetHighlighted(), middle->handle);
    // Over nothing.
    tool->OnMouseMove(ScreenPoint(600, 600));
    EXPECT_TRUE(scene->GetHighlighted().IsNull());
}

TEST_F(SelectToolTest, TheContextMenuIsAllowedOnlyWhileNoPressIsInProgress)
{
    EXPECT_TRUE(tool->AllowsContextMenu());
    tool->OnLButtonDown(ScreenPoint(10, 10));
    EXPECT_FALSE(tool->AllowsContextMenu());
    tool->OnLButtonUp(ScreenPoint(10, 10));
    EXPECT_TRUE(tool->AllowsContextMenu());
}

TEST_F(SelectToolTest, EveryToolOfTheFamilySwitchesThePointModeOff)
{
    for (int id : {ClassIds::SelectTool, ClassIds::MoveTool, ClassIds::RotateTool, ClassIds::ScaleTool}) {
        // Going through the Pan tool first makes every SetTool(id) a real change of tool, even for
        // the select tool that SetUp left current.
        scene->SetTool(ClassIds::PanTool);
        scene->SetSubObjectMode(true);
        scene->SetTool(id);
        EXPECT_FALSE(scene->IsSubObjectMode()) << "tool class " << id;
    }
}

TEST_F(SelectToolTest, ARubberBandReplacedMidDragSelectsAsItsReleaseWould)
{
    ToolTestObject* a = Add("a", Vec3(100, 0, 100));
    tool->OnLButtonDown(ScreenPoint(80, 80));
    tool->OnMouseMove(ScreenPoint(130, 130));
    // No release is sent. The change of tool alone must finish the band from 80 to 130, which
    // encloses a, and give the capture back.
    scene->SetTool(ClassIds::MoveTool);
    EXPECT_EQ(Selection(), (std::vector<Object*>{a}));
    EXPECT_FALSE(host.captureHeld);
}
