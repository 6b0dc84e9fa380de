// The terrain drawn by both devices: the ground picture's own scale, the default lot at morning and evening
// against golden pictures, and no background showing through the seams between tiles of different levels.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Settings.h"
#include "app/document/objects/SceneHost.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "engine/device/Device.h"
#include "engine/render/DrawContext.h"
#include "core/math/ViewMatrix.h"
#include "objects/terrain/Terrain.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/engine/DeviceWindowFixture.h"
#include "testkit/DeviceScenes.h"
#include "testkit/GoldenImages.h"
#include "testkit/SceneRunHost.h"

namespace {

constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 120;
// How far the hardware's block means may lie from the software golden's, and the blocks allowed beyond: those the
// frame line crosses (the devices draw lines by their own rules, and far off the hardware's line dips under the
// ground here and there), and far ground, where the hardware averages mip levels.
constexpr int kBlockChannel = 12;
constexpr size_t kBlockOutlierPermille = 40;

class ScenesRenderHost : public SceneRunHost
{
public:
    bool GetWindowScreenRect(GfxWindow, GfxRect& rect) const override
    {
        rect = GfxRect{0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
        return true;
    }
};

// The scene as the terrain sees it: itself and nothing else.
class LotHost : public SceneHost
{
public:
    Object* GetTerrain() const override { return terrain; }
    Terrain* terrain = nullptr;
};

class TerrainScenesTest : public DeviceWindowFixture, public testing::WithParamInterface<DeviceWindowFixture::Kind>
{
protected:
    void SetUp() override
    {
        DeviceWindowFixture::SetUp();
        RequireDevice(GetParam());
        if (IsSkipped() || HasFatalFailure())
            return;
        PrepareWindow(renderHost, static_cast<int>(kWidth), static_cast<int>(kHeight));
        settings = std::make_unique<Settings>(store);
        device = NewDevice();
        KeepDevice(device);
        ASSERT_TRUE(device->Init(ViewWindow(), nullptr));
        ASSERT_EQ(device->Viewport.Width, kWidth);
        ASSERT_EQ(device->Viewport.Height, kHeight);
        // Both devices start each frame from black.
        device->BackPictureEnabled = true;
        run = std::make_unique<SceneRun>(*device, kWidth, kHeight);
        renderHost.Attach(*run);
        install.Install(&lotHost);
        terrain = static_cast<Terrain*>(ObjectTable::Get().CreateObject(ClassIds::Terrain));
        ASSERT_NE(terrain, nullptr);
        lotHost.terrain = terrain;
    }
    void TearDown() override
    {
        if (terrain)
            ObjectTable::Get().DeleteObject(terrain);
        terrain = nullptr;
        lotHost.terrain = nullptr;
        install.Restore();
        run.reset();
        settings.reset();
        DeviceWindowFixture::TearDown();
    }

    // The light of the time of day on every sample.
    void Shade(int32_t timeOfDay)
    {
        settings->SetTimeOfDay(timeOfDay);
        terrain->ComputeVertexShade();
    }
    // Heights (world units) of every sample from the function, then the tiles' levels and the shading.
    template <class F>
    void Relief(F height)
    {
        int16_t* samples = terrain->GetHeights();
        const int w = terrain->GetWidth(), h = terrain->GetHeight();
        for (int z = 0; z < h; ++z)
            for (int x = 0; x < w; ++x)
                samples[z * w + x] = static_cast<int16_t>(std::lround(16.0f * height(x, z)));
        for (int tz = 0; tz < terrain->GetTilesZ(); ++tz)
            for (int tx = 0; tx < terrain->GetTilesX(); ++tx)
                terrain->ComputeTileLod(tx, tz);
        terrain->ComputeVertexShade();
    }
    Image32 Frame(const Vec3& eye, const Vec3& at, const Vec3& up, float fov)
    {
        ViewMatrix view;
        view.LookAt(eye, at, up);
        Matrix projection;
        Matrix::SetPerspective(projection, fov, static_cast<float>(kWidth) / static_cast<float>(kHeight), 6.0f,
                               40000.0f);
        return run->Frame(view, projection, [&](DrawContext& context) { terrain->Draw(context); });
    }
    std::string DeviceName() const { return GetParam() == Kind::Software ? "software" : "hardware"; }

