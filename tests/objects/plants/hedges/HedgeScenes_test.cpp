// A hedge drawn by both devices: a hedge along a curved line over a slope, with its leaves and its blend strips,
// against a golden picture (the software device's own; the hardware's block means near it).

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Settings.h"
#include "app/document/objects/SceneHost.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/RayQuery.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/Device.h"
#include "engine/render/DrawContext.h"
#include "objects/plants/hedges/Hedge.h"
#include "objects/terrain/Terrain.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/engine/DeviceWindowFixture.h"
#include "testkit/DeviceScenes.h"
#include "testkit/GoldenImages.h"
#include "testkit/SceneRunHost.h"

namespace {

// Both sides divide by 4, so BlockMeans covers the picture without a remainder: 160 x 120 pixels
// become 40 x 30 = 1200 blocks.
constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 120;
// How far the hardware's block means may lie from the software golden's, and the share of blocks allowed beyond
// (the devices filter the leaves' edges and far texels by their own rules).
constexpr int kBlockChannel = 16;
// With 1200 blocks this allows 1200 * 60 / 1000 = 72 of them to lie beyond kBlockChannel.
constexpr size_t kBlockOutlierPermille = 60;

// Reports a fixed rectangle at the origin whatever window is passed, so the size the renderer asks
// for agrees with the size the picture is taken in.
class HedgeRenderHost : public SceneRunHost
{
public:
    bool GetWindowScreenRect(GfxWindow, GfxRect& rect) const override
    {
        rect = GfxRect{0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
        return true;
    }
};

// The scene as a hedge on the lot sees it: the terrain and nothing else.
class LotHost : public SceneHost
{
public:
    Object* GetTerrain() const override { return terrain; }
    Terrain* terrain = nullptr;
};

// The ground under a point: a vertical pick of the terrain.
class TerrainGround : public GroundHeightHost
{
public:
    float GroundHeight(const Vec3& point, int mode) override
    {
        // A mode outside 1 to 3, or a host without its terrain yet, answers with the point's own
        // height, so the caller's point stays where it was.
        if (mode < 1 || mode > 3 || !terrain)
            return point.y;
        // The pick runs straight down from 1200 to -1200 and takes only x and z from the point.
        // Ground outside that span is not hit.
        RayQuery query(Vec3(point.x, 1200.0f, point.z), Vec3(point.x, -1200.0f, point.z), RayQuery::kTerrain, {}, {},
                       nullptr, RayQuery::kPurposeGround);
        terrain->HitTest(query);
        // A miss, such as a point beside the lot, reads as height 0 and not as the point's own
        // height.
        return query.HasHit() ? query.hitPoint.y : 0.0f;
    }
    Terrain* terrain = nullptr;
};

class HedgeScenesTest : public DeviceWindowFixture, public testing::WithParamInterface<DeviceWindowFixture::Kind>
{
protected:
    void SetUp() override
    {
        DeviceWindowFixture::SetUp();
        RequireDevice(GetParam());
        // A skip or a fatal failure inside a called function only leaves that function, so SetUp
        // has to look for it itself before it goes on to use a device.
        if (IsSkipped() || HasFatalFailure())
            return;
        PrepareWindow(renderHost, static_cast<int>(kWidth), static_cast<int>(kHeight));
        settings = std::make_unique<Settings>(store);
        device = NewDevice();
        KeepDevice(device);
        ASSERT_TRUE(device->Init(ViewWindow(), nullptr));
        device->BackPictureEnabled = true;
        run = std::make_unique<SceneRun>(*device, kWidth, kHeight);
        renderHost.Attach(*run);
        // The hosts go in before the terrain exists. Until their pointers are set below, lotHost
        // answers null and ground hands back the point's own height.
        install.Install(&lotHost);
        groundInstall.Install(&ground);
        Hedge::InitClass();
        terrain = static_cast<Terrain*>(ObjectTable::Get().CreateObject(ClassIds::Terrain));
        ASSERT_NE(terrain, nullptr);
        lotHost.terrain = terrain;
        ground.terrain = terrain;
    }
    // GoogleTest also calls this after a skipped or failed SetUp, hence the null checks. The hedge
    // goes before the terrain it stands on, both while the hosts are still installed. The hosts'
    // bare pointers are cleared before the hosts are taken out, and the run, which was built on
    // the device, is released ahead of the base class's cleanup.
    void TearDown() override
    {
        if (hedge)
            ObjectTable::Get().DeleteObject(hedge);
        if (terrain)
            ObjectTable::Get().DeleteObject(terrain);
        hedge = nullptr;
        terrain = nullptr;
        lotHost.terrain = nullptr;
        ground.terrain = nullptr;
        groundInstall.Restore();
        install.Restore();
        run.reset();
        settings.reset();
        DeviceWindowFixture::TearDown();
    }
    // The lot rising along x, a unit in ten.
    void Slope()
    {
        int16_t* samples = terrain->GetHeights();
        const int w = terrain->GetWidth(), h = terrain->GetHeight();
        // A sample counts sixteenths of a unit. With cells 10 units wide, column 3 gets 16 * 0.1 *
        // 10 * 3 = 48, which is 3 units of height at x = 30. An int16_t ends at 32767, about 2047
        // units, so this slope fits lots up to some 20,000 units long.
        for (int z = 0; z < h; ++z)
            for (int x = 0; x < w; ++x)
                samples[z * w + x] = static_cast<int16_t>(std::lround(16.0f * 0.1f * terrain->GetCellSize() * x));
        // The samples were written directly into the terrain's array, so what it derives from
        // them, the tiles' detail levels and the vertices' shade, has to be computed again, and
        // only after the last sample is in place.
        for (int tz = 0; tz < terrain->GetTilesZ(); ++tz)
            for (int tx = 0; tx < terrain->GetTilesX(); ++tx)
                terrain->ComputeTileLod(tx, tz);
        terrain->ComputeVertexShade();
    }
    std::string DeviceName() const { return GetParam() == Kind::Software ? "software" : "hardware"; }

