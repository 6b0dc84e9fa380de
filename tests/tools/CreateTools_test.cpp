// Adding objects by hand: the creation base with a test add tool over test objects (the selection it takes and gives
// back, one undo step per object, CTRL, the deferred switch to the Move tool, the panel of the class's defaults, edge
// scrolling), then the real add tools of accessories, regions and paths over a fake ground: the preview that follows
// the ground, the outline and path rules as tables of clicks and keys, and damaged default values.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "objects/plants/models/Accessory.h"
#include "objects/terrain/ground/Path.h"
#include "objects/terrain/ground/Region.h"
#include "platform/input/VirtualKeys.h"
#include "tests/tools/AddToolSupport.h"
#include "tools/create/AddAccessoryTool.h"
#include "tools/create/AddPathTool.h"
#include "tools/create/AddRegionTool.h"
#include "tools/create/CreateTool.h"

namespace {

// The string of this command names the test tool's records.
constexpr int kTestCommand = 1224;
// The application's cursors of the region and the path tools.
constexpr int kRegionCursor = 26;
constexpr int kPathCursor = 27;

// False as soon as one component is NaN or infinite, so one check per point covers all three axes.
bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The defaults of the test objects.
PropList& TestDefaults()
{
    // One list for the whole process, built at the first call. Its address stays the same, which
    // lets a test compare the panel's pointer with it.
    static PropList list;
    return list;
}

// An add tool of test objects: a press on the ground makes one at the ground point.
class TestAddTool : public CreateTool
{
public:
    explicit TestAddTool(const ObjectHandle& handle) : CreateTool(handle) {}
    TEST_CLASS(TestAddTool, CreateTool);

    int GetCommandId() const override { return kTestCommand; }
    void CreatePanel() override { ShowDefaultsPanel(ToolTestObject::classId, TestDefaults()); }
    // Each path returns true, so a press is never passed on, whether or not it made an object.
    bool OnLButtonDown(const ScreenPoint& at) override
    {
        // The base goes first and creating is read after it. Between a finished creation and the
        // deferred switch to the Move tool creating is false, so a second press ends here and
        // makes nothing.
        if (CreateTool::OnLButtonDown(at) || !creating)
            return true;
        Vec3 hit;
        // The pick comes before CreateObject, so a miss leaves no half-made object behind and the
        // creation stays open for the next press.
        if (!ToolHost::Get().PickPoint(point, hit, 0x20000))
            return true;
        auto* object = static_cast<ToolTestObject*>(App::Get().CreateObject(ToolTestObject::classId));
        // The object gets its position before FinishCreate takes it over; the tests then see it as
        // one undo step, with the object selected alone.
        object->PlaceAt(hit);
        FinishCreate(object, GetCommandId());
        return true;
    }
    bool OnMouseMove(const ScreenPoint& at) override
    {
        // Only the moves the base leaves over are counted, so the counter shows which moves reach
        // a derived tool.
        if (Tool::OnMouseMove(at))
            return true;
        ++moves;
        return true;
    }
    bool OnKeyDown(int key) override
    {
        if (key != VirtualKey::Escape)
            return Tool::OnKeyDown(key);
        // Escape is this tool's own key; the others go to the base. The switch makes another tool
        // current at once, so nothing of this one is used after it.
        Scene::Get()->SetTool(ClassIds::MoveTool);
        return true;
    }
    // Moves that got past the base; the edge scrolling test expects one for each frame scrolled.
    int moves = 0;
};

// The model tool over test objects, which record their edits.
class TestModelTool : public AddAccessoryTool
{
public:
    explicit TestModelTool(const ObjectHandle& handle) : AddAccessoryTool(handle) {}
    TEST_CLASS(TestModelTool, AddAccessoryTool);

    // Makes the inherited preview code work on test objects in place of accessories, so their call
    // log shows what the tool does to a preview.
    int GetObjectClassId() const override { return ToolTestObject::classId; }
    void InitObject(const Vec3& at) override
    {
        // The cast gives null both without a preview and for one of another class, and then
        // nothing happens.
        if (auto* object = dynamic_cast<ToolTestObject*>(GetPreview())) {
            object->PlaceAt(at);
            // Goes into the same log as the object's BeginEdit and EndEdit entries, so their order
            // can be checked.
            object->calls.push_back("Init");
        }
    }
};

} // namespace

class CreateToolTest : public CreateToolFixture
{
protected:
    // Hides the base fixture's static function of the same name, so that one has to be called
    // explicitly. The test tools are registered once, before the first test asks for them by class
    // id.
    static void SetUpTestSuite()
    {
        CreateToolFixture::SetUpTestSuite();
        TestAddTool::Register();
        TestModelTool::Register();
    }
    // The test objects in the scene.
    std::vector<Object*> InScene() { return ObjectsOfClass(ToolTestObject::classId); }
};

