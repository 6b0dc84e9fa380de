// The view's camera motions, picking and snapping, its settings block and what it does with held keys and dropped
// files.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>

#include "app/base/DocumentOpener.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/Object.h"
#include "app/view/View.h"
#include "core/base/ClassTable.h"
#include "core/base/FrameClock.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "core/math/Plane.h"
#include "core/text/PathUtils.h"
#include "platform/input/VirtualKeys.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/GuiApplication.h"
#include "support/TestClass.h"
#include "support/TestControl.h"
#include "support/WidgetsApplication.h"
#include "tests/app/shell/ShellTestSupport.h"

namespace {

constexpr float kPi = 3.14159265f;

// A solid box in the scene: the camera's rays and the picks meet it.
class Block : public Object
{
public:
    explicit Block(const ObjectHandle& handle) : Object(handle) {}
    TEST_CLASS(Block, Object);
    // Reports where the query's ray meets the box, with the distance measured from the ray's
    // start. The normal is given as straight up whichever face was met, so tests built on this
    // class can check positions and distances but not surface directions.
    void HitTest(RayQuery& query) override
    {
        if (!query.Accepts(this))
            return;
        Vec3 point;
        if (IntersectRayBox(box, query.start, query.dir, query.length, &point))
            query.RecordHit(this, point, Vec3(0, 1, 0), (point - query.start).Length(), 0, 0);
    }
    const Box& GetBounds() override { return box; }
    Matrix GetTransform() override { return Matrix(); }
    void SetTransform(const Matrix&) override {}

    Box box;
};

// Gives each test a scene, a 640 by 480 view and settings kept in memory, with a fake main frame
// behind them. The expected numbers below depend on that view size and on the time step set here,
// so changing either one shifts the pixel scales and the keyboard distances.
class ViewNavigationTest : public ShellFixture
{
public:
    static void SetUpTestSuite()
    {
        WidgetsApplication::Start("app_shell_tests");
        // Registered once for the suite, before AddBlock asks the application to create an object
        // by this class's id.
        Block::Register();
    }
    static void TearDownTestSuite() { WidgetsApplication::Stop(); }

protected:
    // The base fixture comes first because the application and its services are used right after
    // it. The later steps fill the scene and view pointers, which stay null if the set-up ends
    // early.
    void SetUp() override
    {
        ShellFixture::SetUp();
        BRELLOW_REQUIRE_GUI();
        app.SetMainFrame(&frame);
        services.MakeSettings(settings, store);
        scene = Scene::Create();
        ASSERT_NE(scene, nullptr);
        view = static_cast<View*>(app.CreateObject(ClassIds::View));
        ASSERT_NE(view, nullptr);
        view->resize(640, 480);
        view->ResetViewpoints(Vec2(2688.0f, 2688.0f));
        // A fixed frame of 0.1 seconds makes keyboard motion exact: 240 units a second become 24
        // units a call.
        FrameClock::SetTimeStep(0.1f);
    }
    // Takes back what the test installed from outside. The print dialog runner may hold references
    // to a test's local variables, and the main frame is a member of this fixture, so neither may
    // stay installed after the test.
    void TearDown() override
    {
        View::SetPrintDialogRunner(nullptr);
        app.SetMainFrame(nullptr);
        ShellFixture::TearDown();
        FrameClock::Reset();
    }

    // A block in the scene from min to max.
    Block* AddBlock(const Vec3& min, const Vec3& max)
    {
        auto* block = static_cast<Block*>(app.CreateObject(Block::classId));
        // The box is set before the object joins the scene, so whatever the scene asks of it from
        // then on sees the final bounds.
        block->box = Box(min, max);
        scene->AddObject(block, true);
        return block;
    }
    float Distance(int mode) const
    {
        const Camera& camera = view->GetCamera(mode);
        return (camera.Eye - camera.At).Length();
    }
    // The perspective camera's pitch below the horizon, in degrees.
    float PitchDegrees() const
    {
        const Camera& camera = view->GetCamera(View::kPerspective);
        const Vec3 offset = camera.Eye - camera.At;
        // The height of the eye over its target divided by their distance is the sine of the
        // pitch. An eye 500 above and 844 behind the target is about 981 away, which gives about
        // 30.6 degrees. Eye and target must differ, or the division has no meaning.
        return std::asin(offset.y / offset.Length()) * 180.0f / kPi;
    }

