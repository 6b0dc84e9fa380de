#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/device/RenderHost.h"
#include "engine/device/ScreenFont.h"
#include "engine/render/DrawContext.h"
#include "engine/text/GlyphScreenFont.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/gfx/gl/GlBackend.h"
#include "support/engine/DeviceWindowFixture.h"
#include "testkit/DeviceScenes.h"
#include "testkit/GoldenImages.h"
#include "testkit/SceneRunHost.h"
#include "tests/engine/scenes/BillboardBatchChecks.h"
#include "tests/engine/scenes/CoronaWalkChecks.h"

namespace {

// The host of the scenes: the default light, sun and settings (those the
// software device's goldens were drawn with); only the view window's size is
// the scene's.
class SceneHost : public SceneRunHost
{
public:
    bool GetWindowScreenRect(GfxWindow, GfxRect& rect) const override
    {
        rect = windowRect;
        return true;
    }
    GfxRect windowRect{};
};

// What a scene looks like on the hardware device, the GL errors it raised and
// whether the device could be made.
struct HwSceneResult
{
    bool deviceMade = false;
    Image32 picture;
    std::vector<std::string> glErrors;
};

// A rectangle of a scene's picture, in pixels, that the devices draw
// differently on purpose.
struct CheckedRegion
{
    uint32_t left, top, right, bottom;
    // The hardware device draws here what the software device leaves out;
    // else the region is not compared at all.
    bool hardwareDraws;
    const char* why;
};

// The hardware filters textures (bilinear, and between mip levels) where the
// software device point-samples, and it rasterises triangle and line edges by
// its own rules. A hardware pixel therefore matches when each of its channels
// lies within the range of the golden's 3 x 3 neighbourhood widened by
// kChannel; a few pixels (kOutlierPermille thousandths) may differ more
// (mostly line pixels and texels at the far distance).
constexpr int kChannel = 12;
constexpr size_t kOutlierPermille = 15;
// Share of a "hardware draws" region (in percent) that must differ from what
// the software device drew there.
constexpr size_t kDrawnPercent = 25;

struct CrossDeviceCheck
{
    const char* scene;
    std::vector<CheckedRegion> regions;
    // Outliers allowed, in thousandths of the pixels compared.
    size_t outlierPermille = kOutlierPermille;
};

// Cells of the render-mode scene: 20 pixels apart, 16 pixels wide, 7 a row;
// one per mode, then the keyed forms (the keyed vertex-lit one second).
CheckedRegion ModeCell(int cell, bool hardwareDraws, const char* why)
{
    const auto x = static_cast<uint32_t>(cell % 7) * 20 + 2;
    const auto y = static_cast<uint32_t>(cell / 7) * 20 + 2;
    return CheckedRegion{x, y, x + 16, y + 16, hardwareDraws, why};
}

const std::vector<CrossDeviceCheck>& Checks()
{
    static const std::vector<CrossDeviceCheck> checks = {
        {"textured-mesh", {}},
        {"alpha-blending", {}},
        {"render-modes",
         {
             // Region masks are sampled from their mip levels by the hardware.
             ModeCell(RenderModeRegion, false, "region-mask mip levels"),
             ModeCell(RenderModeRegionZ, false, "region-mask mip levels"),
             ModeCell(RenderModeCorona, true, "coronas are drawn by the hardware device only"),
             ModeCell(RenderModeCopyTexture, true, "texture copies are drawn by the hardware device only"),
         }},
        {"lines", {}},
        {"sprites-and-fans",
         {
             {60, 4, 90, 34, true, "coronas are drawn by the hardware device only"},
             {68, 44, 112, 88, true, "fans of more than 87 vertices are dropped by the software device only"},
         }},
        // The far ground: the hardware's mip levels average the checker the
        // software device point-samples (aliases) there.
        {"near-clip", {}, 30},
        {"capture", {}},
        {"render-to-image", {}},
        {"model", {}},
        {"overlay-text", {}},
        {"drawing-lines", {}},
        {"drawing-sprites", {}},
        {"drawing-labels", {}},
        // The hardware filters the picture's outermost texels with those of the opposite edge (wrapping), which
        // the software device point-samples alone.
        {"back-picture",
         {
             {0, 0, 128, 1, false, "edge texels wrap under bilinear filtering"},
             {0, 95, 128, 96, false, "edge texels wrap under bilinear filtering"},
         }},
        // The sky pictures are smooth: filtered or point-sampled, they agree.
        {"sky-morning", {}},
        {"sky-noon", {}},
        {"sky-evening", {}},
        {"lightmapped-model", {}},
    };
    return checks;
}

const CrossDeviceCheck* CheckFor(const std::string& name)
{
    for (const CrossDeviceCheck& check : Checks())
        if (name == check.scene)
            return &check;
    return nullptr;
}

int Channel(uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFFu);
}