TEST_F(CreateToolTest, ActivationShowsTheDefaultsTakesTheSelectionAndEscGivesItBack)
{
    ToolTestObject* a = Add("a", Vec3(100, 0, 100));
    ToolTestObject* b = Add("b", Vec3(300, 0, 100));
    scene->Select({a, b});
    // Switched on so that the activation has something to switch off.
    scene->SetSubObjectMode(true);
    auto* tool = Use<TestAddTool>(TestAddTool::classId);
    EXPECT_TRUE(tool->IsCreating());
    EXPECT_TRUE(SelectedObjects().empty());
    EXPECT_FALSE(scene->IsSubObjectMode());
    EXPECT_EQ(shell.Last(), CreateTool::kAddCursor);
    auto* panel = dynamic_cast<RecordingPanel*>(shell.panel.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->classId, ToolTestObject::classId);
    // Compares addresses: the panel has to work on the class's own list, since values typed into a
    // copy would not reach the next object.
    EXPECT_EQ(panel->defaults, &TestDefaults());

    EXPECT_TRUE(tool->OnKeyDown(VirtualKey::Escape));
    // At once, before the deferred deletion: the Move tool and the selection as it was.
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::MoveTool);
    EXPECT_EQ(SelectedObjects(), Sorted({a, b}));
    NextFrame();
    // Checked again because the old tool is deleted in this frame, and its deletion must not
    // disturb the selection already given back.
    EXPECT_EQ(SelectedObjects(), Sorted({a, b}));
    // Taking the selection and giving it back are not undo steps; only a finished object is.
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(CreateToolTest, OneClickMakesOneNamedStepSelectsTheObjectAloneAndTheMoveToolFollowsNextFrame)
{
    ToolTestObject* a = Add("a", Vec3(100, 0, 100));
    scene->Select({a});
    Use<TestAddTool>(TestAddTool::classId);
    Press(ScreenPoint(400, 200));
    ASSERT_EQ(UndoCount(), 1);
    EXPECT_EQ(app.GetUndoName(), "Lot Boundary");
    std::vector<Object*> objects = InScene();
    // Has to stop the test here, since both elements are read next.
    ASSERT_EQ(objects.size(), 2u);
    // The order of the list is not relied on: the new object is the one that is not a.
    Object* made = objects[0] == a ? objects[1] : objects[0];
    // The fake ground takes screen x as world x and screen y as world z, so a press at (400, 200)
    // lands at (400, 0, 200).
    EXPECT_EQ(made->GetPosition(), Vec3(400, 0, 200));
    EXPECT_EQ(SelectedObjects(), std::vector<Object*>{made});
    // Until the next frame the add tool stays, without a creation: another press makes nothing.
    EXPECT_EQ(scene->GetToolClassId(), TestAddTool::classId);
    // This is the state that the press handler tests: the tool is still current but no longer
    // creating.
    EXPECT_FALSE(static_cast<CreateTool*>(scene->GetTool())->IsCreating());
    Press(ScreenPoint(500, 200));
    EXPECT_EQ(UndoCount(), 1);
    NextFrame();
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::MoveTool);
    EXPECT_EQ(SelectedObjects(), std::vector<Object*>{made});

    // Undo removes it and gives the selection back; redo adds it selected alone.
    app.Undo();
    EXPECT_EQ(InScene().size(), 1u);
    // What comes back is the selection from before the tool was activated, not the empty one that
    // was in force while it was creating.
    EXPECT_EQ(SelectedObjects(), std::vector<Object*>{a});
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::MoveTool);
    app.Redo();
    EXPECT_EQ(InScene().size(), 2u);
    // Compares pointers, so redo has to bring back the very object that undo removed, not a copy.
    EXPECT_EQ(SelectedObjects(), std::vector<Object*>{made});
}

TEST_F(CreateToolTest, CtrlKeepsTheToolAndUndoingTheThirdSelectsTheSecond)
{
    Use<TestAddTool>(TestAddTool::classId);
    host.ctrl = true;
    for (int x : {100, 200, 300})
        Press(ScreenPoint(x, 100));
    // CTRL is released before the frame runs, and the tool still stays: what counts is the state
    // at the press, not at the deferred switch.
    host.ctrl = false;
    EXPECT_EQ(UndoCount(), 3);
    NextFrame();
    EXPECT_EQ(scene->GetToolClassId(), TestAddTool::classId);
    EXPECT_TRUE(static_cast<CreateTool*>(scene->GetTool())->IsCreating());
    ASSERT_EQ(InScene().size(), 3u);
    EXPECT_TRUE(SelectedObjects().empty()) << "the next creation is open";
    Object* second = nullptr;
    // Found by its position, as the order of the scene's objects is not relied on.
    for (Object* object : InScene())
        if (object->GetPosition() == Vec3(200, 0, 100))
            second = object;
    ASSERT_NE(second, nullptr);
    // Undone while the next creation is open: that creation has to end too, so the Move tool comes
    // back at once with the second object selected.
    app.Undo();
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::MoveTool);
    EXPECT_EQ(SelectedObjects(), std::vector<Object*>{second});
    EXPECT_EQ(InScene().size(), 2u);
    NextFrame();
    // The add tool left by the undo is deleted in this frame and must not put its own saved
    // selection over this one.
    EXPECT_EQ(SelectedObjects(), std::vector<Object*>{second});
}