    FakeMainFrame frame;
    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
    Scene* scene = nullptr;
    View* view = nullptr;
};

} // namespace

TEST_F(ViewNavigationTest, ATargetOffTheLandComesBackAndTheEyeWithIt)
{
    // The target is clamped and the eye takes the same shift, which keeps the viewing direction.
    // In x the target goes from 6000 to 5952, so the eye moves by -48 from 5900 to 5852. In z the
    // target goes from -20 to 0, so the eye moves by 20 from 100 to 120.
    Vec3 eye(5900.0f, 300.0f, 100.0f);
    Vec3 at(6000.0f, 0.0f, -20.0f);
    view->SetViewMode(View::kPerspective);
    view->ClampCamera(eye, at);
    EXPECT_FLOAT_EQ(at.x, 5952.0f);
    EXPECT_FLOAT_EQ(eye.x, 5852.0f);
    EXPECT_FLOAT_EQ(at.z, 0.0f);
    EXPECT_FLOAT_EQ(eye.z, 120.0f);
    EXPECT_FLOAT_EQ(eye.y, 300.0f);

    // Top-down the eye stops at 2400.
    view->SetViewMode(View::kTopDown);
    Vec3 high(100.0f, 3000.0f, 100.0f);
    Vec3 below(100.0f, 0.0f, 100.0f);
    view->ClampCamera(high, below);
    EXPECT_FLOAT_EQ(high.y, 2400.0f);
}

TEST_F(ViewNavigationTest, OrbitingKeepsThePitchBetweenFiveAndEightyDegreesAndDoesNothingTopDown)
{
    view->SetViewpoint(View::kPerspective, Vec3(1344, 500, 500), Vec3(1344, 0, 1344));
    const float distance = Distance(View::kPerspective);
    const Vec3 saved = view->GetCamera(View::kPerspective).Eye;
    ScreenPoint start(320, 240);
    // Drags of 2000 pixels either way go far past the permitted pitch, so the results show the
    // limits themselves. The distance to the target must survive the clamping.
    view->Orbit(ScreenPoint(320, 240 + 2000), start, saved);
    EXPECT_NEAR(PitchDegrees(), 80.0f, 0.01f);
    EXPECT_NEAR(Distance(View::kPerspective), distance, 0.01f);
    view->Orbit(ScreenPoint(320, 240 - 2000), start, saved);
    EXPECT_NEAR(PitchDegrees(), 5.0f, 0.01f);
    // A quarter turn of heading: 0.005 radians a pixel.
    view->Orbit(ScreenPoint(320 + 314, 240), start, saved);
    const Camera& camera = view->GetCamera(View::kPerspective);
    // The eye starts straight behind the target in z, a heading of pi. Adding 314 x 0.005 = 1.57
    // passes the end of atan2's range, so the answer comes back as -pi + 1.57.
    EXPECT_NEAR(std::atan2(camera.Eye.x - camera.At.x, camera.Eye.z - camera.At.z), -kPi + 1.57f, 0.01f);

    view->SetViewMode(View::kTopDown);
    // Held by value: a reference to the view's camera would follow any change, and the comparison
    // below could not fail.
    const Camera before = view->GetCamera(View::kTopDown);
    view->Orbit(ScreenPoint(400, 400), start, before.Eye);
    EXPECT_EQ(view->GetCamera(View::kTopDown).Eye, before.Eye);
    EXPECT_FALSE(view->CanOrbit());
}

