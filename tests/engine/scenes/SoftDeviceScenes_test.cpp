#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/GuiApplication.h"
#include "testkit/DeviceScenes.h"
#include "testkit/GoldenImages.h"
#include "testkit/SoftSceneRunner.h"
#include "tests/engine/scenes/BillboardBatchChecks.h"
#include "tests/engine/scenes/CoronaWalkChecks.h"
#include "support/engine/EngineFixture.h"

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

using SoftCoronaWalkTest = EngineFixture;

// The eye steps from the open to behind a wall: the line of sight is tested
// again and the glow fades out over 0.125 s. The software device draws no
// coronas at all, so its pictures only show that nothing of the glow gets
// through; its fading is what the alphas show.
TEST_F(SoftCoronaWalkTest, ACoronaBehindAWallFadesOut)
{
    using namespace CoronaWalkChecks;
    const DeviceScene& scene = CoronaWalkScene();
    const Image32 strip = RenderSceneOnSoftwareDevice(scene);
    ASSERT_EQ(strip.Width(), scene.width);
    ASSERT_EQ(strip.Height(), scene.height * kCoronaWalkFrameCount);
    const std::vector<float>& alphas = CoronaWalkAlphas();
    ASSERT_EQ(alphas.size(), static_cast<size_t>(kCoronaWalkFrameCount));
    EXPECT_FLOAT_EQ(alphas[CoronaWalkClear], 1.0f);
    // 8 alpha a second, 1/30 s a frame.
    const float expected[4] = {1.0f - 8.0f / 30.0f, 1.0f - 16.0f / 30.0f, 1.0f - 24.0f / 30.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(alphas[static_cast<size_t>(CoronaWalkHidden1 + i)], expected[i], 1e-4f) << "frame " << i + 1;

    const Image32 clearWithout = FrameOf(strip, CoronaWalkClearWithout);
    const Image32 hiddenWithout = FrameOf(strip, CoronaWalkHiddenWithout);
    EXPECT_TRUE(FrameOf(strip, CoronaWalkClear) == clearWithout);
    for (int frame = CoronaWalkHidden1; frame <= CoronaWalkHidden4; ++frame)
        EXPECT_TRUE(FrameOf(strip, frame) == hiddenWithout) << "frame " << frame;
    // The lamp lies in the middle of the picture: in the open the background
    // shows there, behind the wall the wall's red bricks.
    const uint32_t open = clearWithout.At(scene.width / 2, scene.height / 2);
    const uint32_t wall = hiddenWithout.At(scene.width / 2, scene.height / 2);
    EXPECT_LT(Image32::RedOf(open), Image32::BlueOf(open));
    EXPECT_GT(Image32::RedOf(wall), Image32::BlueOf(wall) + 30);
}

using SoftBillboardBatchTest = EngineFixture;

// Translucent billboards gathered into one draw per run of a texture give the picture they give drawn one by one,
// byte for byte: the same corners, blended in the same order, hidden by the same wall.
TEST_F(SoftBillboardBatchTest, ABatchDrawsThePictureOfItsBillboardsDrawnOneByOne)
{
    using namespace BillboardBatchChecks;
    const DeviceScene& scene = BillboardBatchScene();
    const Image32 strip = RenderSceneOnSoftwareDevice(scene);
    ASSERT_EQ(strip.Width(), scene.width);
    ASSERT_EQ(strip.Height(), scene.height * kFrameCount);
    const Image32 oneByOne = FrameOf(strip, OneByOne);
    EXPECT_EQ(Differing(FrameOf(strip, Batched), oneByOne), 0u);
    // The billboards show over a good part of the picture.
    EXPECT_GT(Differing(oneByOne, FrameOf(strip, Without)), oneByOne.PixelCount() / 5);
}

INSTANTIATE_TEST_SUITE_P(AllScenes, SoftDeviceScenesTest, testing::ValuesIn(DeviceScenes()),
                         [](const testing::TestParamInfo<DeviceScene>& param) {
                             std::string name;
                             for (const char c : std::string(param.param.name))
                                 name += c == '-' ? '_' : c;
                             return name;
                         });

} // namespace