TEST_F(CreateToolTest, AnObjectOfAHiddenClassShowsItsClassAgain)
{
    // Without this flag cleared at creation, the user would place an object and not see it.
    scene->GetObjects().SetClassHidden(ToolTestObject::classId, true);
    Use<TestAddTool>(TestAddTool::classId);
    Press(ScreenPoint(100, 100));
    EXPECT_FALSE(scene->GetObjects().IsClassHidden(ToolTestObject::classId));
}

TEST_F(CreateToolTest, TheSameCommandAgainOnlySetsTheCursorAgain)
{
    ToolTestObject* a = Add("a", Vec3(100, 0, 100));
    scene->Select({a});
    auto* tool = Use<TestAddTool>(TestAddTool::classId);
    // A copy, so that the comparison at the end is with the earlier state and not with the tool's
    // own member.
    const std::vector<ObjectHandle> saved = tool->GetSavedSelection();
    ASSERT_EQ(saved.size(), 1u);
    const size_t cursors = shell.cursors.size();
    const int panels = shell.panelsSet;
    // The same pointer comes back: no second tool is made and the running creation goes on.
    EXPECT_EQ(scene->SetTool(TestAddTool::classId), tool);
    EXPECT_EQ(shell.cursors.size(), cursors + 1);
    EXPECT_EQ(shell.panelsSet, panels);
    EXPECT_TRUE(tool->IsCreating());
    // The selection is empty while creating, so a second activation would save an empty list here
    // and a would be lost at Escape.
    EXPECT_EQ(tool->GetSavedSelection(), saved);
}

TEST_F(CreateToolTest, AnotherAddToolTakesTheSelectionTheFirstGaveBack)
{
    ToolTestObject* a = Add("a", Vec3(100, 0, 100));
    scene->Select({a});
    Use<TestAddTool>(TestAddTool::classId);
    // Within this one call the first tool gives a back and the second takes it. In the other order
    // the second would find nothing to save.
    auto* region = Use<AddRegionTool>(ClassIds::AddRegionTool);
    ASSERT_EQ(region->GetSavedSelection().size(), 1u);
    NextFrame();
    EXPECT_TRUE(SelectedObjects().empty()) << "the first tool's deletion gives nothing back later";
    // The second tool now holds what the first one took, so a comes back although two tools were
    // passed through.
    region->OnKeyDown(VirtualKey::Escape);
    EXPECT_EQ(SelectedObjects(), std::vector<Object*>{a});
}

TEST_F(CreateToolTest, WithTheButtonHeldNearTheEdgeTheViewScrollsEveryFrameAndTheToolFollows)
{
    auto* tool = Use<TestAddTool>(TestAddTool::classId);
    host.edgeScrollMoves = true;
    host.cursor = ScreenPoint(790, 300);
    // Without the button held nothing scrolls.
    NextFrame();
    EXPECT_TRUE(host.calls.empty());
    // The button state that the host reports is separate from the events sent to the tool, so the
    // test sets both and they have to agree.
    host.buttons = RecordingToolHost::kLeftButton;
    // Puts the whole width off the ground, so the press misses, makes no object and leaves the
    // creation open while the button is held.
    host.offGroundFromX = 0;
    // Only the press is sent; the release follows after the three frames, so the button counts as
    // held in between.
    tool->OnLButtonDown(host.cursor);
    for (int i = 0; i < 3; ++i)
        NextFrame();
    ASSERT_EQ(host.calls.size(), 3u);
    for (const ViewCall& call : host.calls) {
        EXPECT_EQ(call.name, "EdgeScroll");
        EXPECT_EQ(call.current, ScreenPoint(790, 300));
        EXPECT_FALSE(call.flag);
    }
    // One move for each scrolled frame although the cursor stands still: the ground slides under
    // it, so the tool has to look again.
    EXPECT_EQ(tool->moves, 3);
    host.buttons = 0;
    tool->OnLButtonUp(host.cursor);
    NextFrame();
    // After the release the count stays at three, with the cursor still at the edge.
    EXPECT_EQ(host.calls.size(), 3u);
}

