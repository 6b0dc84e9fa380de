// The walkthrough tool with injected keys and a fixed step of a tenth of a second: what each set of held keys does
// to the walker over one second, the eye height that climbs faster the longer + is held and never leaves 12 ..
// 4800, the mouse look that turns 0.005 radians a pixel and brings the cursor back to the centre, the F1 hint that
// fades, the still frame 0.25 s after the last move that small mouse jitters keep, the fish food made by class id,
// the screenshot whose failed write is told, and the editor's camera, view mode and selection given back when the
// walk ends. Settings a damaged landscape holds never put a non-finite eye in the view.

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/base/MessageBoxHost.h"
#include "app/document/objects/DroppedFood.h"
#include "core/base/ClassTable.h"
#include "core/base/FrameClock.h"
#include "core/math/ViewMatrix.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"
#include "objects/walkthrough/FishFood.h"
#include "platform/input/VirtualKeys.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/walkthrough/LiveviewTool.h"

namespace {

// Seconds per frame. Ten frames make the one second that the key cases are measured over.
constexpr float kStep = 0.1f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The recording view of the tools' tests with what the walk asks besides: held keys, the view mode, the cursor
// warps, the still frame, the full-screen switch and the screenshot.
class WalkHost : public RecordingToolHost
{
public:
    int GetViewMode() override { return viewMode; }
    void SetViewMode(int mode) override { viewMode = mode; }
    // Mode 1 takes over the eye and the target; another mode is recorded and made current but
    // leaves the camera alone. A tool that wants its old perspective camera back must therefore
    // pass mode 1, whatever mode it sets afterwards.
    void SetViewpoint(int mode, const Vec3& newEye, const Vec3& newTarget) override
    {
        viewpoints.push_back({mode, newEye, newTarget});
        viewMode = mode;
        if (mode == 1) {
            eye = newEye;
            target = newTarget;
        }
    }
    void SetCamera(const Vec3& newEye, const Vec3& newTarget) override
    {
        eye = newEye;
        target = newTarget;
        ++cameraSets;
    }
    bool IsKeyHeld(int virtualKey) override { return held.count(virtualKey) != 0; }
    // Moves the stored cursor but sends no mouse move, so a test has to send the next point
    // itself.
    void SetCursorPos(const ScreenPoint& point) override
    {
        warps.push_back(point);
        cursor = point;
    }
    bool IsFrameCaptured() override { return captured; }
    // The counter is kept apart from the flag so that a test can tell a reused still frame from
    // one captured again.
    void CaptureFrame() override
    {
        captured = true;
        ++captures;
    }
    void ClearCapture() override { captured = false; }
    bool IsFullscreen() override { return fullscreen; }
    void SetFullscreen(bool on) override
    {
        fullscreen = on;
        switches.push_back(on);
    }
    // Notes whether the view was still full screen when the dialog opened. An empty chosenFile
    // plays the cancelled dialog.
    bool PromptScreenshotFile(std::string& fileName) override
    {
        promptedFullscreen = fullscreen;
        fileName = chosenFile;
        return !chosenFile.empty();
    }
    void RenderFrame() override { ++renders; }
    // The name is recorded before the result is given, so failed writes are in the list too.
    bool WriteScreenshot(const std::string& fileName) override
    {
        written.push_back(fileName);
        return writes;
    }