// A drag down the screen moves the eye away from its target and a drag up brings it closer. The
// huge drags reach the limits of each mode, while the last row stays inside them: 240 pixels down
// turn a distance of 1000 into 2000.
TEST_F(ViewNavigationTest, ZoomKeepsItsDistanceLimits)
{
    struct Case
    {
        int mode;
        int drag;
        float distance;
    };
    // Top-down the zoom itself reaches 26400, but the eye stops at 2400 above the land.
    const Case cases[] = {{View::kPerspective, 100000, 4800.0f},
                          {View::kPerspective, -100000, 12.0f},
                          {View::kTopDown, 100000, 2400.0f},
                          {View::kTopDown, -100000, 12.0f},
                          {View::kTopDown, 240, 2000.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", drag " << c.drag);
        view->SetViewpoint(c.mode, Vec3(1344, 1000, 344), Vec3(1344, 0, 1344));
        // The viewpoint set just before has the eye 1000 off to the side of the target. Top-down
        // needs it vertically above, so that the distance is simply the height of 1000.
        if (c.mode == View::kTopDown)
            view->SetViewpoint(c.mode, Vec3(1344, 1000, 1344), Vec3(1344, 0, 1344));
        const Vec3 saved = view->GetCamera(c.mode).Eye;
        ScreenPoint start(320, 240);
        view->Zoom(ScreenPoint(320, 240 + c.drag), start, saved);
        EXPECT_NEAR(Distance(c.mode), c.distance, 0.05f);
    }
}

TEST_F(ViewNavigationTest, ZoomingInStopsTwelveInFrontOfAnObject)
{
    AddBlock(Vec3(1300, 0, 800), Vec3(1400, 400, 900));
    // The line from the eye at z 0 to the target at z 1344 runs through the block, whose near face
    // is at z 800. Without the block the eye could go on to 12 units from the target, at 1332;
    // with it the eye must stop at 788.
    view->SetViewpoint(View::kPerspective, Vec3(1344, 100, 0), Vec3(1344, 100, 1344));
    const Vec3 saved = view->GetCamera(View::kPerspective).Eye;
    ScreenPoint start(320, 240);
    view->Zoom(ScreenPoint(320, 240 - 2000), start, saved);
    EXPECT_NEAR(view->GetCamera(View::kPerspective).Eye.z, 800.0f - 12.0f, 0.05f);
}

TEST_F(ViewNavigationTest, ACameraMovedIntoAnObjectIsPulledBackTwelveInFrontOfIt)
{
    AddBlock(Vec3(1000, 0, 1000), Vec3(1200, 300, 1200));
    // The eye starts 5 units inside the block, behind the face at z 1000. It has to end at z 988
    // and at height 100 + 12 = 112, while the target stays where it was.
    Vec3 eye(1100, 100, 1005);
    Vec3 at(1100, 100, 1500);
    view->KeepAboveGround(eye, at);
    // Back along the view 12 in front of the face it met, and 12 above the height where it met it.
    EXPECT_NEAR(eye.z, 1000.0f - 12.0f, 0.01f);
    EXPECT_NEAR(eye.y, 112.0f, 0.01f);
    EXPECT_NEAR(eye.x, 1100.0f, 0.01f);
    EXPECT_EQ(at, Vec3(1100, 100, 1500));

    // Standing above something: at least 12 over its top.
    Vec3 over(1100, 305, 1100);
    Vec3 ahead(1100, 305, 3000);
    view->KeepAboveGround(over, ahead);
    EXPECT_NEAR(over.y, 312.0f, 0.01f);

    // Nothing near: nothing changes.
    Vec3 free(3000, 50, 3000);
    Vec3 beyond(3000, 0, 3500);
    view->KeepAboveGround(free, beyond);
    EXPECT_EQ(free, Vec3(3000, 50, 3000));
    EXPECT_EQ(beyond, Vec3(3000, 0, 3500));
}

TEST_F(ViewNavigationTest, PlusLowersTheTopDownEyeAndMinusRaisesIt)
{
    view->SetViewpoint(View::kTopDown, Vec3(1344, 1000, 1344), Vec3(1344, 0, 1344));
    // 240 units a second for 0.1 seconds, scaled by height / 4800 x 120.
    view->KeyboardMove(false);
    // The height factor is 1000 / 4800 x 120 = 25 and the time step gives 24 units, so the eye
    // drops by 600 to a height of 400.
    EXPECT_NEAR(view->GetCamera(View::kTopDown).Eye.y, 1000.0f - 1000.0f / 4800.0f * 120.0f * 24.0f, 0.05f);
    view->SetViewpoint(View::kTopDown, Vec3(1344, 1000, 1344), Vec3(1344, 0, 1344));
    view->KeyboardMove(true);
    EXPECT_GT(view->GetCamera(View::kTopDown).Eye.y, 1000.0f);

    view->SetViewpoint(View::kPerspective, Vec3(1344, 300, 0), Vec3(1344, 100, 1344));
    view->KeyboardMove(true);
    // In perspective the 24 units are applied without the height factor, which takes the target
    // from 100 to 124.
    EXPECT_NEAR(view->GetCamera(View::kPerspective).At.y, 124.0f, 0.05f);
}