TEST_F(CreateToolTest, ThePreviewIsInitialisedOutsideItsEditWhichOpensOnceAndEndsOnceAnObject)
{
    auto* tool = Use<TestModelTool>(TestModelTool::classId);
    // x from 500 on is off the ground: the moves up to 190 build and move the preview, and the one
    // at 600 drops it.
    host.offGroundFromX = 500;
    for (int x = 100; x < 200; x += 10)
        tool->OnMouseMove(ScreenPoint(x, 100));
    auto* dropped = dynamic_cast<ToolTestObject*>(tool->GetPreview());
    ASSERT_NE(dropped, nullptr);
    tool->OnMouseMove(ScreenPoint(600, 100));
    EXPECT_EQ(tool->GetPreview(), nullptr);
    // Copied before another frame runs, because a dropped preview can no longer be resolved after
    // the next one.
    const std::vector<std::string> droppedCalls = dropped->calls;
    // Ten moves but one BeginEdit: the edit stays open from the first move until the preview is
    // dropped, and dropping it closes the edit as well.
    EXPECT_EQ(std::count(droppedCalls.begin(), droppedCalls.end(), "BeginEdit 2"), 1);
    EXPECT_EQ(std::count(droppedCalls.begin(), droppedCalls.end(), "EndEdit"), 1);
    // The initialisation comes first and lies outside the edit, so setting the starting values is
    // not recorded as a change.
    EXPECT_EQ(droppedCalls.front(), "Init");
    EXPECT_EQ(droppedCalls[1], "BeginEdit 2");
    for (int x = 100; x < 200; x += 10)
        tool->OnMouseMove(ScreenPoint(x, 300));
    auto* placed = dynamic_cast<ToolTestObject*>(tool->GetPreview());
    ASSERT_NE(placed, nullptr);
    // Pressed where the last move left the cursor, so the click places the preview as it stands.
    Press(ScreenPoint(190, 300));
    // The preview itself goes into the scene; the pointer is the same, no second object is made
    // from it.
    ASSERT_EQ(InScene(), std::vector<Object*>{placed});
    EXPECT_EQ(std::count(placed->calls.begin(), placed->calls.end(), "BeginEdit 2"), 1);
    EXPECT_EQ(std::count(placed->calls.begin(), placed->calls.end(), "EndEdit"), 1);
    // Nothing touches the object after its edit is closed, and the depth of zero shows that begins
    // and ends match.
    EXPECT_EQ(placed->calls.back(), "EndEdit");
    EXPECT_EQ(placed->editDepth, 0);
    EXPECT_EQ(placed->position, Vec3(190, 0, 300));
}

// ---- The real add tools over the fake ground

class AddToolTest : public AddToolFixture
{
protected:
    // The path just made: selected alone.
    Path* NewPath()
    {
        const std::vector<Object*> selection = SelectedObjects();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value; the size is therefore tested again before the element is read.
        EXPECT_EQ(selection.size(), 1u);
        return selection.size() == 1 ? dynamic_cast<Path*>(selection[0]) : nullptr;
    }
};

TEST_F(AddToolTest, TheModelFollowsTheGroundOutsideTheSceneVanishesOffItAndOneClickPlacesIt)
{
    auto* tool = Use<AddAccessoryTool>(ClassIds::AddAccessoryTool);
    EXPECT_EQ(dynamic_cast<RecordingPanel*>(shell.panel.get())->classId, ClassIds::Accessory);
    EXPECT_EQ(tool->GetPreview(), nullptr) << "nothing before the cursor meets the ground";
    Move(ScreenPoint(100, 200));
    auto* preview = dynamic_cast<Accessory*>(tool->GetPreview());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(host.pickModes.back(), AddAccessoryTool::kPickMode);
    // The ground of this fixture lies at height 5, so screen (100, 200) gives (100, 5, 200).
    EXPECT_EQ(preview->GetPosition(), Vec3(100, 5, 200));
    EXPECT_EQ(preview->GetModelName(), kBox);
    EXPECT_TRUE(preview->IsBeingEdited());
    // The preview is an object of its own class but is not among the scene's objects until the
    // click.
    EXPECT_TRUE(ObjectsOf<Accessory>().empty());
    Move(ScreenPoint(150, 220));
    // The same object is moved along, not replaced at each move.
    EXPECT_EQ(tool->GetPreview(), preview);
    EXPECT_EQ(preview->GetPosition(), Vec3(150, 5, 220));

    // Off the ground: the preview goes, a click there makes nothing and the tool stays.
    host.offGroundFromX = 500;
    // Keeps the handle and not the pointer: after the frame the object is gone, and only a handle
    // can still be asked about it.
    const ObjectHandle gone = preview->handle;
    Move(ScreenPoint(600, 200));
    EXPECT_EQ(tool->GetPreview(), nullptr);
    Press(ScreenPoint(600, 200));
    NextFrame();
    EXPECT_EQ(Object::ResolveObject(gone), nullptr);
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_EQ(scene->GetTool(), tool);

    // A value typed into the panel applies to the click and shows again at the next activation.
    Accessory::DefaultProps().SetString(Accessory::kPropElevation, "12.000000");
    Move(ScreenPoint(120, 80));
    Press(ScreenPoint(120, 80));
    const std::vector<Accessory*> placed = ObjectsOf<Accessory>();
    ASSERT_EQ(placed.size(), 1u);
    // The elevation of 12 is kept as a value of its own; the position still has the ground's
    // height of 5.
    EXPECT_EQ(placed[0]->GetPosition(), Vec3(120, 5, 80));
    EXPECT_FLOAT_EQ(placed[0]->GetElevation(), 12.0f);
    EXPECT_FALSE(placed[0]->IsBeingEdited());
    EXPECT_EQ(app.GetUndoName(), "Accessory");
    EXPECT_EQ(SelectedObjects(), std::vector<Object*>{placed[0]});
    EXPECT_EQ(tool->GetPreview(), nullptr);
    NextFrame();
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::MoveTool);
    Use<AddAccessoryTool>(ClassIds::AddAccessoryTool);
    auto* panel = dynamic_cast<RecordingPanel*>(shell.panel.get());
    ASSERT_NE(panel, nullptr);
    // The text comes back as it was typed, because the class's list outlives the tool and its
    // panel.
    EXPECT_EQ(panel->defaults->GetString(Accessory::kPropElevation, ""), "12.000000");
}

