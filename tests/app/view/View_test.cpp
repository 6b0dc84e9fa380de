// The view's cameras, matrices and projections; ProjectToScreen and ScreenToRay are judged by GLU.

#include "app/view/View.h"

#include <GL/glu.h>

#include <array>
#include <cmath>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/document/Settings.h"
#include "app/document/BackPictureCamera.h"
#include "core/base/ClassTable.h"
#include "core/base/LogFile.h"
#include "core/geometry/GeometricQueries.h"
#include "core/io/DataFileSystem.h"
#include "core/text/PathUtils.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/ClassRows.h"
#include "support/GuiApplication.h"
#include "support/WidgetsApplication.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/core/DataTestSupport.h"

namespace {

// Builds a View through the application's object factory, without a graphics device, and checks
// what its cameras become and where world points land in the window. Values for a land of 2688
// units a side are worked out by hand. GLU's answers are computed from the view's own matrices and
// client rectangle, so those comparisons judge the conversion between world and window, not the
// matrices. Later tests follow the current view into the core's screen queries and the background
// picture's settings into the perspective camera.
constexpr float kTolerance = 1e-3f;

// The tolerance is absolute and applies to each component. Near 1344 neighbouring floats lie about
// 0.00012 apart, so the default of 0.001 leaves room for roughly eight rounding steps.
void ExpectVec(const Vec3& actual, const Vec3& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

std::array<double, 16> Gl(const Matrix& m)
{
    // Row vectors times our matrices are OpenGL's column vectors with the same sixteen numbers in memory.
    float values[16];
    m.ToArray(values);
    std::array<double, 16> out{};
    for (int i = 0; i < 16; ++i)
        out[static_cast<size_t>(i)] = values[i];
    return out;
}

class ViewTest : public ShellFixture
{
public:
    // A QWidget needs a living QApplication, and a process can hold just one at a time, so it is
    // started once for the whole suite.
    static void SetUpTestSuite() { WidgetsApplication::Start("app_shell_tests"); }
    static void TearDownTestSuite() { WidgetsApplication::Stop(); }

protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        BRELLOW_REQUIRE_GUI();
        app.SetMainFrame(&frame);
        view = static_cast<View*>(app.CreateObject(ClassIds::View));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the view
        // without checking it.
        ASSERT_NE(view, nullptr);
        // Expected pixels below rest on this size: the middle is (320, 240), and the widget is
        // never shown, so no window manager changes it.
        view->resize(640, 480);
    }
    void TearDown() override
    {
        // The frame is a member of this fixture, so the application lets go of it while it still
        // exists.
        app.SetMainFrame(nullptr);
        ShellFixture::TearDown();
    }

    // GLU's answers on the view's matrices and viewport.
    void GluProject(const Vec3& world, double& x, double& y)
    {
        const auto model = Gl(view->GetViewMatrix().matrix);
        const auto projection = Gl(view->GetProjection());
        const ScreenRect client = view->GetClientRect();
        const GLint viewport[4] = {0, 0, client.Width(), client.Height()};
        double z = 0.0;
        // ASSERT works here because the function returns void, which is why the results go out
        // through x and y. A failure leaves only this helper; the calling test goes on.
        ASSERT_EQ(gluProject(world.x, world.y, world.z, model.data(), projection.data(), viewport, &x, &y, &z),
                  GL_TRUE);
        y = client.Height() - y; // rows counted from the top
    }
    // GLU's depth is OpenGL's (-1 .. 1 mapped to 0 .. 1); ours runs from 0 to 1: depth d is GLU's (d + 1) / 2.
    Vec3 GluUnProject(double x, double y, double depth)
    {
        const auto model = Gl(view->GetViewMatrix().matrix);
        const auto projection = Gl(view->GetProjection());
        const ScreenRect client = view->GetClientRect();
        const GLint viewport[4] = {0, 0, client.Width(), client.Height()};
        double out[3] = {};
        // Depth 0 goes in as 0.5, which GLU turns into 2 * 0.5 - 1 = 0, the near plane of our
        // projection; depth 1 stays 1. The row is flipped because GLU counts from the bottom.
        // EXPECT is needed since a function returning a value cannot use ASSERT.
        EXPECT_EQ(gluUnProject(x, client.Height() - y, (depth + 1.0) / 2.0, model.data(), projection.data(), viewport,
                               &out[0], &out[1], &out[2]),
                  GL_TRUE);
        return Vec3(static_cast<float>(out[0]), static_cast<float>(out[1]), static_cast<float>(out[2]));
    }

    FakeMainFrame frame;
    View* view = nullptr;
};

TEST_F(ViewTest, ANewViewLooksThroughTheDefaultPerspectiveCamera)
{
    EXPECT_EQ(view->GetViewMode(), View::kPerspective);
    EXPECT_FALSE(view->IsTopDown());
    EXPECT_EQ(View::Current(), view);
    EXPECT_TRUE(view->IsKindOf(ClassIds::View));
    EXPECT_TRUE(view->IsKindOf(ClassIds::Control));
    EXPECT_FALSE(view->IsKindOf(ClassIds::Scene));
    // Class ids count from 1 and the table from 0, so the entry of an id sits one place lower.
    ExpectClassIdentity(*view, ClassTable::GetEntries()[ClassIds::View - 1]);
    const Camera& perspective = view->GetCamera(View::kPerspective);
    ExpectVec(perspective.Eye, Vec3(0, 0, 0));
    ExpectVec(perspective.At, Vec3(0, 0, 1));
    ExpectVec(perspective.Up, Vec3(0, 1, 0));
    EXPECT_FLOAT_EQ(perspective.Fov, 70.0f * 3.14159265f / 180.0f);
    EXPECT_FLOAT_EQ(view->GetCamera(View::kTopDown).Fov, 10.0f * 3.14159265f / 180.0f);
}

TEST_F(ViewTest, ResetViewpointsOfA2688Land)
{
    view->ResetViewpoints(Vec2(2688.0f, 2688.0f));
    EXPECT_EQ(view->GetViewMode(), View::kTopDown);
    const Camera& top = view->GetCamera(View::kTopDown);
    // Both cameras aim at the land's middle, 2688 / 2 = 1344, and the top-down eye hangs equally
    // high above it.
    ExpectVec(top.Eye, Vec3(1344, 1344, 1344));
    ExpectVec(top.At, Vec3(1344, 0, 1344));
    // The line of sight runs along -y, so an up vector of +y would be parallel to it and give no
    // sideways axis; +z serves instead.
    ExpectVec(top.Up, Vec3(0, 0, 1));
    const Camera& perspective = view->GetCamera(View::kPerspective);
    // The perspective eye stands over the middle of the z = 0 edge, at a tenth of 1344.
    ExpectVec(perspective.Eye, Vec3(1344, 134.4f, 0));
    ExpectVec(perspective.At, Vec3(1344, 0, 1344));
    // The frame's view tab and command states follow.
    EXPECT_THAT(frame.tabs, testing::ElementsAre(2200));
    // The exact counts also show that creating and resizing the view in SetUp told the frame
    // nothing.
    EXPECT_EQ(frame.commandUIUpdates, 1);
    // The top-down camera looks straight down, the middle of the land in the middle of the view.
    EXPECT_EQ(view->ProjectToScreen(Vec3(1344, 0, 1344)), ScreenPoint(320, 240));
    // As wide as the eye is high: the land's middle 1344 units across fill the view.
    EXPECT_EQ(view->ProjectToScreen(Vec3(1344 - 672, 0, 1344)).x, 0);
    // Column 640 is one past the last pixel, 639: the point lies exactly on the right border. The
    // camera's Fov of 10 degrees plays no part in this width, as from 1344 up that angle would
    // span only about 235 units.
    EXPECT_EQ(view->ProjectToScreen(Vec3(1344 + 672, 0, 1344)).x, 640);
    // North (+z) is up.
    EXPECT_LT(view->ProjectToScreen(Vec3(1344, 0, 1500)).y, 240);
}

TEST_F(ViewTest, SetViewModeSelectsTheFramesTab)
{
    // A new view is in perspective, so going top-down first makes both calls real changes.
    view->SetViewMode(View::kTopDown);
    view->SetViewMode(View::kPerspective);
    EXPECT_THAT(frame.tabs, testing::ElementsAre(2200, 2201));
    EXPECT_EQ(frame.commandUIUpdates, 2);
    // SetViewpoint switches the mode too, and the view matrix is up to date on return with no
    // separate UpdateTransforms.
    view->SetViewpoint(View::kTopDown, Vec3(10, 500, 20), Vec3(10, 0, 20));
    EXPECT_EQ(view->GetViewMode(), View::kTopDown);
    ExpectVec(view->GetViewMatrix().GetEye(), Vec3(10, 500, 20));
}

TEST_F(ViewTest, TheTopDownEyeStandsAboveItsTarget)
{
    view->ResetViewpoints(Vec2(2688.0f, 2688.0f));
    Camera& top = view->GetCamera(View::kTopDown);
    // GetCamera returns a reference to the view's own camera, so this changes it in place.
    top.Eye = Vec3(100, 900, -300);
    view->UpdateTransforms();
    // UpdateTransforms writes the correction back into the camera: x and z are taken from At, and
    // only the height of 900 survives.
    ExpectVec(top.Eye, Vec3(1344, 900, 1344));
    ExpectVec(view->GetViewMatrix().GetEye(), Vec3(1344, 900, 1344));
}

TEST_F(ViewTest, UpdateTransformsWithoutDeviceIsLoggedAndComputed)
{
    // Capturing starts before ResetViewpoints because that call runs UpdateTransforms itself,
    // which writes the line.
    LogCapture log;
    view->ResetViewpoints(Vec2(2688.0f, 2688.0f));
    EXPECT_THAT(log.Lines(),
                testing::Contains("Attempt to call View::UpdateTransforms() before device has been initialized"));
    EXPECT_EQ(view->ProjectToScreen(Vec3(1344, 0, 1344)), ScreenPoint(320, 240));
}

TEST_F(ViewTest, ProjectToScreenAgreesWithGluProject)
{
    struct Case
    {
        int mode;
        Vec3 eye;
        Vec3 at;
        int width;
        int height;
    };
    const Case cases[] = {
        {View::kPerspective, Vec3(1344, 134.4f, 0), Vec3(1344, 0, 1344), 640, 480},
        {View::kPerspective, Vec3(-200, 900, 300), Vec3(700, 10, 2000), 1013, 557},
        {View::kPerspective, Vec3(10, 50, 10), Vec3(11, 49, 30), 300, 800},
        {View::kTopDown, Vec3(1344, 1344, 1344), Vec3(1344, 0, 1344), 640, 480},
        {View::kTopDown, Vec3(100, 3000, 4000), Vec3(100, 0, 4000), 977, 333},
    };
    const Vec3 points[] = {Vec3(1344, 0, 1344), Vec3(1200, 40, 1500), Vec3(600, 0, 1800),
                           Vec3(0, 0, 2688),    Vec3(700, 5, 2000),   Vec3(120, -30, 3900)};
    for (const Case& c : cases) {
        // Resized before the viewpoint is set, so the transforms computed there suit this case's
        // aspect.
        view->resize(c.width, c.height);
        view->SetViewpoint(c.mode, c.eye, c.at);
        for (const Vec3& point : points) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " point " << point.x << "," << point.y << ","
                                            << point.z << " in " << c.width << "x" << c.height);
            double x = 0.0;
            double y = 0.0;
            GluProject(point, x, y);
            // Points behind a perspective camera project somewhere meaningless; both agree anyway.
            const ScreenPoint ours = view->ProjectToScreen(point);
            // Close to the plane through the eye the division by w blows up, and float and double
            // results may then differ by far more than a pixel.
            if (std::fabs(x) > 1e6 || std::fabs(y) > 1e6)
                continue;
            // ProjectToScreen gives whole pixels and GLU fractions, so up to one pixel of
            // difference is rounding.
            EXPECT_NEAR(ours.x, x, 1.0);
            EXPECT_NEAR(ours.y, y, 1.0);
        }
    }
}

