#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/GuiApplication.h"
#include "testkit/DeviceScenes.h"
#include "testkit/GoldenImages.h"
#include "testkit/SoftSceneRunner.h"
#include "tests/engine/EngineFixture.h"

namespace {

// The overlay text and the labels are painted by the text layer, which needs
// the GUI application; the other scenes draw without it.
bool NeedsTextLayer(const DeviceScene& scene)
{
    const std::string name = scene.name;
    return name == "overlay-text" || name == "drawing-labels";
}

// Every device scene on the software device against its golden picture. The
// software device is exact: the small tolerance only absorbs floating-point
// differences between compilers and builds at triangle edges.
class SoftDeviceScenesTest : public EngineFixture, public testing::WithParamInterface<DeviceScene>
{
public:
    static void SetUpTestSuite() { GuiApplication::Start("engine_tests"); }
    static void TearDownTestSuite() { GuiApplication::Stop(); }

protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        if (NeedsTextLayer(GetParam()))
            BRELLOW_REQUIRE_GUI();
    }
};

TEST_P(SoftDeviceScenesTest, MatchesItsGoldenPicture)
{
    const DeviceScene& scene = GetParam();
    const Image32 picture = RenderSceneOnSoftwareDevice(scene);
    ASSERT_FALSE(picture.IsEmpty()) << scene.name << " drew no picture";
    GoldenTolerance tolerance;
    tolerance.channel = 3;
    tolerance.outliers = picture.PixelCount() / 500;
    const GoldenResult result = CompareWithGolden(GoldenFileName(kSoftwareDeviceName, scene), picture, tolerance);
    EXPECT_TRUE(result.matched) << scene.name << ": " << result.message;
}

class SoftDeviceSceneRepeatTest : public EngineFixture
{
public:
    static void SetUpTestSuite() { GuiApplication::Start("engine_tests"); }
    static void TearDownTestSuite() { GuiApplication::Stop(); }
};

// The same scene twice gives the same picture: no state carried over.
TEST_F(SoftDeviceSceneRepeatTest, EverySceneGivesTheSamePictureTwice)
{
    for (const DeviceScene& scene : DeviceScenes()) {
        const Image32 first = RenderSceneOnSoftwareDevice(scene);
        ResetEngineState();
        const Image32 second = RenderSceneOnSoftwareDevice(scene);
        EXPECT_TRUE(first == second) << scene.name;
    }
}

INSTANTIATE_TEST_SUITE_P(AllScenes, SoftDeviceScenesTest, testing::ValuesIn(DeviceScenes()),
                         [](const testing::TestParamInfo<DeviceScene>& param) {
                             std::string name;
                             for (const char c : std::string(param.param.name))
                                 name += c == '-' ? '_' : c;
                             return name;
                         });

} // namespace