    struct Viewpoint
    {
        int mode;
        Vec3 eye;
        Vec3 target;
    };
    std::set<int> held;
    int viewMode = 1;
    std::vector<Viewpoint> viewpoints;
    int cameraSets = 0;
    std::vector<ScreenPoint> warps;
    bool captured = false;
    int captures = 0;
    bool fullscreen = true;
    std::vector<bool> switches;
    std::string chosenFile;
    // Starts as true, so the check that the dialog opened outside full screen cannot pass without
    // a dialog.
    bool promptedFullscreen = true;
    int renders = 0;
    bool writes = true;
    std::vector<std::string> written;
};

class RecordingMessages : public MessageBoxHost
{
public:
    // Takes the full-screen state at the moment of the message. Without a host it counts as not
    // full screen, so a test must also check that a message came.
    int ShowMessage(const std::string& text, uint32_t, QWidget*) override
    {
        texts.push_back(text);
        shownFullscreen = host && host->fullscreen;
        return 1;
    }
    std::vector<std::string> texts;
    // Not owned; the host set here has to outlive the messages that are shown.
    const WalkHost* host = nullptr;
    bool shownFullscreen = false;
};

// A deck: the walker stands on it.
class TestDeck : public ToolTestObject
{
public:
    using ToolTestObject::ToolTestObject;
    // Names the Deck class id, which sets it apart from the plain object that the walker passes
    // through.
    TEST_CLASS(TestDeck, ToolTestObject, ClassIds::Deck);
};

// A pellet of fish food that records how it was thrown.
class TestPellet : public ToolTestObject, public DroppedFood
{
public:
    using ToolTestObject::ToolTestObject;
    TEST_CLASS(TestPellet, ToolTestObject);
    // Only stores the two arguments, so a test can compare the throw exactly as the tool asked for
    // it.
    void Drop(const Vec3& from, const Vec3& with) override
    {
        dropPosition = from;
        velocity = with;
    }
    Vec3 dropPosition;
    Vec3 velocity;
};

class WalkthroughTest : public ToolFixture
{
protected:
    // This static function hides the base's, so it has to call it itself. The two classes are
    // registered here, before any test creates one.
    static void SetUpTestSuite()
    {
        ToolFixture::SetUpTestSuite();
        TestDeck::Register();
        TestPellet::Register();
    }
    // The base is set up first, because the lines below use its settings. The walking host is then
    // installed for the test.
    void SetUp() override
    {
        ToolFixture::SetUp();
        walkInstall.Install(&walk);
        FrameClock::SetRunningTime(10.0f);
        FrameClock::SetTimeStep(kStep);
        // The same height as the eye below, so the first frame puts the walker down without a
        // jump.
        settings->lvViewWalkHeight = 60.0f;
        settings->SetLVViewAutoLevel(false);
        settings->SetLVViewInverted(false);
        settings->liveviewNavigation = false;
        settings->soundVolume = 0;
        // Looking along +z from the middle of the land.
        walk.eye = Vec3(1000.0f, 60.0f, 1000.0f);
        // A target straight ahead along +z makes the heading 0, so a test can read GetYaw as the
        // turn since the start.
        walk.target = Vec3(1000.0f, 60.0f, 1010.0f);
    }
    // Undoes SetUp in reverse order: first the walking host, then the base. The clock is static
    // and would carry its time into the next test without the reset.
    void TearDown() override
    {
        walkInstall.Restore();
        ToolFixture::TearDown();
        FrameClock::Reset();
    }
    LiveviewTool* Start() { return Use<LiveviewTool>(ClassIds::LiveviewTool); }
    // One frame: the clock moves on a step, the tool updates and then looks at the still frame.
    void Frame(LiveviewTool& tool)
    {
        // The clock moves first, so the tool sees the new time. AfterUpdate comes last because
        // whether the view is still depends on what Update did to the camera in the same frame.
        FrameClock::SetRunningTime(FrameClock::GetRunningTime() + kStep);
        tool.Update();
        tool.AfterUpdate();
    }
    void Frames(LiveviewTool& tool, int count)
    {
        for (int i = 0; i < count; ++i)
            Frame(tool);
    }

    WalkHost walk;
    // Declared after walk and so destroyed before it: the installed host still exists while this
    // member goes.
    ScopedInstall<ToolHost> walkInstall;
};

// What is held for one second and what must come of it. Shift is given twice where it matters, as
// a held key and as the host's shift flag.
struct KeyCase
{
    const char* name;
    std::set<int> keys;
    int buttons;
    bool shift;
    // The walker's displacement over one second, and the heading's change.
    Vec3 moved;
    float turned;
};

class WalkingKeysTest : public WalkthroughTest, public testing::WithParamInterface<KeyCase>
{
};

} // namespace

TEST_P(WalkingKeysTest, OneSecondOfTheKeysMovesTheWalker)
{
    const KeyCase& c = GetParam();
    LiveviewTool* tool = Start();
    ASSERT_NE(tool, nullptr);
    // The first frame puts the walker down where the camera stood.
    Frame(*tool);
    const Vec3 start = tool->GetPosition();
    EXPECT_FLOAT_EQ(start.y, 60.0f);
    // The keys go down only after the first frame, so the start position holds no step of them.
    walk.held = c.keys;
    walk.buttons = c.buttons;
    walk.shift = c.shift;
    // Ten frames of 0.1 s. Walking at 144 a second makes 14.4 a frame, and turning at 60 degrees a
    // second ends at 1.0471976 radians.
    Frames(*tool, 10);
    const Vec3 moved = tool->GetPosition() - start;
    EXPECT_NEAR(moved.x, c.moved.x, 0.01f);
    EXPECT_NEAR(moved.y, c.moved.y, 0.01f);
    EXPECT_NEAR(moved.z, c.moved.z, 0.01f);
    EXPECT_NEAR(tool->GetYaw(), c.turned, 1e-4f);
    // The view's camera is the walker's.
    EXPECT_EQ(walk.eye, tool->GetPosition());
    EXPECT_EQ(walk.target, tool->GetTarget());
}