TEST_F(ViewTest, ScreenToRayAgreesWithGluUnProject)
{
    const Vec3 eyes[] = {Vec3(1344, 134.4f, 0), Vec3(-200, 900, 300)};
    const ScreenPoint pixels[] = {ScreenPoint(0, 0), ScreenPoint(320, 240), ScreenPoint(639, 479), ScreenPoint(17, 400),
                                  ScreenPoint(600, 3)};
    for (int mode : {View::kPerspective, View::kTopDown}) {
        for (const Vec3& eye : eyes) {
            // In top-down mode the eye is moved above the target, so only its height counts there:
            // 134.4 and 900.
            view->SetViewpoint(mode, eye, Vec3(1344, 0, 1344));
            for (const ScreenPoint& pixel : pixels) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " pixel " << pixel.x << "," << pixel.y);
                Vec3 nearPoint;
                Vec3 farPoint;
                view->ScreenToRay(pixel, nearPoint, farPoint);
                const Vec3 gluNear = GluUnProject(pixel.x, pixel.y, 0.0);
                const Vec3 gluFar = GluUnProject(pixel.x, pixel.y, 1.0);
                // Relative to the size of the view volume.
                const float nearTolerance = std::max(0.02f, (gluNear - eye).Length() * 1e-3f);
                // Float errors grow with distance, most of all at the far plane. The floor of 0.5
                // holds up to 250 units; at 1000 units the tolerance is 2.
                const float farTolerance = std::max(0.5f, (gluFar - eye).Length() * 2e-3f);
                // Comparing both end points, and not just the direction, also checks where the
                // near and far planes lie.
                ExpectVec(nearPoint, gluNear, nearTolerance);
                ExpectVec(farPoint, gluFar, farTolerance);
                // The ray goes back through the pixel.
                const ScreenPoint back = view->ProjectToScreen(nearPoint + (farPoint - nearPoint) * 0.001f);
                // A thousandth of the way along the ray is just beyond the near plane, so the
                // point is inside the view volume.
                EXPECT_NEAR(back.x, pixel.x, 1);
                EXPECT_NEAR(back.y, pixel.y, 1);
            }
        }
    }
}