TEST_F(AddToolTest, ThePreviewsEditOpensOnceAndEscDeletesIt)
{
    auto* tool = Use<AddAccessoryTool>(ClassIds::AddAccessoryTool);
    for (int x = 100; x < 200; x += 10)
        Move(ScreenPoint(x, 100));
    Object* preview = tool->GetPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->IsBeingEdited());
    const ObjectHandle handle = preview->handle;
    Key(VirtualKey::Escape);
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::MoveTool);
    // Gone at once, without waiting for a frame as after leaving the ground.
    EXPECT_EQ(Object::ResolveObject(handle), nullptr);
    NextFrame();
    EXPECT_TRUE(ObjectsOf<Accessory>().empty());
}

// The outline rules: each case is a sequence of steps from a fresh region tool; L left click, R right click, M move,
// B backspace, E enter; then the points drawn and the regions made.
TEST_F(AddToolTest, TheOutlineRulesAsATableOfClicks)
{
    // There is also kind D, a right drag that ends at x, y. B and E take no position, so theirs
    // stays zero.
    struct Step
    {
        char kind;
        int x;
        int y;
    };
    // The number of points is compared only when no region is expected, since finishing empties
    // the drawing.
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        int points;
        int regions;
        bool topDown = false;
    };
    // The distances sit just inside the 8 pixel limit: (205, 104) is about 6.4 from (200, 100),
    // (203, 203) about 4.2 from (200, 200), and (104, 103) exactly 5 from the first point. The
    // miss at x 900 lies beyond the edge of the ground set at 800.
    const std::vector<Case> cases = {
        {"three clicks", {{'L', 100, 100}, {'L', 200, 100}, {'L', 200, 200}}, 3, 0},
        {"a click within 8 px of the last adds nothing", {{'L', 100, 100}, {'L', 200, 100}, {'L', 205, 104}}, 2, 0},
        {"a right click there finishes without adding",
         {{'L', 100, 100}, {'L', 200, 100}, {'L', 200, 200}, {'R', 203, 203}},
         0,
         1},
        {"a left click on the first point closes",
         {{'L', 100, 100}, {'L', 200, 100}, {'L', 200, 200}, {'L', 104, 103}},
         0,
         1},
        {"a right click on the first point closes",
         {{'L', 100, 100}, {'L', 200, 100}, {'L', 200, 200}, {'R', 101, 101}},
         0,
         1},
        {"a right click elsewhere adds and finishes", {{'L', 100, 100}, {'L', 200, 100}, {'R', 200, 200}}, 0, 1},
        {"a right click with too few points leaves the drawing open", {{'L', 100, 100}, {'R', 200, 100}}, 2, 0},
        {"a miss adds nothing and finishes nothing",
         {{'L', 100, 100}, {'L', 200, 100}, {'L', 200, 200}, {'R', 900, 200}},
         3,
         0},
        {"backspace with one point removes it", {{'L', 100, 100}, {'B', 0, 0}}, 0, 0},
        {"backspace with none does nothing", {{'B', 0, 0}, {'L', 100, 100}}, 1, 0},
        {"enter with two points does nothing", {{'L', 100, 100}, {'L', 200, 100}, {'E', 0, 0}}, 2, 0},
        {"enter with three finishes", {{'L', 100, 100}, {'L', 200, 100}, {'L', 200, 200}, {'E', 0, 0}}, 0, 1},
        {"top-down a right drag adds and finishes", {{'L', 100, 100}, {'L', 200, 100}, {'D', 200, 200}}, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asking for the add tool while it is active would only set its cursor and keep the old
        // points. Going through the Move tool and one frame gives each case a new tool.
        scene->SetTool(ClassIds::MoveTool);
        NextFrame();
        // Regions and undo steps pile up from case to case in one scene, so the checks use the
        // difference from here.
        const size_t regionsBefore = ObjectsOf<Region>().size();
        const int stepsBefore = UndoCount();
        host.topDown = c.topDown;
        host.offGroundFromX = 800;
        host.calls.clear();
        host.pickModes.clear();
        auto* tool = Use<AddRegionTool>(ClassIds::AddRegionTool);
        EXPECT_EQ(shell.Last(), kRegionCursor);
        for (const Step& step : c.steps) {
            const ScreenPoint at(step.x, step.y);
            switch (step.kind) {
            case 'L':
                Move(at);
                Press(at);
                break;
            case 'R':
                Move(at);
                RightClick(at);
                break;
            case 'D':
                host.buttons = RecordingToolHost::kRightButton;
                // The drag starts 40 pixels up and left of the target, about 57 away, so it cannot
                // pass for a click in place; the point is still made where the button is released.
                tool->OnRButtonDown(ScreenPoint(at.x - 40, at.y - 40));
                tool->OnMouseMove(at);
                host.buttons = 0;
                tool->OnRButtonUp(at);
                break;
            case 'B':
                Key(VirtualKey::Back);
                break;
            case 'E':
                Key(VirtualKey::Return);
                break;
            }
        }
        EXPECT_EQ(static_cast<int>(ObjectsOf<Region>().size() - regionsBefore), c.regions);
        EXPECT_EQ(UndoCount() - stepsBefore, c.regions);
        // The right button must not reach the view, not even for the top-down drag.
        EXPECT_TRUE(host.calls.empty()) << "no orbit";
        for (uint32_t mode : host.pickModes)
            EXPECT_EQ(mode, AddShapeTool::kPickTerrain);
        // An open drawing is judged by its points, a finished one by the region it made.
        if (c.regions == 0) {
            EXPECT_EQ(tool->GetPoints().Size(), c.points);
            // Each point stands 0.1 above the ground it was picked on.
            for (const Vec3& p : tool->GetPoints())
                EXPECT_FLOAT_EQ(p.y, 5.1f);
        } else {
            EXPECT_TRUE(tool->GetPoints().Empty());
            EXPECT_EQ(app.GetUndoName(), "Region");
            const std::vector<Object*> selection = SelectedObjects();
            ASSERT_EQ(selection.size(), 1u);
            // Has to hold before the cast below, which does no check of its own.
            ASSERT_TRUE(selection[0]->IsKindOf(ClassIds::Region));
            const Shape* shape = static_cast<Region*>(selection[0])->GetShape();
            EXPECT_TRUE(shape->IsClosed());
            // Three in each finishing case: closing on the first point or finishing near the last
            // adds no fourth.
            EXPECT_EQ(shape->GetNumPoints(), 3);
        }
    }
}