TEST_F(ViewNavigationTest, APointFivePixelsFromAGridLineSnapsOnThatAxisTwentyFiveDoNot)
{
    // 640 pixels across 480 units: 0.75 units a pixel; the grid is 48 units.
    view->SetViewpoint(View::kTopDown, Vec3(1000, 480, 1000), Vec3(1000, 0, 1000));
    settings->gridSnap = true;
    settings->gridSize = 48.0f;
    Vec3 out;
    // Grid lines lie at 960 and 1008, which are 20 and 21 times 48. Five pixels are 3.75 units and
    // snap; 25 pixels are 18.75 units and do not, although 960 is still the nearest line. Each
    // axis is decided on its own, so one can snap while the other keeps its value.
    view->SnapToGrid(out, Vec3(960.0f + 5 * 0.75f, 0.0f, 960.0f + 25 * 0.75f));
    EXPECT_FLOAT_EQ(out.x, 960.0f);
    EXPECT_FLOAT_EQ(out.z, 960.0f + 25 * 0.75f);
    view->SnapToGrid(out, Vec3(1008.0f - 25 * 0.75f, 3.0f, 1008.0f - 5 * 0.75f));
    EXPECT_FLOAT_EQ(out.x, 1008.0f - 25 * 0.75f);
    EXPECT_FLOAT_EQ(out.z, 1008.0f);
    EXPECT_FLOAT_EQ(out.y, 3.0f);

    settings->gridSnap = false;
    // One unit from the line is little more than a pixel, close enough to snap if snapping were
    // on.
    view->SnapToGrid(out, Vec3(961.0f, 0.0f, 961.0f));
    EXPECT_EQ(out, Vec3(961.0f, 0.0f, 961.0f));
}

TEST_F(ViewNavigationTest, PickPointSnapsAndKeepsTheHitOnTheLand)
{
    // A slab with its top at height 0 stands in for the ground. It reaches well beyond the limits
    // of the land, so the pick far outside still hits something and the clamping can be seen.
    AddBlock(Vec3(-5000, -10, -5000), Vec3(20000, 0, 20000));
    settings->gridSnap = false;
    view->SetViewpoint(View::kTopDown, Vec3(1000, 480, 1000), Vec3(1000, 0, 1000));
    Vec3 out(-1, -1, -1);
    ASSERT_TRUE(view->PickPoint(ScreenPoint(320, 240), out, RayQuery::kEverything));
    EXPECT_NEAR(out.x, 1000.0f, 0.5f);
    EXPECT_NEAR(out.z, 1000.0f, 0.5f);
    EXPECT_NEAR(out.y, 0.0f, 0.01f);

    // Far off the land the hit is kept within -1488 .. 7440.
    view->SetViewpoint(View::kTopDown, Vec3(9000, 480, -3000), Vec3(9000, 0, -3000));
    ASSERT_TRUE(view->PickPoint(ScreenPoint(320, 240), out, RayQuery::kEverything));
    EXPECT_FLOAT_EQ(out.x, 7440.0f);
    EXPECT_FLOAT_EQ(out.z, -1488.0f);

    // With the slab deleted the ray meets nothing. PickPoint must then answer false and leave the
    // caller's point at the earlier hit.
    scene->DeleteObject(static_cast<Object*>(scene->GetObjects().GetUpdateObject(0)), true);
    const Vec3 kept = out;
    EXPECT_FALSE(view->PickPoint(ScreenPoint(320, 240), out, RayQuery::kEverything));
    EXPECT_EQ(out, kept);
}