TEST_F(ViewTest, TheCoreScreenQueriesSeeTheCurrentView)
{
    view->ResetViewpoints(Vec2(2688.0f, 2688.0f));
    CurrentViewState state;
    ASSERT_TRUE(GetCurrentViewState(state));
    EXPECT_EQ(state.view, view->GetViewMatrix().matrix);
    EXPECT_EQ(state.projection, view->GetProjection());
    EXPECT_EQ(state.clientRect, ScreenRect(0, 0, 640, 480));
    const Vec3 corners[] = {Vec3(1300, 0, 1300), Vec3(1388, 0, 1388)};
    ScreenRect rect;
    // The identity matrix leaves the corners in world space, and the stride is that of a plain
    // Vec3 array. They lie 44 units either side of the middle, about 21 pixels, so x runs from
    // about 299 to 341.
    ASSERT_TRUE(ScreenRectOfPointsInView(Matrix(), corners, 2, sizeof(Vec3), rect));
    const ScreenPoint a = view->ProjectToScreen(corners[0]);
    const ScreenPoint b = view->ProjectToScreen(corners[1]);
    EXPECT_NEAR(rect.left, std::min(a.x, b.x), 1);
    EXPECT_NEAR(rect.right, std::max(a.x, b.x), 1);
    // Once the view is gone there is no current view.
    app.DeleteObject(view);
    view = nullptr;
    EXPECT_EQ(View::Current(), nullptr);
    EXPECT_FALSE(GetCurrentViewState(state));
}