bool ReadGolden(const std::string& path, Image32& picture)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (GfxFailed(ImageCodec::Decode(bytes.data(), bytes.size(), picture)))
        return false;
    picture.MakeOpaque();
    return true;
}

// How far the pixel lies outside the range of the golden's neighbourhood
// (0 inside it), the largest of its channels.
int NeighbourhoodDistance(const Image32& golden, uint32_t x, uint32_t y, uint32_t pixel)
{
    int distance = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int low = 255;
        int high = 0;
        for (uint32_t ny = y > 0 ? y - 1 : 0; ny <= std::min(y + 1, golden.Height() - 1); ++ny) {
            for (uint32_t nx = x > 0 ? x - 1 : 0; nx <= std::min(x + 1, golden.Width() - 1); ++nx) {
                const int c = Channel(golden.At(nx, ny), shift);
                low = std::min(low, c);
                high = std::max(high, c);
            }
        }
        const int c = Channel(pixel, shift);
        distance = std::max(distance, std::max(low - c, c - high));
    }
    return distance;
}

const CheckedRegion* RegionAt(const CrossDeviceCheck& check, uint32_t x, uint32_t y)
{
    for (const CheckedRegion& region : check.regions)
        if (x >= region.left && x < region.right && y >= region.top && y < region.bottom)
            return &region;
    return nullptr;
}

// Compares the hardware picture with the software device's golden as the
// check says. On a mismatch the picture and a difference picture are written
// to the golden output folder as "hardware-<scene>.actual.png" and
// "hardware-<scene>.diff.png" (matching pixels dimmed grey, differing ones
// red by the size of their difference, regions left out blue).
std::string CompareAcrossDevices(const DeviceScene& scene, const CrossDeviceCheck& check, const Image32& actual)
{
    const std::string goldenPath = GoldenFolder() + "/" + GoldenFileName("software", scene);
    const std::string stem = GoldenOutputFolder() + "/hardware-" + scene.name;
    Image32 golden;
    if (!ReadGolden(goldenPath, golden)) {
        WritePng(stem + ".actual.png", actual);
        return "no readable golden " + goldenPath;
    }
    if (golden.Width() != actual.Width() || golden.Height() != actual.Height()) {
        WritePng(stem + ".actual.png", actual);
        return "the picture is " + std::to_string(actual.Width()) + "x" + std::to_string(actual.Height()) +
               ", the golden " + std::to_string(golden.Width()) + "x" + std::to_string(golden.Height());
    }
    Image32 diff(actual.Width(), actual.Height());
    size_t compared = 0;
    size_t differing = 0;
    int largest = 0;
    std::vector<size_t> drawn(check.regions.size(), 0);
    for (uint32_t y = 0; y < actual.Height(); ++y) {
        for (uint32_t x = 0; x < actual.Width(); ++x) {
            const uint32_t a = actual.At(x, y);
            const uint32_t grey = (Image32::RedOf(a) + Image32::GreenOf(a) + Image32::BlueOf(a)) / 12;
            if (const CheckedRegion* region = RegionAt(check, x, y)) {
                if (region->hardwareDraws && NeighbourhoodDistance(golden, x, y, a) > kChannel)
                    ++drawn[static_cast<size_t>(region - check.regions.data())];
                diff.At(x, y) = Image32::Argb(255, grey, grey, 128 + grey);
                continue;
            }
            ++compared;
            const int d = NeighbourhoodDistance(golden, x, y, a);
            largest = std::max(largest, d);
            if (d > kChannel) {
                ++differing;
                diff.At(x, y) = Image32::Argb(255, static_cast<uint32_t>(std::min(255, 128 + d)), 0, 0);
            } else {
                diff.At(x, y) = Image32::Argb(255, grey, grey, grey);
            }
        }
    }
    std::string failures;
    if (differing > compared * check.outlierPermille / 1000)
        failures += std::to_string(differing) + " of " + std::to_string(compared) + " pixels differ by more than " +
                    std::to_string(kChannel) + " (largest " + std::to_string(largest) + "); ";
    for (size_t i = 0; i < check.regions.size(); ++i) {
        const CheckedRegion& region = check.regions[i];
        const size_t area = static_cast<size_t>(region.right - region.left) * (region.bottom - region.top);
        if (region.hardwareDraws && drawn[i] * 100 < area * kDrawnPercent)
            failures += std::string("nothing drawn where ") + region.why + "; ";
    }
    if (!failures.empty()) {
        WritePng(stem + ".actual.png", actual);
        WritePng(stem + ".diff.png", diff);
        failures += "pictures: " + stem + ".actual.png, " + stem + ".diff.png";
    }
    return failures;
}