TEST_F(AddToolTest, InputBetweenAFinishedOutlineAndTheMoveToolIsIgnored)
{
    auto* tool = Use<AddRegionTool>(ClassIds::AddRegionTool);
    for (int x : {100, 200})
        Press(ScreenPoint(x, 100));
    // Adds the third point and finishes, which leaves the tool current but without a creation
    // until the next frame.
    RightClick(ScreenPoint(200, 200));
    ASSERT_EQ(UndoCount(), 1);
    Press(ScreenPoint(300, 300));
    Move(ScreenPoint(310, 300));
    Key(VirtualKey::Return);
    EXPECT_TRUE(tool->GetPoints().Empty());
    NextFrame();
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::MoveTool);
    EXPECT_EQ(UndoCount(), 1);
}

TEST_F(AddToolTest, EscDuringADrawingDiscardsThePointsAndGivesTheSelectionBack)
{
    Region* kept = nullptr;
    {
        // Makes a region that ends up selected, so that the second drawing has a selection to take
        // and give back.
        Use<AddRegionTool>(ClassIds::AddRegionTool);
        for (int x : {100, 200})
            Press(ScreenPoint(x, 100));
        RightClick(ScreenPoint(200, 200));
        NextFrame();
        kept = ObjectsOf<Region>().at(0);
    }
    ASSERT_EQ(SelectedObjects(), std::vector<Object*>{kept});
    Use<AddRegionTool>(ClassIds::AddRegionTool);
    for (int x : {300, 400})
        Press(ScreenPoint(x, 100));
    Key(VirtualKey::Escape);
    NextFrame();
    EXPECT_EQ(ObjectsOf<Region>().size(), 1u);
    EXPECT_EQ(SelectedObjects(), std::vector<Object*>{kept});
    // Only the first region's step: the discarded drawing leaves none.
    EXPECT_EQ(UndoCount(), 1);
}

// The add tools take Escape as their own: with the button held over a drawing, the drawing ends as Escape ends it
// (the Move tool, the points discarded, the selection back) and the button's release does nothing more.
TEST_F(AddToolTest, EscWithTheButtonHeldEndsTheDrawingAndTheReleaseDoesNothing)
{
    ToolTestObject* a = Add("a", Vec3(600, 0, 600));
    scene->Select({a});
    Use<AddRegionTool>(ClassIds::AddRegionTool);
    for (int x : {100, 200})
        Press(ScreenPoint(x, 100));
    const int steps = UndoCount();
    host.buttons = RecordingToolHost::kLeftButton;
    // Only the press is sent, so Escape arrives in the middle of a held button.
    scene->GetTool()->OnLButtonDown(ScreenPoint(200, 200));
    Move(ScreenPoint(220, 220));
    Key(VirtualKey::Escape);
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::MoveTool);
    // Escape itself has to let go of the mouse capture, as the release now goes to another tool.
    EXPECT_FALSE(host.captureHeld);
    host.buttons = 0;
    // Goes to the Move tool, which is current by now and never saw the press.
    scene->GetTool()->OnLButtonUp(ScreenPoint(220, 220));
    NextFrame();
    EXPECT_TRUE(ObjectsOf<Region>().empty());
    EXPECT_EQ(SelectedObjects(), std::vector<Object*>{a});
    EXPECT_EQ(UndoCount(), steps);
}