TEST_F(ViewNavigationTest, ADragMovesTheGrabbedGroundPointWithTheCursor)
{
    view->SetViewpoint(View::kTopDown, Vec3(1000, 640, 1000), Vec3(1000, 0, 1000));
    // One unit a pixel; screen right is +x, screen down -z. The camera moves against the drag, so the grabbed
    // point follows the cursor.
    EXPECT_EQ(view->ScreenDeltaToWorld(ScreenPoint(0, 0), ScreenPoint(10, 20)), Vec3(10.0f, 0.0f, -20.0f));
    const Camera saved = view->GetCamera(View::kTopDown);
    ScreenPoint start(100, 100);
    view->Pan(ScreenPoint(150, 80), start, saved.Eye, saved.At);
    // The drag is 50 pixels right and 20 up, which is +50 in x and +20 in z on the ground. The
    // camera goes the opposite way, from 1000 to 950 and from 1000 to 980.
    EXPECT_EQ(view->GetCamera(View::kTopDown).At, Vec3(950.0f, 0.0f, 980.0f));
    // The same drag from the saved camera gives the same place, however often it is applied.
    view->Pan(ScreenPoint(150, 80), start, saved.Eye, saved.At);
    EXPECT_EQ(view->GetCamera(View::kTopDown).At, Vec3(950.0f, 0.0f, 980.0f));
}

TEST_F(ViewNavigationTest, EdgeScrollingAnswersWhetherItMoved)
{
    view->SetViewpoint(View::kTopDown, Vec3(1000, 640, 1000), Vec3(1000, 0, 1000));
    EXPECT_FALSE(view->EdgeScroll(ScreenPoint(320, 240), false));
    EXPECT_EQ(view->GetCamera(View::kTopDown).At, Vec3(1000, 0, 1000));
    // 10 pixels from the left edge: a quarter of the 40 pixels of depth into the zone.
    EXPECT_TRUE(view->EdgeScroll(ScreenPoint(10, 240), false));
    EXPECT_EQ(view->GetCamera(View::kTopDown).At, Vec3(990, 0, 1000));
    // At the land's corner there is nowhere to go.
    view->SetViewpoint(View::kTopDown, Vec3(0, 640, 0), Vec3(0, 0, 0));
    // The cursor is in the bottom left corner, which pushes towards smaller x and z. The target
    // already stands at the lower limit of both, so nothing moves and the answer is false.
    EXPECT_FALSE(view->EdgeScroll(ScreenPoint(0, 479), false));
}

TEST_F(ViewNavigationTest, ScreenToPlaneFollowsTheCursorOnTheHorizontalPlaneThroughThePick)
{
    view->SetViewpoint(View::kTopDown, Vec3(1000, 640, 1000), Vec3(1000, 0, 1000));
    Vec3 anchor;
    Plane plane;
    // The last argument starts a drag: this call fills in the anchor and the plane through the
    // picked point and returns no movement. Later calls pass false and get the offset from that
    // anchor, so both variables must be kept between calls.
    EXPECT_EQ(view->ScreenToPlane(ScreenPoint(320, 240), Vec3(1000, 50, 1000), anchor, plane, true), Vec3(0, 0, 0));
    EXPECT_NEAR(anchor.y, 50.0f, 1e-3f);
    const Vec3 moved = view->ScreenToPlane(ScreenPoint(330, 200), Vec3(), anchor, plane, false);
    // The cursor went 10 pixels right and 40 up. The offset is the full 10 and 40 units although
    // the plane lies 50 above the ground, so the top-down scale does not change with the height of
    // the plane.
    EXPECT_NEAR(moved.x, 10.0f, 1e-2f);
    EXPECT_NEAR(moved.y, 0.0f, 1e-3f);
    EXPECT_NEAR(moved.z, 40.0f, 1e-2f);

    // A ray along the horizon takes a steeper plane and still meets it.
    view->SetViewpoint(View::kPerspective, Vec3(1000, 10, 0), Vec3(1000, 10, 1000));
    // Eye and target are both at height 10, so the ray through the middle of the view is level and
    // would never meet a horizontal plane. The vertical part of the plane's normal, which is 1 for
    // a horizontal plane, must therefore come out below 0.99 but still above 0.
    const Vec3 first = view->ScreenToPlane(ScreenPoint(320, 240), Vec3(1000, 0, 500), anchor, plane, true);
    EXPECT_EQ(first, Vec3(0, 0, 0));
    EXPECT_LT(std::fabs(anchor.z - 500.0f), 50.0f);
    EXPECT_GT(plane.b, 0.0f);
    EXPECT_LT(plane.b, 0.99f);
}