TEST_F(ViewTest, ThePerspectiveLooksThroughTheBackgroundPictureWhileItIsShown)
{
    // The picture's file must exist for the settings to keep it shown.
    const std::string home = HomeFolder();
    auto files = std::make_unique<DataFileSystem>();
    MemorySettingsStore store;
    Settings settings(store);
    BackPictureSettings picture;
    picture.enabled = true;
    picture.picture = "data\\default\\default.jpg";
    picture.cameraHeight = 80.0f;
    picture.fieldOfView = 40.0f;
    picture.angle = 10.0f;
    picture.zoom = 200.0f;
    picture.pan = Vec2(0.25f, -0.5f);
    settings.SetBackPicture(picture);
    // With the picture switched off, the checks below would judge the ordinary perspective camera,
    // so the test stops here.
    ASSERT_TRUE(settings.IsBackPictureEnabled());
    view->SetViewMode(View::kPerspective);
    ExpectVec(view->GetViewMatrix().GetEye(), Vec3(1344, 80, 0));
    // The picture camera's middle, zoomed and panned: a point straight ahead lands at the pan.
    const Vec3 ahead =
        Vec3(1344, 80, 0) +
        Vec3(0, -std::sin(10.0f * 3.14159265f / 180.0f), std::cos(10.0f * 3.14159265f / 180.0f)) * 500.0f;
    const ScreenPoint centre = view->ProjectToScreen(ahead);
    // The pan of 0.25 puts the point at 1.5 * 320 = 480, right of the middle. The negative y pan
    // moves it down, to 2 * 240 = 480, the bottom border.
    EXPECT_NEAR(centre.x, (1.0f + 0.25f * 2.0f) * 320.0f, 1.5f);
    EXPECT_NEAR(centre.y, (1.0f + 0.5f * 2.0f) * 240.0f, 1.5f);
    // Top-down ignores the picture.
    view->ResetViewpoints(Vec2(2688.0f, 2688.0f));
    ExpectVec(view->GetViewMatrix().GetEye(), Vec3(1344, 1344, 1344));
    // Held by pointer so that it can be destroyed here, before the home folder is put back for the
    // tests that follow.
    files.reset();
    SetHomeFolder(home);
}