// The scenes drawn by the hardware device: a GUI application and an OpenGL 3.3 core context, or the test is skipped.
class HwDeviceSceneTest : public DeviceWindowFixture
{
protected:
    void SetUp() override
    {
        DeviceWindowFixture::SetUp();
        RequireDevice(Kind::Hardware);
    }

    // Renders the scene on a fresh hardware device (OpenGL backend in checking mode) over a hidden window of the
    // scene's size, with the repository's data folder (its effects), fresh resource registries and the text layer's
    // overlay font.
    HwSceneResult RenderScene(const DeviceScene& scene)
    {
        HwSceneResult result;
        host.windowRect = GfxRect{0, 0, static_cast<int32_t>(scene.width), static_cast<int32_t>(scene.height)};
        PrepareWindow(host, static_cast<int>(scene.width), static_cast<int>(scene.height));
        services.InstallScreenFonts(fonts);
        device = NewDevice();
        KeepDevice(device);
        if (device->Init(ViewWindow(), nullptr) && device->Viewport.Width == scene.width &&
            device->Viewport.Height == scene.height) {
            result.deviceMade = true;
            SceneRun run(*device, scene.width, scene.height);
            host.Attach(run);
            result.picture = scene.render(run);
        }
        if (device->D3DDevice)
            result.glErrors = static_cast<GlDevice*>(device->D3DDevice)->TakeGlErrors();
        return result;
    }

    SceneHost host;
    GlyphScreenFontFactory fonts;
    std::unique_ptr<Device> device;
};

class HwScenesTest : public HwDeviceSceneTest, public testing::WithParamInterface<DeviceScene>
{
};

TEST_P(HwScenesTest, MatchesTheSoftwareGoldenWithinTolerance)
{
    const DeviceScene& scene = GetParam();
    const CrossDeviceCheck* check = CheckFor(scene.name);
    ASSERT_NE(check, nullptr) << scene.name << " has no cross-device check";
    const HwSceneResult result = RenderScene(scene);
    ASSERT_TRUE(result.deviceMade) << "the hardware device could not be made";
    for (const std::string& error : result.glErrors)
        ADD_FAILURE() << scene.name << ": " << error;
    ASSERT_FALSE(result.picture.IsEmpty()) << scene.name << " drew no picture";
    const std::string failures = CompareAcrossDevices(scene, *check, result.picture);
    EXPECT_EQ(failures, "") << scene.name;
}

class HwCoronaWalkTest : public HwDeviceSceneTest
{
};