TEST_F(ViewNavigationTest, WithTheBackgroundPictureDragsZoomAndPanThePicture)
{
    // The home folder belongs to the whole process, so it is remembered here and put back as the
    // last step, after the file system object is gone.
    const std::string home = HomeFolder();
    auto files = std::make_unique<DataFileSystem>();
    BackPictureSettings picture;
    picture.enabled = true;
    picture.picture = "data\\default\\default.jpg";
    settings->SetBackPicture(picture);
    ASSERT_TRUE(settings->IsBackPictureEnabled());
    view->SetViewMode(View::kPerspective);
    const Vec3 eye = view->GetCamera(View::kPerspective).Eye;

    ScreenPoint start(320, 240);
    // With a picture shown, dragging up enlarges it and leaves the camera alone. The two long
    // drags that follow reach the limits of the zoom, 500 and 50.
    view->Zoom(ScreenPoint(320, 140), start, eye);
    EXPECT_NEAR(settings->GetBackPicture().zoom, 135.0f, 1e-3f);
    view->Zoom(ScreenPoint(320, -5000), start, eye);
    EXPECT_FLOAT_EQ(settings->GetBackPicture().zoom, 500.0f);
    view->Zoom(ScreenPoint(320, 5000), start, eye);
    EXPECT_FLOAT_EQ(settings->GetBackPicture().zoom, 50.0f);

    ScreenPoint panStart(100, 100);
    // The pan stops at 1 in either direction. Its y axis points up while screen y points down, so
    // a drag to the lower right ends at 1 and -1.
    view->Pan(ScreenPoint(100 + 5000, 100 + 5000), panStart, eye, Vec3());
    EXPECT_FLOAT_EQ(settings->GetBackPicture().pan.x, 1.0f);
    EXPECT_FLOAT_EQ(settings->GetBackPicture().pan.y, -1.0f);
    EXPECT_EQ(view->GetCamera(View::kPerspective).Eye, eye) << "the camera stays";
    EXPECT_FALSE(view->CanOrbit());

    view->ZoomCameraToObjects(true);
    EXPECT_FLOAT_EQ(settings->GetBackPicture().zoom, 100.0f);
    EXPECT_EQ(settings->GetBackPicture().pan, Vec2());
    files.reset();
    SetHomeFolder(home);
}

TEST_F(ViewNavigationTest, ZoomToObjectsFramesTheSelectionInBothCameras)
{
    Block* block = AddBlock(Vec3(2000, 0, 2000), Vec3(2200, 100, 2200));
    // The selection is what gets framed. Its middle is (2100, 50, 2100) and its longer sides are
    // 200, from which the top-down height of 200 x 0.6 = 120 follows. Both cameras are moved, but
    // the mode in use stays as it was.
    block->SetSelected(true);
    view->SetViewpoint(View::kPerspective, Vec3(1344, 500, 0), Vec3(1344, 0, 1344));
    view->ZoomToObjects(true);
    const Camera& top = view->GetCamera(View::kTopDown);
    EXPECT_NEAR(top.At.x, 2100.0f, 0.01f);
    EXPECT_NEAR(top.At.z, 2100.0f, 0.01f);
    EXPECT_NEAR(top.Eye.y, 200.0f * 0.6f, 1.0f);
    const Camera& perspective = view->GetCamera(View::kPerspective);
    EXPECT_NEAR(perspective.At.x, 2100.0f, 0.01f);
    EXPECT_NEAR(perspective.At.y, 50.0f, 0.01f);
    // The eye keeps its direction and stands far enough back for the box.
    EXPECT_GT((perspective.Eye - perspective.At).Length(), 200.0f);
    EXPECT_EQ(view->GetViewMode(), View::kPerspective);
}