TEST_F(AddToolTest, PathsFromClicksAndTheRubberPoint)
{
    // One click and a right click: from the click to the cursor, both ends sharp.
    auto* tool = Use<AddPathTool>(ClassIds::AddPathTool);
    EXPECT_EQ(shell.Last(), kPathCursor);
    // Set after the tool was activated and before the first click, and given as a percentage: 50
    // becomes 0.5 at the points between the ends.
    Path::DefaultProps().SetString(Region::kPropSharpness, "50");
    Move(ScreenPoint(90, 100));
    Press(ScreenPoint(100, 100));
    // One click gives two points: the fixed one and the rubber point that follows the cursor.
    EXPECT_EQ(tool->GetPoints().Size(), 2);
    Move(ScreenPoint(300, 140));
    EXPECT_FALSE(tool->GetEdgeLines().Empty());
    EXPECT_FALSE(tool->GetCentreLine().Empty());
    RightClick(ScreenPoint(300, 140));
    ASSERT_EQ(ObjectsOf<Path>().size(), 1u);
    EXPECT_EQ(app.GetUndoName(), "Path");
    const Shape* shape = NewPath()->GetShape();
    ASSERT_EQ(shape->GetNumPoints(), 2);
    EXPECT_FALSE(shape->IsClosed());
    EXPECT_EQ(Flat(shape->GetPoint(0)), Vec3(100, 0, 100));
    EXPECT_EQ(Flat(shape->GetPoint(1)), Vec3(300, 0, 140));
    // The default of 50 does not apply to the ends; they get 1.0 whatever it says.
    EXPECT_FLOAT_EQ(shape->GetPointSharpness(0), 1.0f);
    EXPECT_FLOAT_EQ(shape->GetPointSharpness(1), 1.0f);
    NextFrame();

    // Three clicks and a right click with the rubber point within 16 pixels of the last click: it is dropped.
    tool = Use<AddPathTool>(ClassIds::AddPathTool);
    for (int x : {100, 200, 300}) {
        Move(ScreenPoint(x, 300));
        Press(ScreenPoint(x, 300));
    }
    // Three fixed points and the rubber point.
    EXPECT_EQ(tool->GetPoints().Size(), 4);
    // About 11.2 pixels from the last click: too far to be ignored as a repeated click, but within
    // the 16 that drop the rubber point at the end.
    Move(ScreenPoint(310, 305));
    RightClick(ScreenPoint(310, 305));
    ASSERT_EQ(ObjectsOf<Path>().size(), 2u);
    shape = NewPath()->GetShape();
    ASSERT_EQ(shape->GetNumPoints(), 3);
    EXPECT_EQ(Flat(shape->GetPoint(2)), Vec3(300, 0, 300));
    EXPECT_FLOAT_EQ(shape->GetPointSharpness(0), 1.0f);
    EXPECT_FLOAT_EQ(shape->GetPointSharpness(1), 0.5f);
    EXPECT_FLOAT_EQ(shape->GetPointSharpness(2), 1.0f);
    NextFrame();

    // BACKSPACE with three clicks: the preview ends at the third, and the next move takes it off.
    tool = Use<AddPathTool>(ClassIds::AddPathTool);
    for (int x : {100, 200, 300}) {
        Move(ScreenPoint(x, 500));
        Press(ScreenPoint(x, 500));
    }
    Move(ScreenPoint(400, 520));
    // Before this there are three fixed points and the rubber point at (400, 520). The key removes
    // one and leaves the third click's place as the end.
    Key(VirtualKey::Back);
    ASSERT_EQ(tool->GetPoints().Size(), 3);
    // The height is 5 and not 5.1: path points lie on the ground, without the lift of the region's
    // outline.
    EXPECT_EQ(tool->GetPoints().Back(), Vec3(300, 5, 500));
    Move(ScreenPoint(250, 600));
    ASSERT_EQ(tool->GetPoints().Size(), 3);
    // The second click is still fixed, so it is the third that has turned into the rubber point
    // and moved to (250, 600).
    EXPECT_EQ(tool->GetPoints()[1], Vec3(200, 5, 500));
    EXPECT_EQ(tool->GetPoints().Back(), Vec3(250, 5, 600));
    // BACKSPACE down to one click clears the path.
    Key(VirtualKey::Back);
    Key(VirtualKey::Back);
    EXPECT_EQ(tool->GetPoints().Size(), 0);
    EXPECT_TRUE(tool->GetEdgeLines().Empty());
    Key(VirtualKey::Return);
    EXPECT_EQ(ObjectsOf<Path>().size(), 2u);
    // A click within 8 pixels of the last fixed point is ignored; a right click without moving makes nothing.
    Move(ScreenPoint(100, 700));
    Press(ScreenPoint(100, 700));
    Press(ScreenPoint(104, 703));
    // (104, 703) is 5 pixels from the click, so there are still one fixed point and the rubber
    // point.
    EXPECT_EQ(tool->GetPoints().Size(), 2);
    // The rubber point is within 16 pixels and is dropped; the single point left is too few for a
    // path.
    RightClick(ScreenPoint(104, 703));
    EXPECT_EQ(ObjectsOf<Path>().size(), 2u);
}