    HedgeRenderHost renderHost;
    // Declared before the settings that are built on it, so it outlives them; the device stands
    // before the run for the same reason.
    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Device> device;
    std::unique_ptr<SceneRun> run;
    LotHost lotHost;
    ScopedInstall<SceneHost> install;
    TerrainGround ground;
    ScopedInstall<GroundHeightHost> groundInstall;
    // Plain pointers to objects made by the object table. TearDown gives them back through the
    // table, so a test must not delete them itself.
    Terrain* terrain = nullptr;
    Hedge* hedge = nullptr;
};

// The picture averaged over blocks of 4 x 4 pixels: the hardware filters textures where the software device
// point-samples, so single pixels differ, the blocks' means hardly.
Image32 BlockMeans(const Image32& picture)
{
    Image32 means(picture.Width() / 4, picture.Height() / 4);
    for (uint32_t by = 0; by < means.Height(); ++by)
        for (uint32_t bx = 0; bx < means.Width(); ++bx) {
            uint32_t sum[3] = {};
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x) {
                    const uint32_t p = picture.At(bx * 4 + x, by * 4 + y);
                    sum[0] += Image32::RedOf(p);
                    sum[1] += Image32::GreenOf(p);
                    sum[2] += Image32::BlueOf(p);
                }
            // Adding 8, half the divisor, rounds to the nearest value: a sum of 104 (mean 6.5)
            // gives 112 / 16 = 7, a sum of 100 (mean 6.25) gives 6. Alpha is set to 255 and not
            // averaged.
            means.At(bx, by) = Image32::Argb(255, (sum[0] + 8) / 16, (sum[1] + 8) / 16, (sum[2] + 8) / 16);
        }
    return means;
}

// The share of the picture's pixels in the hedge's foliage green: green well above red and blue.
double FoliageShare(const Image32& picture)
{
    size_t green = 0;
    for (uint32_t y = 0; y < picture.Height(); ++y)
        for (uint32_t x = 0; x < picture.Width(); ++x) {
            const uint32_t p = picture.At(x, y);
            const int r = static_cast<int>(Image32::RedOf(p)), g = static_cast<int>(Image32::GreenOf(p)),
                      b = static_cast<int>(Image32::BlueOf(p));
            // A pixel of (60, 90, 50) counts, since 90 exceeds both 72 and 62. (80, 90, 50) does
            // not, as 90 is below 92, and neither does any green of 150 or more.
            green += g > r + 12 && g > b + 12 && g < 150 ? 1 : 0;
        }
    // An empty picture would divide zero by zero, so the test asserts that the picture has pixels
    // before it asks for the share.
    return static_cast<double>(green) / static_cast<double>(picture.PixelCount());
}

TEST_P(HedgeScenesTest, AHedgeAlongACurvedLineOverASlopeMatchesItsGoldenPicture)
{
    // The slope is in place before the hedge is built on it: the ground is 90 high at the hedge's
    // first point (x = 900) and 145 at its last (x = 1450).
    Slope();
    hedge = static_cast<Hedge*>(ObjectTable::Get().CreateObject(ClassIds::Hedge));
    ASSERT_NE(hedge, nullptr);
    const Vec3List points{{900, 0, 1000}, {1100, 0, 1150}, {1300, 0, 1100}, {1450, 0, 1250}};
    // Each list holds one value for each of the four points and must grow along with them.
    hedge->Init(points, std::vector<float>(4, 0.0f), std::vector<float>(4, 36.0f), std::vector<float>(4, 48.0f), 60.0f,
                50.0f);
    // A hedge without a leaf picture is built without leaves. Stopping here names that cause,
    // where otherwise only the pictures would differ.
    ASSERT_NE(hedge->GetLeafTexture(), nullptr) << "the leaves' picture";
    ASSERT_FALSE(hedge->GetGeometry().leaves.empty());
    ViewMatrix view;
    // The ground under the eye is 105 high, so the eye stands 85 above it. It aims at a spot 5
    // above the ground at x = 1150.
    view.LookAt(Vec3(1050, 190, 880), Vec3(1150, 120, 1110), Vec3(0, 1, 0));
    Matrix projection;
    Matrix::SetPerspective(projection, 0.8f, static_cast<float>(kWidth) / static_cast<float>(kHeight), 6.0f, 40000.0f);
    const Image32 picture = run->Frame(view, projection, [&](DrawContext& context) {
        terrain->Draw(context);
        hedge->Draw(context);
    });
    ASSERT_FALSE(picture.IsEmpty());
    // At least 0.08 * 19200 = 1536 pixels must be green. This does not depend on the golden
    // picture, so a frame without its hedge fails even if the golden lacks it too.
    EXPECT_GT(FoliageShare(picture), 0.08) << "the hedge's green";
    const std::string golden = "software-hedge-slope.png";
    if (GetParam() == Kind::Software) {
        GoldenTolerance tolerance;
        tolerance.channel = 3;
        // 19200 / 500 lets 38 pixels lie outside the channel tolerance.
        tolerance.outliers = picture.PixelCount() / 500;
        const GoldenResult result = CompareWithGolden(golden, picture, tolerance);
        EXPECT_TRUE(result.matched) << result.message;
        return;
    }
    Image32 expected;
    {
        std::ifstream in(GoldenFolder() + "/" + golden, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened reads as no bytes at all, so this also catches a missing
        // golden picture.
        ASSERT_FALSE(bytes.empty()) << "no golden " << golden;
        ASSERT_TRUE(GfxSucceeded(ImageCodec::Decode(bytes.data(), bytes.size(), expected)));
        expected.MakeOpaque();
    }
    const Image32 mine = BlockMeans(picture), theirs = BlockMeans(expected);
    int largest = 0;
    size_t beyond = 0;
    for (uint32_t y = 0; y < mine.Height(); ++y)
        for (uint32_t x = 0; x < mine.Width(); ++x) {
            const uint32_t a = mine.At(x, y), b = theirs.At(x, y);
            // The difference of two blocks is that of their worst channel: (100, 90, 60) against
            // (104, 110, 58) gives 20 and counts as beyond 16. The channels become int first
            // because an unsigned subtraction would wrap below zero.
            const int d =
                std::max({std::abs(static_cast<int>(Image32::RedOf(a)) - static_cast<int>(Image32::RedOf(b))),
                          std::abs(static_cast<int>(Image32::GreenOf(a)) - static_cast<int>(Image32::GreenOf(b))),
                          std::abs(static_cast<int>(Image32::BlueOf(a)) - static_cast<int>(Image32::BlueOf(b)))});
            largest = std::max(largest, d);
            beyond += d > kBlockChannel ? 1 : 0;
        }
    EXPECT_LE(beyond, mine.PixelCount() * kBlockOutlierPermille / 1000) << "largest difference " << largest;
    // Reached on the hardware device only, and also true when the green share failed above, so the
    // picture is kept for either failure.
    if (HasFailure())
        WritePng(GoldenOutputFolder() + "/hardware-hedge-slope.actual.png", picture);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, HedgeScenesTest,
                         testing::Values(DeviceWindowFixture::Kind::Software, DeviceWindowFixture::Kind::Hardware),
                         [](const testing::TestParamInfo<DeviceWindowFixture::Kind>& info) {
                             return info.param == DeviceWindowFixture::Kind::Software ? std::string("software")
                                                                                      : std::string("hardware");
                         });

} // namespace