TEST_F(ViewNavigationTest, TheViewSettingsBlockRoundTripsAndPutsTheTopDownTargetBelowItsEye)
{
    view->SetViewpoint(View::kTopDown, Vec3(1000.5f, 800, 1200.25f), Vec3(1000.5f, 0, 1200.25f));
    view->SetViewpoint(View::kPerspective, Vec3(100, 200, 300), Vec3(400, 0, 600));
    MemoryDataStream memory;
    ASSERT_TRUE(memory.Allocate(4096));
    PropertyStream out(&memory);
    view->Save(out);
    // The buffer holds 4096 bytes, so the stream's position marks where the saved text ends.
    const std::string text(reinterpret_cast<const char*>(memory.GetData()), memory.Tell());
    EXPECT_EQ(text, "[ViewSettings 0]=\n"
                    "Eye=1000.500000,800.000000,1200.250000\n"
                    "At=1000.500000,0.000000,1200.250000\n"
                    "[ViewSettings 1]=\n"
                    "Eye=100.000000,200.000000,300.000000\n"
                    "At=400.000000,0.000000,600.000000\n"
                    "ViewSetting=1\n");

    // A target off the eye's vertical is put back below it; the mode is applied.
    const std::string stored = "Other=1\n[ViewSettings 0]=\nEye=50,700,60\nAt=900,5,900\n[ViewSettings 1]=\n"
                               "Eye=10,20,30\nAt=40,0,50\nViewSetting=0\n";
    // Block 0 is the top-down camera and block 1 the perspective one. The stored text opens with a
    // foreign line that has to be skipped, and its top-down target (900, 5, 900) must become (50,
    // 0, 60), on the ground below the eye.
    MemoryDataStream input;
    ASSERT_TRUE(input.SetData(stored.data(), static_cast<uint32_t>(stored.size())));
    PropertyStream in(&input);
    ASSERT_TRUE(view->LoadViewSettings(in));
    EXPECT_EQ(view->GetViewMode(), View::kTopDown);
    EXPECT_EQ(view->GetCamera(View::kTopDown).At, Vec3(50, 0, 60));
    EXPECT_EQ(view->GetCamera(View::kTopDown).Eye, Vec3(50, 700, 60));
    // Looking straight down, the y axis lies along the view and cannot serve as up, so z takes its
    // place.
    EXPECT_EQ(view->GetCamera(View::kTopDown).Up, Vec3(0, 0, 1));
    EXPECT_EQ(view->GetCamera(View::kPerspective).Eye, Vec3(10, 20, 30));

    // Saved again, the block reads back the same.
    MemoryDataStream again;
    ASSERT_TRUE(again.Allocate(4096));
    PropertyStream out2(&again);
    view->Save(out2);
    const std::string second(reinterpret_cast<const char*>(again.GetData()), again.Tell());
    MemoryDataStream reread;
    ASSERT_TRUE(reread.SetData(second.data(), static_cast<uint32_t>(second.size())));
    PropertyStream in2(&reread);
    std::array<Camera, 2> cameras;
    // Starts at the other mode, so the 0 expected below can only come from the text.
    int mode = 1;
    ASSERT_TRUE(View::ReadViewSettings(in2, cameras, mode));
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(cameras[0].Eye, view->GetCamera(View::kTopDown).Eye);
    EXPECT_EQ(cameras[1].At, view->GetCamera(View::kPerspective).At);
}