    ScenesRenderHost renderHost;
    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Device> device;
    std::unique_ptr<SceneRun> run;
    LotHost lotHost;
    ScopedInstall<SceneHost> install;
    Terrain* terrain = nullptr;
};

// Where the red channel falls back along the picture's middle row (by more than a quarter of its range): where the
// ground picture starts over.
std::vector<uint32_t> RedWrapsAlongMiddleRow(const Image32& picture)
{
    std::vector<uint32_t> wraps;
    bool falling = false;
    const uint32_t y = picture.Height() / 2;
    for (uint32_t x = 1; x < picture.Width(); ++x) {
        const int drop =
            static_cast<int>(Image32::RedOf(picture.At(x - 1, y))) - static_cast<int>(Image32::RedOf(picture.At(x, y)));
        const bool now = drop > 60;
        if (now && !falling)
            wraps.push_back(x);
        falling = now;
    }
    return wraps;
}

// The ground picture spans 1200 units: top-down over 2400 units of the lot it starts over about twice, not every
// 72 units as its detail picture does.
TEST_P(TerrainScenesTest, TheGroundPictureRepeatsEvery1200Units)
{
    // Red rises across the picture, green down it, at every mip level.
    Texture* ramp =
        run->MakeTexture("scene_ground_ramp", 256, 256, 0, D3DFMT_A8R8G8B8, [](uint32_t level, uint32_t x, uint32_t y) {
            const uint32_t r = std::min(255u, (x << level) + (1u << level) / 2);
            const uint32_t g = std::min(255u, (y << level) + (1u << level) / 2);
            return 0xFF000000u | (r << 16) | (g << 8) | 0x40u;
        });
    ASSERT_NE(ramp, nullptr);
    terrain->UpdateDetailTextures(ramp);
    Shade(1);
    // The view's width is 2 x 1700 x tan(0.6) x 4 / 3, about 3100 units.
    const Image32 picture = Frame(Vec3(1344, 1700, 1344), Vec3(1344, 0, 1344), Vec3(0, 0, 1), 1.2f);
    ASSERT_FALSE(picture.IsEmpty());
    // 1200 units are about 62 pixels (72 units would be under 4).
    const std::vector<uint32_t> wraps = RedWrapsAlongMiddleRow(picture);
    EXPECT_GE(wraps.size(), 1u);
    EXPECT_LE(wraps.size(), 3u);
    for (size_t i = 1; i < wraps.size(); ++i)
        EXPECT_NEAR(static_cast<double>(wraps[i] - wraps[i - 1]), 62.0, 4.0) << DeviceName();
    if (HasFailure())
        WritePng(GoldenOutputFolder() + "/" + DeviceName() + "-terrain-ground-ramp.png", picture);
}

// Neighbouring tiles at levels 2 and 1, 2 and 0, 1 and 0 on all four sides, seen obliquely from several sides over
// a white ground on black: no black pixel shows through a seam. Through a crack the eye would look under the ground,
// where nothing is drawn. (On the software device the seams' thin triangles far off once fell to its sliver cull and
// left such pixels.)
TEST_P(TerrainScenesTest, NoBackgroundShowsThroughTheSeamsBetweenLevels)
{
    Texture* white = run->MakeTexture("scene_ground_white", 4, 4, 1, D3DFMT_A8R8G8B8,
                                      [](uint32_t, uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    ASSERT_NE(white, nullptr);
    terrain->UpdateDetailTextures(white);
    settings->SetTimeOfDay(1);
    // Ripples whose height differs from tile to tile: none, medium (level 1) and rough (level 2). A sample on a
    // side two tiles share takes the smaller, so that a flat tile stays flat; along a side between a medium and a
    // rough tile the samples ripple, and the coarser tile's side cannot follow them without its seam.
    const float amplitude[3] = {0.0f, 7.0f, 14.0f};
    std::mt19937 random(39);
    std::vector<int> kinds(static_cast<size_t>(terrain->GetTilesX() * terrain->GetTilesZ()));
    for (int& kind : kinds)
        kind = static_cast<int>(random() % 3);
    auto roughness = [&](int tx, int tz) {
        tx = std::clamp(tx, 0, terrain->GetTilesX() - 1);
        tz = std::clamp(tz, 0, terrain->GetTilesZ() - 1);
        return amplitude[kinds[static_cast<size_t>(tz * terrain->GetTilesX() + tx)]];
    };
    auto tilesOf = [](int v) {
        return v % 32 == 0 && v > 0 ? std::pair(v / 32 - 1, v / 32) : std::pair(v / 32, v / 32);
    };
    Relief([&](int x, int z) {
        const auto [x0, x1] = tilesOf(x);
        const auto [z0, z1] = tilesOf(z);
        const float a = std::min({roughness(x0, z0), roughness(x1, z0), roughness(x0, z1), roughness(x1, z1)});
        return a * std::sin(static_cast<float>(x) * 0.9f) * std::cos(static_cast<float>(z) * 0.7f) + 20.0f;
    });
    // Every pair of levels meets on every side somewhere.
    std::set<std::pair<int, int>> pairs;
    const std::vector<Terrain::Tile>& tiles = terrain->Tiles();
    const int tilesX = terrain->GetTilesX(), tilesZ = terrain->GetTilesZ();
    for (int tz = 1; tz + 1 < tilesZ; ++tz)
        for (int tx = 1; tx + 1 < tilesX; ++tx) {
            const int lod = tiles[static_cast<size_t>(tz * tilesX + tx)].flatLod;
            const int neighbours[4] = {terrain->TileIndex(tx, tz + 1), terrain->TileIndex(tx, tz - 1),
                                       terrain->TileIndex(tx - 1, tz), terrain->TileIndex(tx + 1, tz)};
            for (int side = 0; side < 4; ++side) {
                const int other = tiles[static_cast<size_t>(neighbours[side])].flatLod;
                if (other < lod)
                    pairs.insert({side, lod * 10 + other});
            }
        }
    for (int side = 0; side < 4; ++side)
        for (int pair : {21, 20, 10})
            EXPECT_TRUE(pairs.count({side, pair})) << "side " << side << ", levels " << pair;
    // Four views from the lot's middle, each looking down across it towards one side.
    const Vec3 centre(1344, 20, 1344);
    const Vec3 directions[4] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
    for (const Vec3& d : directions) {
        const Vec3 eye = centre - d * 150.0f + Vec3(0, 280, 0);
        const Image32 picture = Frame(eye, centre + d * 100.0f, Vec3(0, 1, 0), 0.9f);
        ASSERT_FALSE(picture.IsEmpty());
        size_t dark = 0;
        for (uint32_t y = 0; y < picture.Height(); ++y)
            for (uint32_t x = 0; x < picture.Width(); ++x) {
                const uint32_t p = picture.At(x, y);
                if (Image32::RedOf(p) < 40 && Image32::GreenOf(p) < 40 && Image32::BlueOf(p) < 40)
                    ++dark;
            }
        EXPECT_EQ(dark, 0u) << DeviceName() << ", looking along (" << d.x << ", " << d.z << ")";
        if (dark)
            WritePng(GoldenOutputFolder() + "/" + DeviceName() + "-terrain-seams.png", picture);
    }
}

// Both devices' pictures of the default lot averaged over blocks of 4 x 4 pixels: the hardware filters the ground
// texture between texels and mip levels where the software device point-samples, so single pixels differ, the
// blocks' means hardly.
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
            means.At(bx, by) = Image32::Argb(255, (sum[0] + 8) / 16, (sum[1] + 8) / 16, (sum[2] + 8) / 16);
        }
    return means;
}

// The default lot with the default ground picture, a few mounds on it, seen from above one corner across the lot at
// a time of day: the software device's picture is its golden picture; the hardware device's matches the golden's
// block means (BlockMeans) within a few steps.
struct TimeOfDayCase
{
    int32_t timeOfDay;
    const char* golden;
};

TEST_P(TerrainScenesTest, TheDefaultLotAtMorningAndEveningMatchesItsGoldenPictures)
{
    const TimeOfDayCase cases[] = {{1, "terrain-morning"}, {5, "terrain-evening"}};
    for (const TimeOfDayCase& c : cases) {
        SCOPED_TRACE(c.golden);
        settings->SetTimeOfDay(c.timeOfDay);
        Relief([](int x, int z) {
            float h = 0.0f;
            const float mounds[3][4] = {{160, 200, 40, 60}, {300, 150, 55, 35}, {220, 320, 30, 90}};
            for (const auto& m : mounds) {
                const float dx = (static_cast<float>(x) - m[0]) / m[2], dz = (static_cast<float>(z) - m[1]) / m[2];
                h += m[3] * std::exp(-(dx * dx + dz * dz));
            }
            return h;
        });
        ASSERT_NE(terrain->GetGroundTexture(), nullptr);
        const Image32 picture = Frame(Vec3(-300, 1100, -300), Vec3(1300, 0, 1300), Vec3(0, 1, 0), 0.8f);
        ASSERT_FALSE(picture.IsEmpty());
        const std::string golden = std::string("software-") + c.golden + ".png";
        if (GetParam() == Kind::Software) {
            GoldenTolerance tolerance;
            tolerance.channel = 3;
            tolerance.outliers = picture.PixelCount() / 500;
            const GoldenResult result = CompareWithGolden(golden, picture, tolerance);
            EXPECT_TRUE(result.matched) << result.message;
            continue;
        }
        Image32 expected;
        {
            std::ifstream in(GoldenFolder() + "/" + golden, std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
                const int d =
                    std::max({std::abs(static_cast<int>(Image32::RedOf(a)) - static_cast<int>(Image32::RedOf(b))),
                              std::abs(static_cast<int>(Image32::GreenOf(a)) - static_cast<int>(Image32::GreenOf(b))),
                              std::abs(static_cast<int>(Image32::BlueOf(a)) - static_cast<int>(Image32::BlueOf(b)))});
                largest = std::max(largest, d);
                beyond += d > kBlockChannel ? 1 : 0;
            }
        EXPECT_LE(beyond, mine.PixelCount() * kBlockOutlierPermille / 1000) << "largest difference " << largest;
        if (HasFailure())
            WritePng(GoldenOutputFolder() + "/hardware-" + c.golden + ".actual.png", picture);
    }
}

// At evening, seen across the lot from eye height with the snap grid on, on both devices: no two neighbouring rows
// below the horizon are each mostly the grid's pale colour (far off, the grid's lines once merged into a pale band
// along the lot's far edge between the dark ground and the dark sky), while its near lines are still drawn.
TEST_P(TerrainScenesTest, AtEveningTheSnapGridLeavesNoPaleBandAlongTheFarEdge)
{
    Shade(5);
    settings->gridSnap = true;
    settings->gridSize = 48.0f;
    const Vec3 eye(1344, 60, 200);
    ViewMatrix eyeView;
    eyeView.LookAt(eye, Vec3(1344, 20, 2400), Vec3(0, 1, 0));
    Matrix projection;
    Matrix::SetPerspective(projection, 0.8f, static_cast<float>(kWidth) / static_cast<float>(kHeight), 6.0f, 40000.0f);
    const Image32 picture = run->Frame(eyeView, projection, [&](DrawContext& context) {
        terrain->Draw(context);
        terrain->DrawLightmapPass(context);
    });
    ASSERT_FALSE(picture.IsEmpty());
    const uint32_t grid = settings->GetGridColor();
    auto pale = [grid](uint32_t p) {
        return std::abs(static_cast<int>(Image32::RedOf(p)) - static_cast<int>(Image32::RedOf(grid))) <= 16 &&
               std::abs(static_cast<int>(Image32::GreenOf(p)) - static_cast<int>(Image32::GreenOf(grid))) <= 16 &&
               std::abs(static_cast<int>(Image32::BlueOf(p)) - static_cast<int>(Image32::BlueOf(grid))) <= 16;
    };
    // The rows mostly of the grid's colour, over the middle half of the picture's width.
    int streak = 0;
    int longest = 0;
    int rows = 0;
    for (uint32_t y = 0; y < picture.Height(); ++y) {
        uint32_t count = 0;
        for (uint32_t x = picture.Width() / 4; x < picture.Width() * 3 / 4; ++x)
            count += pale(picture.At(x, y)) ? 1 : 0;
        const bool mostly = count * 2 > picture.Width() / 2;
        rows += mostly ? 1 : 0;
        streak = mostly ? streak + 1 : 0;
        longest = std::max(longest, streak);
    }
    EXPECT_LE(longest, 1) << DeviceName() << ": a band of " << longest << " rows";
    EXPECT_GE(rows, 2) << DeviceName() << ": the grid's near lines are not drawn";
    if (HasFailure())
        WritePng(GoldenOutputFolder() + "/" + DeviceName() + "-terrain-evening-grid.png", picture);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, TerrainScenesTest,
                         testing::Values(DeviceWindowFixture::Kind::Software, DeviceWindowFixture::Kind::Hardware),
                         [](const testing::TestParamInfo<DeviceWindowFixture::Kind>& param) {
                             return param.param == DeviceWindowFixture::Kind::Software ? std::string("Software")
                                                                                       : std::string("Hardware");
                         });

} // namespace