// The eye steps from the open to behind a wall. The hardware device adds the
// glow without a depth test, so the wall itself would not hide it: the line
// of sight is tested again and the glow fades out over 0.125 s, frame by
// frame, until nothing of it is left over the wall.
TEST_F(HwCoronaWalkTest, ACoronaBehindAWallFadesOut)
{
    using namespace CoronaWalkChecks;
    const DeviceScene& scene = CoronaWalkScene();
    const HwSceneResult result = RenderScene(scene);
    ASSERT_TRUE(result.deviceMade) << "the hardware device could not be made";
    for (const std::string& error : result.glErrors)
        ADD_FAILURE() << error;
    const Image32& strip = result.picture;
    ASSERT_EQ(strip.Width(), scene.width);
    ASSERT_EQ(strip.Height(), scene.height * kCoronaWalkFrameCount);
    const std::vector<float>& alphas = CoronaWalkAlphas();
    ASSERT_EQ(alphas.size(), static_cast<size_t>(kCoronaWalkFrameCount));
    EXPECT_FLOAT_EQ(alphas[CoronaWalkClear], 1.0f);
    EXPECT_FLOAT_EQ(alphas[CoronaWalkHidden4], 0.0f);

    const Image32 clearWithout = FrameOf(strip, CoronaWalkClearWithout);
    const Image32 hiddenWithout = FrameOf(strip, CoronaWalkHiddenWithout);
    const uint64_t open = GlowOver(FrameOf(strip, CoronaWalkClear), clearWithout);
    uint64_t glow[4];
    for (int i = 0; i < 4; ++i)
        glow[i] = GlowOver(FrameOf(strip, CoronaWalkHidden1 + i), hiddenWithout);
    // In the open the glow shows; behind the wall, drawn over it, it grows
    // fainter frame by frame and is gone on the fourth.
    EXPECT_GT(open, 2000u);
    EXPECT_GT(glow[0], 1000u);
    EXPECT_GT(glow[0], glow[1]);
    EXPECT_GT(glow[1], glow[2]);
    EXPECT_GT(glow[2], 0u);
    EXPECT_LE(LargestDifference(FrameOf(strip, CoronaWalkHidden4), hiddenWithout), 1);
    // The glow of the first frame behind the wall lies over the wall's bricks
    // in the middle of the picture.
    const uint32_t centreX = scene.width / 2;
    const uint32_t centreY = scene.height / 2;
    const uint32_t wall = hiddenWithout.At(centreX, centreY);
    EXPECT_GT(Image32::RedOf(wall), Image32::BlueOf(wall) + 30);
    EXPECT_GT(Image32::GreenOf(FrameOf(strip, CoronaWalkHidden1).At(centreX, centreY)), Image32::GreenOf(wall) + 20);
}

class HwBillboardBatchTest : public HwDeviceSceneTest
{
};

// Translucent billboards gathered into one triangle list per run of a texture give the picture they give drawn as
// fans one by one: the same triangles, blended in the same order, hidden by the same wall.
TEST_F(HwBillboardBatchTest, ABatchDrawsThePictureOfItsBillboardsDrawnOneByOne)
{
    using namespace BillboardBatchChecks;
    const DeviceScene& scene = BillboardBatchScene();
    const HwSceneResult result = RenderScene(scene);
    ASSERT_TRUE(result.deviceMade) << "the hardware device could not be made";
    for (const std::string& error : result.glErrors)
        ADD_FAILURE() << error;
    const Image32& strip = result.picture;
    ASSERT_EQ(strip.Width(), scene.width);
    ASSERT_EQ(strip.Height(), scene.height * kFrameCount);
    const Image32 oneByOne = FrameOf(strip, OneByOne);
    EXPECT_EQ(Differing(FrameOf(strip, Batched), oneByOne), 0u);
    EXPECT_GT(Differing(oneByOne, FrameOf(strip, Without)), oneByOne.PixelCount() / 5);
}

INSTANTIATE_TEST_SUITE_P(AllScenes, HwScenesTest, testing::ValuesIn(DeviceScenes()),
                         [](const testing::TestParamInfo<DeviceScene>& param) {
                             std::string name;
                             for (const char c : std::string(param.param.name))
                                 name += c == '-' ? '_' : c;
                             return name;
                         });

} // namespace