// Opposite keys do not cancel out: Up with Down walks backward, and S with the right button walks
// forward. Left and right turn the walker unless Shift is held, which makes them strafe. To the
// right is +x for a walker looking along +z, and a right turn is positive.
INSTANTIATE_TEST_SUITE_P(
    Keys, WalkingKeysTest,
    testing::Values(
        KeyCase{"Up", {VirtualKey::Up}, 0, false, Vec3(0, 0, 144), 0.0f},
        KeyCase{"W", {'W'}, 0, false, Vec3(0, 0, 144), 0.0f},
        KeyCase{"UpAndDownWalkBackward", {VirtualKey::Up, VirtualKey::Down}, 0, false, Vec3(0, 0, -144), 0.0f},
        KeyCase{"SAndTheRightButtonWalkForward", {'S'}, RecordingToolHost::kRightButton, false, Vec3(0, 0, 144), 0.0f},
        KeyCase{"ShiftAndLeftStrafe", {VirtualKey::Left, VirtualKey::Shift}, 0, true, Vec3(-144, 0, 0), 0.0f},
        KeyCase{"ShiftAndDStrafe", {'D', VirtualKey::Shift}, 0, true, Vec3(144, 0, 0), 0.0f},
        KeyCase{"ShiftAloneDoesNothing", {VirtualKey::Shift}, 0, true, Vec3(0, 0, 0), 0.0f},
        KeyCase{"RightTurns", {VirtualKey::Right}, 0, false, Vec3(0, 0, 0), 1.0471976f},
        KeyCase{"ATurnsLeft", {'A'}, 0, false, Vec3(0, 0, 0), -1.0471976f},
        KeyCase{"NothingHeld", {}, 0, false, Vec3(0, 0, 0), 0.0f}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(WalkthroughTest, PlusHeldClimbsFasterAfterHalfASecondAndTheHeightStaysInTheLandscape)
{
    LiveviewTool* tool = Start();
    Frame(*tool);
    walk.held = {VirtualKey::OemPlus};
    std::vector<float> heights;
    for (int i = 0; i < 20; ++i) {
        Frame(*tool);
        heights.push_back(settings->lvViewWalkHeight);
    }
    // 48 a second for the first half second, then faster every frame.
    EXPECT_NEAR(heights[0], 60.0f + 4.8f, 1e-3f);
    EXPECT_NEAR(heights[4] - heights[3], 4.8f, 1e-3f);
    // From the seventh frame on, every rise must be larger than the one before it. The sixth, next
    // to the half second, is left out.
    float lastRise = heights[6] - heights[5];
    EXPECT_GT(lastRise, 4.8f);
    for (size_t i = 7; i < heights.size(); ++i) {
        const float rise = heights[i] - heights[i - 1];
        EXPECT_GT(rise, lastRise) << i;
        lastRise = rise;
    }
    EXPECT_GT(tool->GetHeightSpeed(), 48.0f);
    // The eye follows, and the height is the landscape's from now on.
    EXPECT_NEAR(walk.eye.y, settings->lvViewWalkHeight, 1e-3f);
    const float kept = settings->lvViewWalkHeight;
    walk.held.clear();
    Frame(*tool);
    // Letting go keeps the height exactly, with no further drift, while the climbing speed falls
    // back to its first value.
    EXPECT_EQ(settings->lvViewWalkHeight, kept);
    EXPECT_EQ(tool->GetHeightSpeed(), 48.0f) << "the speed starts again at the next press";
}

TEST_F(WalkthroughTest, TheEyeHeightNeverLeaves12To4800)
{
    LiveviewTool* tool = Start();
    Frame(*tool);
    for (const int key : {VirtualKey::Subtract, VirtualKey::OemMinus}) {
        walk.held = {key};
        // Four seconds, though even the starting speed of 48 a second needs only one to get from
        // 60 to 12.
        Frames(*tool, 40);
        EXPECT_EQ(settings->lvViewWalkHeight, 12.0f);
        EXPECT_EQ(walk.eye.y, 12.0f);
    }
    walk.held = {VirtualKey::Add};
    // Ten seconds at a constant 48 would climb only 480 of the 4788 needed, so the ceiling is
    // reached thanks to the growing speed. Both limits are compared exactly, because the height
    // stops on the limit itself.
    Frames(*tool, 100);
    EXPECT_EQ(settings->lvViewWalkHeight, 4800.0f);
    EXPECT_EQ(walk.eye.y, 4800.0f);
}

TEST_F(WalkthroughTest, TheWalkerStandsOnADeckAndStopsAtTheEdgeOfTheBox)
{
    auto* deck = static_cast<TestDeck*>(app.CreateObject(TestDeck::classId));
    // A half size of 40 makes the deck reach from 1160 to 1240 along z, with its top at 40.
    deck->PlaceAt(Vec3(1000.0f, 0.0f, 1200.0f), 40.0f);
    scene->AddObject(deck, true);
    // Something else that stands there is walked through.
    Add("shed", Vec3(1000.0f, 300.0f, 1000.0f), 100.0f);
    LiveviewTool* tool = Start();
    Frame(*tool);
    // Still the bare eye height: the shed around x and z 1000 does not lift the walker.
    EXPECT_FLOAT_EQ(tool->GetPosition().y, 60.0f);
    walk.held = {VirtualKey::Up};
    // 12 frames cover 172.8 and end at z 1172.8, over the deck. The eye is then at 40 + 60 = 100.
    Frames(*tool, 12);
    // On the deck's top, 40 above the ground.
    EXPECT_NEAR(tool->GetPosition().z, 1000.0f + 12 * 14.4f, 0.01f);
    EXPECT_FLOAT_EQ(tool->GetPosition().y, 100.0f);
    // 1000 frames would cover 14400, more than is left up to 11904, and the 1500 frames back would
    // cover 21600, more than the 17856 between the two edges. Both walks therefore end exactly on
    // an edge.
    Frames(*tool, 1000);
    EXPECT_EQ(tool->GetPosition().z, 11904.0f);
    walk.held = {VirtualKey::Down};
    Frames(*tool, 1500);
    EXPECT_EQ(tool->GetPosition().z, -5952.0f);
}

TEST_F(WalkthroughTest, AThirtyPixelMoveTurnsAndTheCursorGoesBackToTheCentre)
{
    LiveviewTool* tool = Start();
    Frame(*tool);
    // The first point is only remembered.
    EXPECT_TRUE(tool->OnMouseMove(ScreenPoint(400, 300)));
    EXPECT_EQ(tool->GetYaw(), 0.0f);
    // 30 pixels at 0.005 radians make 0.15. Being more than 20 pixels off the centre, the point
    // also sends the cursor back to (400, 300).
    EXPECT_TRUE(tool->OnMouseMove(ScreenPoint(430, 300)));
    EXPECT_NEAR(tool->GetYaw(), 0.15f, 1e-5f);
    EXPECT_EQ(tool->GetPitch(), 0.0f);
    ASSERT_EQ(walk.warps.size(), 1u);
    EXPECT_EQ(walk.warps[0], ScreenPoint(400, 300));
    // The view looks along the new heading.
    const Vec3 look = walk.target - walk.eye;
    // The target stays 10 ahead of the eye, so the sine and cosine of the heading are scaled by
    // 10.
    EXPECT_NEAR(look.x, 10.0f * std::sin(0.15f), 1e-3f);
    EXPECT_NEAR(look.z, 10.0f * std::cos(0.15f), 1e-3f);
    // Within 20 pixels of the centre the cursor stays where it is.
    tool->OnMouseMove(ScreenPoint(400, 320));
    EXPECT_EQ(walk.warps.size(), 1u);
    EXPECT_NEAR(tool->GetPitch(), 0.1f, 1e-5f) << "moving down looks down";
}

TEST_F(WalkthroughTest, InvertedMovingTheMouseUpLooksDown)
{
    settings->SetLVViewInverted(true);
    LiveviewTool* tool = Start();
    Frame(*tool);
    tool->OnMouseMove(ScreenPoint(400, 300));
    tool->OnMouseMove(ScreenPoint(400, 270));
    // A positive pitch looks down. Without the inversion the same 30 pixels up would give a
    // negative one.
    EXPECT_NEAR(tool->GetPitch(), 0.15f, 1e-5f);
    EXPECT_LT((walk.target - walk.eye).y, 0.0f);
}

TEST_F(WalkthroughTest, ThePitchStopsAt85Degrees)
{
    LiveviewTool* tool = Start();
    Frame(*tool);
    tool->OnMouseMove(ScreenPoint(400, 300));
    // Each 30 pixel move up adds 0.15 and sends the cursor back to the centre, so the move to
    // (400, 300) in between adds nothing. A round makes 0.3 radians, and five of the 40 rounds
    // already pass the limit of 85 degrees, 1.4835 radians.
    for (int i = 0; i < 40; ++i) {
        tool->OnMouseMove(ScreenPoint(400, 270));
        tool->OnMouseMove(ScreenPoint(400, 300));
        tool->OnMouseMove(ScreenPoint(400, 270));
    }
    EXPECT_FLOAT_EQ(tool->GetPitch(), -1.4835298f);
}

TEST_F(WalkthroughTest, TheHintFadesAfterThreeSecondsAndIsGoneAt575)
{
    LiveviewTool* tool = Start();
    const float start = FrameClock::GetRunningTime();
    EXPECT_EQ(tool->GetHintAlpha(), 1.0f) << "shown whole until the walk begins";
    Frame(*tool);
    // The hint's time runs from the first frame, not from the choice of the tool.
    const float begun = FrameClock::GetRunningTime();
    ASSERT_GT(begun, start);
    DrawContext context(ViewMatrix(), Matrix::Identity(), ScreenRect(0, 0, 800, 600));
    // The alpha falls in a straight line from 1 at 3 s to 0 at 5.75 s. At 4 s it is 1.75 / 2.75 =
    // 0.636, and at 5.5 s it is 0.25 / 2.75 = 0.091.
    const struct
    {
        float t;
        float alpha;
    } cases[] = {{0.0f, 1.0f}, {3.0f, 1.0f}, {4.0f, 0.63636363f}, {5.5f, 0.0909091f}};
    for (const auto& c : cases) {
        FrameClock::SetRunningTime(begun + c.t);
        EXPECT_NEAR(tool->GetHintAlpha(), c.alpha, 1e-4f) << c.t;
        tool->Draw(context);
        EXPECT_TRUE(tool->IsHintPending());
    }
    FrameClock::SetRunningTime(begun + 5.75f);
    // A negative alpha means that the hint is gone. The Draw that follows then finds it over, and
    // it is no longer pending.
    EXPECT_LT(tool->GetHintAlpha(), 0.0f);
    tool->Draw(context);
    EXPECT_FALSE(tool->IsHintPending());
    // The clock is set back to a time when the hint would be whole. It stays gone, so its end is
    // remembered and not worked out from the time again.
    FrameClock::SetRunningTime(begun + 1.0f);
    EXPECT_LT(tool->GetHintAlpha(), 0.0f) << "once per walkthrough";
}

TEST_F(WalkthroughTest, TheHelpPanelHidesTheHintAndF1TogglesIt)
{
    LiveviewTool* tool = Start();
    Frame(*tool);
    EXPECT_TRUE(tool->OnKeyDown(VirtualKey::F1));
    EXPECT_TRUE(settings->liveviewNavigation);
    DrawContext context(ViewMatrix(), Matrix::Identity(), ScreenRect(0, 0, 800, 600));
    // Drawing once with the panel open ends the hint for good: closing the panel with the second
    // F1 does not bring it back.
    tool->Draw(context);
    EXPECT_FALSE(tool->IsHintPending());
    EXPECT_TRUE(tool->OnKeyDown(VirtualKey::F1));
    EXPECT_FALSE(settings->liveviewNavigation);
    EXPECT_LT(tool->GetHintAlpha(), 0.0f);
}

TEST_F(WalkthroughTest, TheFrameIsCapturedAQuarterSecondAfterTheLastMoveAndJitterKeepsIt)
{
    LiveviewTool* tool = Start();
    walk.held = {VirtualKey::Up};
    // The third frame is the last one that moves, and the wait of 0.25 s counts from it. Frames
    // come every 0.1 s, so the first one late enough is at 0.3 s.
    Frames(*tool, 3);
    EXPECT_FALSE(walk.captured);
    walk.held.clear();
    // 0.1 and 0.2 s after the last move: not yet.
    Frames(*tool, 2);
    EXPECT_FALSE(walk.captured);
    Frame(*tool);
    EXPECT_TRUE(walk.captured);
    EXPECT_EQ(walk.captures, 1);
    Frames(*tool, 5);
    EXPECT_EQ(walk.captures, 1) << "later frames reuse it";
    // Jitter under 10 pixels in both directions keeps the still frame.
    tool->OnMouseMove(ScreenPoint(400, 300));
    // 9 pixels on each axis are ignored, and the remembered point stays at (400, 300). That is why
    // the next point counts as a move: it is 12 pixels from 400, though only 3 from 409.
    tool->OnMouseMove(ScreenPoint(409, 291));
    EXPECT_TRUE(walk.captured);
    EXPECT_EQ(tool->GetYaw(), 0.0f);
    tool->OnMouseMove(ScreenPoint(412, 300));
    EXPECT_FALSE(walk.captured);
    EXPECT_NE(tool->GetYaw(), 0.0f);
    // A camera moved by something else starts the wait again.
    Frames(*tool, 3);
    ASSERT_TRUE(walk.captured);
    // The tool did not make this change itself. The next frame has to notice it, drop the still
    // frame and start the 0.25 s again, which the third frame after that one completes.
    walk.eye.x += 50.0f;
    Frame(*tool);
    EXPECT_FALSE(walk.captured);
    Frames(*tool, 2);
    EXPECT_FALSE(walk.captured);
    Frame(*tool);
    EXPECT_TRUE(walk.captured);
}

TEST_F(WalkthroughTest, ALeftClickThrowsFivePelletsOnlyOnceTheirClassIsBuilt)
{
    LiveviewTool* tool = Start();
    Frame(*tool);
    const int before = scene->GetObjects().GetCount();
    // While the class is a placeholder nothing is made.
    ClassTable::Install("FishFood", nullptr);
    // The click counts as handled even when there is nothing to throw.
    EXPECT_TRUE(tool->OnLButtonDown(ScreenPoint(400, 300)));
    scene->CommitChanges(true);
    EXPECT_EQ(scene->GetObjects().GetCount(), before);

    ClassTable::Install("FishFood", CreateInstance<TestPellet>);
    EXPECT_TRUE(tool->OnLButtonDown(ScreenPoint(400, 300)));
    // The objects are counted only after the changes are committed, here as well as for the
    // placeholder above.
    scene->CommitChanges(true);
    // The class table is shared between tests, so the entry goes back to the placeholder before an
    // ASSERT below can leave the test early.
    ClassTable::Install("FishFood", nullptr);
    std::vector<TestPellet*> pellets;
    for (int i = 0; i < scene->GetObjects().GetCount(); ++i)
        if (auto* pellet = dynamic_cast<TestPellet*>(scene->GetObjects().GetUpdateObject(i)))
            pellets.push_back(pellet);
    ASSERT_EQ(pellets.size(), 5u);
    std::set<std::pair<float, float>> directions;
    for (const TestPellet* pellet : pellets) {
        // The pellets start 6 below the eye.
        EXPECT_EQ(pellet->dropPosition, walk.eye - Vec3(0, 6, 0));
        // Up 48 and forward 120 along +z, each turned by at most five degrees.
        EXPECT_NEAR(pellet->velocity.Length(), std::sqrt(48.0f * 48.0f + 120.0f * 120.0f), 1e-2f);
        // Turning keeps the length of about 129.24 and tilts the direction only slightly. Five
        // degrees sideways give 120 * 0.0872 = 10.5 in x, just under the bound of 10.8.
        EXPECT_GT(pellet->velocity.z, 100.0f);
        EXPECT_LT(std::fabs(pellet->velocity.x), 120.0f * 0.09f);
        directions.insert({pellet->velocity.x, pellet->velocity.y});
    }
    // The turns are not predictable, so the test asks only that the five directions are not all
    // the same.
    EXPECT_GT(directions.size(), 1u) << "slightly different directions";
}

TEST_F(WalkthroughTest, TheThrownPelletsAreTheWildlifesFishFoodInFlight)
{
    LiveviewTool* tool = Start();
    Frame(*tool);
    // The pellet's model, made here (this fixture has no data folder).
    if (!Resources::Get().GetRegistry(Resources::RegistryKind::Models)->Find(FishFood::kModel))
        Resources::CreateModel(FishFood::kModel);
    ClassTable::Install("FishFood", CreateInstance<FishFood>);
    EXPECT_TRUE(tool->OnLButtonDown(ScreenPoint(400, 300)));
    scene->CommitChanges(true);
    ClassTable::Install("FishFood", nullptr);
    std::vector<FishFood*> pellets;
    for (int i = 0; i < scene->GetObjects().GetCount(); ++i)
        if (auto* pellet = dynamic_cast<FishFood*>(scene->GetObjects().GetUpdateObject(i)))
            pellets.push_back(pellet);
    ASSERT_EQ(pellets.size(), 5u);
    for (FishFood* pellet : pellets) {
        EXPECT_TRUE(pellet->IsFlying());
        EXPECT_EQ(pellet->GetPosition(), walk.eye - Vec3(0, 6, 0));
        EXPECT_NEAR(pellet->GetVelocity().Length(), 129.24f, 0.01f);
        // The clock stands still between the click and this check, so the lifetime counts from the
        // present time.
        EXPECT_NEAR(pellet->GetExpiry(), FrameClock::GetRunningTime() + FishFood::kLifetime, 1e-3f);
    }
}

TEST_F(WalkthroughTest, NoPelletsWhileACameraPathDrivesTheWalk)
{
    // Set before the tool starts, so the walk is driven by the path from its beginning.
    settings->lvCameraEnabled = true;
    LiveviewTool* tool = Start();
    ClassTable::Install("FishFood", CreateInstance<TestPellet>);
    const int before = scene->GetObjects().GetCount();
    tool->OnLButtonDown(ScreenPoint(400, 300));
    scene->CommitChanges(true);
    ClassTable::Install("FishFood", nullptr);
    EXPECT_EQ(scene->GetObjects().GetCount(), before);
    // Nor do the keys or the mouse move anything.
    Frame(*tool);
    // Read after the first frame, so only what the keys and the mouse might add is compared.
    // Without the path, the 50 pixels would turn the walker by 0.25.
    const Vec3 at = tool->GetPosition();
    walk.held = {VirtualKey::Up};
    Frames(*tool, 5);
    tool->OnMouseMove(ScreenPoint(400, 300));
    tool->OnMouseMove(ScreenPoint(450, 300));
    EXPECT_EQ(tool->GetPosition(), at);
    EXPECT_EQ(tool->GetYaw(), 0.0f);
}

TEST_F(WalkthroughTest, LeavingGivesBackTheCameraTheViewModeAndTheSelection)
{
    ToolTestObject* a = Add("a", Vec3(100, 0, 100));
    ToolTestObject* b = Add("b", Vec3(300, 0, 100));
    Add("c", Vec3(500, 0, 100));
    scene->Select({a, b});
    // The walk itself needs mode 1, so starting from 0 shows whether the old mode really comes
    // back.
    walk.viewMode = 0;
    const Vec3 eye = walk.eye;
    const Vec3 target = walk.target;
    scene->SetLiveviewRunning(true);
    LiveviewTool* tool = Start();
    EXPECT_EQ(walk.viewMode, 1) << "the walk is in perspective";
    EXPECT_TRUE(Selection().empty());
    walk.held = {VirtualKey::Up, VirtualKey::Right};
    Frames(*tool, 5);
    // The camera must have left its place; otherwise finding the old eye afterwards would prove
    // nothing.
    ASSERT_NE(walk.eye, eye);
    walk.held.clear();
    EXPECT_TRUE(tool->OnKeyDown(VirtualKey::Escape));
    EXPECT_FALSE(scene->IsLiveviewRunning());
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::MoveTool);
    ASSERT_FALSE(walk.viewpoints.empty());
    // The old camera comes back through mode 1, the mode in which the view takes over an eye and a
    // target. The old mode 0 is then set on top of it.
    EXPECT_EQ(walk.viewpoints.back().mode, 1);
    EXPECT_EQ(walk.viewpoints.back().eye, eye);
    EXPECT_EQ(walk.viewpoints.back().target, target);
    EXPECT_EQ(walk.viewMode, 0);
    EXPECT_THAT(Selection(), testing::UnorderedElementsAre(a, b));
}

TEST_F(WalkthroughTest, LostKeysStopTheWalk)
{
    LiveviewTool* tool = Start();
    walk.held = {VirtualKey::Up};
    Frames(*tool, 3);
    const Vec3 at = tool->GetPosition();
    // The view let go of every key when it lost the keyboard.
    walk.held.clear();
    Frames(*tool, 5);
    // Exact comparison: the walker stops at once and does not glide on.
    EXPECT_EQ(tool->GetPosition(), at);
}

TEST_F(WalkthroughTest, AScreenshotLeavesFullScreenForTheDialogAndAFailedWriteIsTold)
{
    // Declared before its installer and so destroyed after it: the message host exists for as long
    // as it is installed.
    RecordingMessages messages;
    messages.host = &walk;
    ScopedInstall<MessageBoxHost> messagesInstall(&messages);
    LiveviewTool* tool = Start();
    Frame(*tool);
    // 10 pixels off the centre, which is too near for a warp. The last warp checked below can then
    // only be the tool putting the cursor back where it was before the dialog.
    tool->OnMouseMove(ScreenPoint(410, 300));
    walk.chosenFile = "/nowhere/shot.bmp";
    walk.writes = false;
    walk.switches.clear();
    // The function keys have consecutive codes, so F1 + 4 is F5.
    EXPECT_TRUE(tool->OnKeyDown(VirtualKey::F1 + 4));
    EXPECT_FALSE(walk.promptedFullscreen);
    // The failed write is in the list as well: the tool did try the chosen file.
    ASSERT_EQ(walk.written, std::vector<std::string>{"/nowhere/shot.bmp"});
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("/nowhere/shot.bmp"), std::string::npos) << messages.texts[0];
    EXPECT_NE(messages.texts[0].find("Error writing"), std::string::npos) << messages.texts[0];
    EXPECT_FALSE(messages.shownFullscreen);
    EXPECT_TRUE(walk.fullscreen) << "the walk goes on";
    EXPECT_EQ(walk.warps.back(), ScreenPoint(410, 300));

    // A written file says nothing; a cancelled dialog writes nothing; full screen comes back both times.
    walk.writes = true;
    tool->OnKeyDown(VirtualKey::F1 + 4);
    walk.chosenFile.clear();
    tool->OnKeyDown(VirtualKey::F1 + 4);
    // Two writes from three dialogs, the failed one and the good one. The message count stays at
    // one, from the failure.
    EXPECT_EQ(walk.written.size(), 2u);
    EXPECT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(walk.fullscreen);
}