// Damaged class defaults from a landscape: the tools read the designed default and never make a point that is not a
// number, an empty object or a crash.
TEST_F(AddToolTest, DamagedDefaultsGiveTheDesignedValues)
{
    // The width text also serves as the accessory's elevation and the material size text as its
    // model name, so each row damages all three classes.
    struct Case
    {
        const char* width;
        const char* sharpness;
        const char* materialSize;
    };
    // The rows mix texts that parse to NaN or infinity, numbers that are negative, zero or huge,
    // and texts that are no number at all.
    for (const Case& c : {Case{"nan", "nan", "nan"}, Case{"-5", "-20", "-1"}, Case{"0", "inf", "0"},
                          Case{"garbage", "1e30", ""}, Case{"1e30", "250", "abc"}}) {
        SCOPED_TRACE(std::string(c.width) + " " + c.sharpness + " " + c.materialSize);
        scene->SetTool(ClassIds::MoveTool);
        NextFrame();
        std::vector<Object*> made;
        Path::DefaultProps().SetString(Path::kPropWidth, c.width);
        Path::DefaultProps().SetString(Region::kPropSharpness, c.sharpness);
        Path::DefaultProps().SetString(Region::kPropMaterialSize, c.materialSize);
        Region::DefaultProps().SetString(Region::kPropSharpness, c.sharpness);
        Region::DefaultProps().SetString(Region::kPropMaterialSize, c.materialSize);
        Accessory::DefaultProps().SetString(Accessory::kPropElevation, c.width);
        Accessory::DefaultProps().SetString(Accessory::kPropModel, c.materialSize);

        auto* path = Use<AddPathTool>(ClassIds::AddPathTool);
        for (int x : {100, 200, 300}) {
            Move(ScreenPoint(x, 100));
            Press(ScreenPoint(x, 100));
        }
        // 100 pixels from the last click, so the rubber point is kept and the path gets a fourth
        // point.
        Move(ScreenPoint(300, 200));
        for (const Vec3& p : path->GetEdgeLines())
            EXPECT_TRUE(Finite(p));
        for (const Vec3& p : path->GetCentreLine())
            EXPECT_TRUE(Finite(p));
        for (float w : path->GetWidths())
            EXPECT_TRUE(w >= Path::kMinWidth && w <= Path::kMaxWidth) << w;
        RightClick(ScreenPoint(300, 200));
        // A null is pushed when nothing was made, so that path, region and accessory keep the
        // places 0, 1 and 2.
        made.push_back(SelectedObjects().size() == 1 ? SelectedObjects()[0] : nullptr);
        NextFrame();

        Use<AddRegionTool>(ClassIds::AddRegionTool);
        for (int x : {100, 200})
            Press(ScreenPoint(x, 400));
        RightClick(ScreenPoint(200, 500));
        made.push_back(SelectedObjects().size() == 1 ? SelectedObjects()[0] : nullptr);
        NextFrame();

        Use<AddAccessoryTool>(ClassIds::AddAccessoryTool);
        Move(ScreenPoint(400, 400));
        Press(ScreenPoint(400, 400));
        made.push_back(SelectedObjects().size() == 1 ? SelectedObjects()[0] : nullptr);
        NextFrame();

        // The null test comes first and guards the call after it; the class test guards the
        // unchecked casts below.
        ASSERT_TRUE(made[0] && made[0]->IsKindOf(ClassIds::Path));
        ASSERT_TRUE(made[1] && made[1]->IsKindOf(ClassIds::Region));
        ASSERT_TRUE(made[2] && made[2]->IsKindOf(ClassIds::Accessory));
        // A path is handled as a region here: outline, material size and bounds come from the
        // shared base.
        for (Object* object : {made[0], made[1]}) {
            auto* region = static_cast<Region*>(object);
            // Checked before the loop, which would pass without looking at anything if the outline
            // were empty.
            EXPECT_GT(region->GetOutline().Size(), 0);
            for (const Vec3& p : region->GetOutline())
                EXPECT_TRUE(Finite(p));
            EXPECT_TRUE(std::isfinite(region->GetMaterialSize()) && region->GetMaterialSize() > 0.0f);
            EXPECT_FALSE(region->GetBounds().IsEmpty());
        }
        auto* accessory = static_cast<Accessory*>(made[2]);
        // Even a model name that fits no model has to leave the accessory with something to show.
        EXPECT_NE(accessory->GetModel(), nullptr);
        EXPECT_TRUE(std::isfinite(accessory->GetElevation()));
        EXPECT_TRUE(Finite(accessory->GetPosition()));
    }
}