TEST_F(ViewNavigationTest, ABrokenViewSettingsBlockKeepsWhatItCannotUse)
{
    struct Case
    {
        const char* text;
        bool found;
        Vec3 perspectiveEye;
        int mode;
    };
    // An empty text is not found and changes nothing. A nan refuses the whole eye, and mode 7 is
    // ignored. 1e39 is too large for a float and must not get into the camera, while an eye with
    // only two numbers replaces x and y and keeps the earlier z of 9.
    const Case cases[] = {
        {"", false, Vec3(7, 8, 9), View::kPerspective},
        {"[ViewSettings 0]=\n[ViewSettings 1]=\nEye=nan,1,2\nViewSetting=7\n", true, Vec3(7, 8, 9), View::kPerspective},
        {"[ViewSettings 0]=\nEye=1e39,0,0\n[ViewSettings 1]=\nEye=1,2\nViewSetting=0\n", true, Vec3(1, 2, 9),
         View::kTopDown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::array<Camera, 2> cameras;
        cameras[1].Eye = Vec3(7, 8, 9);
        int mode = View::kPerspective;
        MemoryDataStream input;
        const std::string text = c.text;
        if (!text.empty()) {
            ASSERT_TRUE(input.SetData(text.data(), static_cast<uint32_t>(text.size())));
        }
        PropertyStream in(&input);
        EXPECT_EQ(View::ReadViewSettings(in, cameras, mode), c.found);
        EXPECT_EQ(cameras[1].Eye, c.perspectiveEye);
        EXPECT_EQ(mode, c.mode);
        EXPECT_TRUE(std::isfinite(cameras[0].Eye.x));
    }
}

TEST_F(ViewNavigationTest, HeldKeysAreLetGoWhenTheViewLosesTheFocus)
{
    TestControl* listener = MakeControl("listener");
    app.GetControlList().Add(view);
    app.GetControlList().Add(listener);
    app.OnKeyDown(VirtualKey::Left);
    app.OnKeyDown(VirtualKey::Add);
    app.OnKeyUp(VirtualKey::Add);
    EXPECT_THAT(view->GetHeldKeys(), testing::ElementsAre(VirtualKey::Left));
    // Emptied after the key presses, so that what is recorded below comes from the loss of focus
    // alone.
    listener->values.clear();
    TestControl::journal.clear();
    // The focus goes elsewhere: the tools hear the key go up.
    QFocusEvent focusOut(QEvent::FocusOut);
    // sendEvent delivers the event before it returns, so the results can be checked at once.
    QCoreApplication::sendEvent(view, &focusOut);
    EXPECT_THAT(TestControl::journal, testing::ElementsAre("listener:KeyUp"));
    EXPECT_THAT(listener->values, testing::ElementsAre(VirtualKey::Left));
    EXPECT_TRUE(view->GetHeldKeys().empty());
}

TEST_F(ViewNavigationTest, ADroppedFileOpensAsTheLandscapeButNotDuringTheWalkthrough)
{
    struct RecordingOpener : DocumentOpener
    {
        bool OpenDocumentFile(const std::string& path) override
        {
            opened.push_back(path);
            return true;
        }
        std::vector<std::string> opened;
    } opener;
    // Declared after the opener, so it is destroyed first and the opener is no longer installed
    // when its own life ends.
    ScopedInstall<DocumentOpener> install(&opener);
    const std::vector<std::string>& opened = opener.opened;
    // Of several dropped files just the first one is opened.
    EXPECT_TRUE(view->OpenDroppedFiles({"/tmp/garden.qdt", "/tmp/other.qdt"}));
    EXPECT_THAT(opened, testing::ElementsAre("/tmp/garden.qdt"));
    scene->SetLiveviewRunning(true);
    EXPECT_FALSE(view->OpenDroppedFiles({"/tmp/walk.qdt"}));
    // Switched off before the empty list is tried, so that refusal is due to the list and not to
    // the walkthrough.
    scene->SetLiveviewRunning(false);
    EXPECT_FALSE(view->OpenDroppedFiles({}));
    EXPECT_THAT(opened, testing::ElementsAre("/tmp/garden.qdt"));
}

TEST_F(ViewNavigationTest, PrintingNeedsAConfirmedDialogAndAScene)
{
    int dialogs = 0;
    // Stands in for the real dialog, which would wait for a user. It counts its calls and answers
    // as if the user had cancelled, so Print must return false after asking once.
    View::SetPrintDialogRunner([&dialogs](QPrinter&, QWidget*) {
        ++dialogs;
        return false;
    });
    EXPECT_FALSE(view->Print());
    EXPECT_EQ(dialogs, 1);
    scene->SetLiveviewRunning(true);
    EXPECT_FALSE(view->Print());
    EXPECT_EQ(dialogs, 1) << "no dialog during the walkthrough";
    scene->SetLiveviewRunning(false);
}