// One set of damaged settings and the eye height that the first frame must show for it.
struct HostileSettings
{
    const char* name;
    float walkHeight;
    Vec2 factors;
    float expectedHeight;
};

class WalkthroughHostileTest : public WalkthroughTest, public testing::WithParamInterface<HostileSettings>
{
};

TEST_P(WalkthroughHostileTest, DamagedSettingsNeverPutANonFiniteEyeInTheView)
{
    const HostileSettings& c = GetParam();
    settings->lvViewWalkHeight = c.walkHeight;
    settings->lvViewFactors = c.factors;
    LiveviewTool* tool = Start();
    Frame(*tool);
    // A height that is not a number becomes 60, while finite ones are brought to the nearer limit:
    // 1e9 to 4800 and -1e30 to 12.
    EXPECT_FLOAT_EQ(walk.eye.y, c.expectedHeight);
    // Climbing, walking and looking all build on the damaged values, so the view is checked again
    // after each has had its turn. With factors of 1e30 a move of 30 pixels gives an angle of
    // about 3e31, which is still finite and must still end in a finite target.
    walk.held = {VirtualKey::Up, VirtualKey::OemPlus};
    Frames(*tool, 3);
    tool->OnMouseMove(ScreenPoint(400, 300));
    tool->OnMouseMove(ScreenPoint(430, 330));
    for (const Vec3& v : {walk.eye, walk.target})
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_GE(walk.eye.y, 12.0f);
    EXPECT_LE(walk.eye.y, 4800.0f);
    // The setting itself has to be back in range too, not only the eye made from it.
    EXPECT_GE(settings->lvViewWalkHeight, 12.0f);
    EXPECT_LE(settings->lvViewWalkHeight, 4800.0f);
    // Unusable factors look at the default rate.
    if (!std::isfinite(c.factors.x))
        EXPECT_NEAR(tool->GetYaw(), 0.15f, 1e-5f);
}

// The last two cases have a sound height and damage only the mouse factors, so the eye stays at 60
// and the look is what is tried.
INSTANTIATE_TEST_SUITE_P(Settings, WalkthroughHostileTest,
                         testing::Values(HostileSettings{"NaNHeight", kNaN, Vec2(0.005f, 0.005f), 60.0f},
                                         HostileSettings{"HugeHeight", 1e9f, Vec2(0.005f, 0.005f), 4800.0f},
                                         HostileSettings{"NegativeHeight", -1e30f, Vec2(0.005f, 0.005f), 12.0f},
                                         HostileSettings{"NaNFactors", 60.0f, Vec2(kNaN, kNaN), 60.0f},
                                         HostileSettings{"HugeFactors", 60.0f, Vec2(1e30f, -1e30f), 60.0f}),
                         [](const testing::TestParamInfo<HostileSettings>& info) {
                             return std::string(info.param.name);
                         });
