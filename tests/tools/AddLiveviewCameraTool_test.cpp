// The camera path's add tool: the name of a new path, its points raised to eye height, and every point's view
// turned towards the middle of the path.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Scene.h"
#include "core/base/ObjectTable.h"
#include "objects/walkthrough/LiveviewCamera.h"
#include "tests/tools/AddToolSupport.h"
#include "tools/create/AddLiveviewCameraTool.h"

namespace {

// Puts named cameras straight into the scene, without the tool, so the naming can be checked
// against chosen sets of present names.
class AddLiveviewCameraToolTest : public AddToolFixture
{
protected:
    LiveviewCamera* AddNamed(const std::string& name)
    {
        auto* camera = static_cast<LiveviewCamera*>(app.CreateObject(ClassIds::LiveviewCamera));
        Vec3List points{Vec3(100, 0, 100), Vec3(300, 0, 100)};
        // One zero for each of the two points; the same list serves for all three per-point
        // values, so its length must follow the number of points above.
        const std::vector<float> none(2, 0.0f);
        camera->Init(name, points, none, none, none, false);
        scene->AddObject(camera, true);
        return camera;
    }
};

} // namespace

TEST_F(AddLiveviewCameraToolTest, ANewPathIsNamedAfterTheLargestCameraNumberUnlessItsDefaultNameIsItsOwn)
{
    struct Case
    {
        std::vector<std::string> present;
        std::string defaultName;
        std::string made;
    };
    // With "Camera 2" and "camera 7" present, case does not matter and the largest number is 7, so
    // "Camera 1" becomes "Camera 8". "camera 3" has the numbered form too and also gives way to
    // "Camera 8", while "Front view" is kept. In the row with "CAMERA 12" the other four names do
    // not count, which leaves 12 + 1 = 13.
    const std::vector<Case> cases = {
        {{}, "Camera 1", "Camera 1"},
        {{}, "", "Camera 1"},
        {{"Camera 2", "camera 7"}, "Camera 1", "Camera 8"},
        {{"Camera 2", "camera 7"}, "Front view", "Front view"},
        {{"Camera 2", "camera 7"}, "camera 3", "Camera 8"},
        {{"CAMERA 12", "Cameras 40", "Camera", "Camera x", "Front 99"}, "Camera 1", "Camera 13"},
        // A number that would leave no room for one more counts as none.
        {{"Camera 2147483647"}, "Camera 1", "Camera 1"},
        {{"Camera 2147483646"}, "Camera 1", "Camera 2147483647"},
        {{"Camera 99999999999999999999"}, "Camera 1", "Camera 1"},
        {{"Camera -4"}, "Camera 1", "Camera 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made);
        std::vector<LiveviewCamera*> made;
        for (const std::string& name : c.present)
            made.push_back(AddNamed(name));
        NextFrame();
        EXPECT_EQ(AddLiveviewCameraTool::NextCameraName(c.defaultName), c.made);
        for (LiveviewCamera* camera : made)
            scene->DeleteObject(camera);
        // Runs the pending deletions, so this case's cameras do not count towards the next case's
        // largest number.
        NextFrame();
    }
}

TEST_F(AddLiveviewCameraToolTest, ThreeClicksAndARightClickMakeCameraOneLookingAtTheMiddleOfItsPath)
{
    scene->SetTool(ClassIds::MoveTool);
    NextFrame();
    scene->SetTool(ClassIds::AddLiveviewCameraTool);
    // Each press lays a point; the right click after the loop lays the fourth and ends the path,
    // hence the four points expected.
    for (const ScreenPoint& at : {ScreenPoint(100, 100), ScreenPoint(400, 120), ScreenPoint(380, 300)}) {
        Move(at);
        Press(at);
    }
    Move(ScreenPoint(120, 320));
    RightClick(ScreenPoint(120, 320));
    const std::vector<Object*> selection = SelectedObjects();
    ASSERT_EQ(selection.size(), 1u);
    auto* camera = dynamic_cast<LiveviewCamera*>(selection[0]);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetName(), "Camera 1");
    Shape* shape = camera->GetShape();
    ASSERT_EQ(shape->GetNumPoints(), 4);
    EXPECT_FALSE(shape->IsClosed());
    // The limits start inside out, so the first point replaces them all.
    Vec3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (int i = 0; i < 4; ++i) {
        const Vec3 p = shape->GetPoint(i);
        low = Vec3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vec3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        EXPECT_FLOAT_EQ(camera->GetPointValue(i, LiveviewCamera::kChannelElevation), 72.0f);
        EXPECT_FLOAT_EQ(camera->GetPointValue(i, LiveviewCamera::kChannelHoldTime), 0.0f);
        EXPECT_FLOAT_EQ(camera->GetPointValue(i, LiveviewCamera::kChannelSpeed), 4.4f);
        EXPECT_FLOAT_EQ(shape->GetPointSharpness(i), 0.0f);
    }
    // The middle of the box around the points, not their average: a click at (x, y) lands at x and
    // z = y, so x runs from 100 to 400 and z from 100 to 320, and the middle is (250, 210).
    const Vec3 centre = (low + high) * 0.5f;
    for (int i = 0; i < 4; ++i) {
        // The point's heading turns +z to the middle; all points stand as high, so none looks up or down.
        const float heading = camera->GetPointValue(i, LiveviewCamera::kChannelDirection) * 0.017453292f;
        // The channel holds degrees, with 0 along +z and 90 along +x. From the first point, (100,
        // 100), the middle lies 150 along x and 110 along z, a heading of about 53.7.
        const Vec3 look(std::sin(heading), 0.0f, std::cos(heading));
        Vec3 toCentre = centre - shape->GetPoint(i);
        toCentre.y = 0.0f;
        // A dot product above 0.9999 allows an error of about 0.8 degrees.
        EXPECT_GT(look.Dot(toCentre.Normalized()), 0.9999f) << i;
        EXPECT_NEAR(camera->GetPointValue(i, LiveviewCamera::kChannelAngle), 0.0f, 1e-3f) << i;
    }
    // The next path is Camera 2.
    EXPECT_EQ(AddLiveviewCameraTool::NextCameraName("Camera 1"), "Camera 2");
}