TEST(BackPictureCameraTest, TheCameraOfTheSettings)
{
    BackPictureSettings settings;
    settings.cameraHeight = 69.0f;
    settings.fieldOfView = 36.0f;
    settings.angle = 30.0f;
    settings.zoom = 150.0f;
    settings.pan = Vec2(0.1f, 0.2f);
    Vec3 eye, at, up;
    float zoom = 0.0f, fov = 0.0f;
    Vec2 pan;
    GetBackPictureCamera(settings, false, eye, at, up, zoom, fov, pan);
    ExpectVec(eye, Vec3(1344, 69, 0));
    // At is the eye plus a unit vector tilted down by the angle: sin 30 = 0.5 downwards and cos 30
    // = 0.866 ahead.
    ExpectVec(at, Vec3(1344, 69.0f - 0.5f, 0.8660254f));
    ExpectVec(up, Vec3(0, 1, 0));
    // Zoom is set in percent and returned as a factor, 150 / 100; the field of view turns from 36
    // degrees into 0.2 pi radians.
    EXPECT_FLOAT_EQ(zoom, 1.5f);
    EXPECT_NEAR(fov, 0.62831853f, 1e-6f);
    EXPECT_FLOAT_EQ(pan.x, 0.1f);
    EXPECT_FLOAT_EQ(pan.y, 0.2f);
    // While the walkthrough runs the picture is shown as taken.
    GetBackPictureCamera(settings, true, eye, at, up, zoom, fov, pan);
    // The variables still held 1.5, 0.1 and 0.2 from the first call, so the second must have
    // written these neutral values; the eye stays as set.
    EXPECT_FLOAT_EQ(zoom, 1.0f);
    EXPECT_FLOAT_EQ(pan.x, 0.0f);
    EXPECT_FLOAT_EQ(pan.y, 0.0f);
    ExpectVec(eye, Vec3(1344, 69, 0));
}

} // namespace
