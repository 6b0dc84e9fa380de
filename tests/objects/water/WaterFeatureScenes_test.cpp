// The bundled fountain and waterfall drawn by both devices in the walkthrough: the trumpet fountain standing in a
// pond, its water moving, spraying and rippling at a fixed walkthrough time, and the two-step waterfall ledge pouring
// into a pond, then a jumping jet arcing into a pond and a sprinkler head's quarter fan, each against a golden
// picture (the software device's own; the hardware's block means near it).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QWindow>
#include <gtest/gtest.h>

#include "app/document/SceneGroundHeightHost.h"
#include "core/base/FrameClock.h"
#include "core/io/DataFileSystem.h"
#include "core/math/Random.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/Device.h"
#include "engine/device/HwDevice.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "engine/soft/SwDevice.h"
#include "objects/water/Fountain.h"
#include "objects/water/JumpingJet.h"
#include "objects/water/Pond.h"
#include "objects/water/RockBorder.h"
#include "objects/water/SprinklerHead.h"
#include "objects/water/Waterfall.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/gfx/gl/GlBackend.h"
#include "platform/gfx/memory/MemoryBackend.h"
#include "support/GuiApplication.h"
#include "testkit/DeviceScenes.h"
#include "testkit/GoldenImages.h"
#include "testkit/SceneRunHost.h"
#include "tests/objects/terrain/LandscapeFixture.h"

namespace {

constexpr uint32_t kWidth = 200;
constexpr uint32_t kHeight = 150;
// How far the hardware's block means may lie from the software golden's, and the share of blocks allowed beyond:
// the devices filter the water's moving textures, the sprays' sprites and far texels by their own rules.
constexpr int kBlockChannel = 16;
constexpr size_t kBlockOutlierPermille = 80;
// The waterfall's sheets stand upright in the picture, where the devices' environment coordinates part most: the
// software device tints them greener than the hardware's shader does (the water share below holds on both).
constexpr size_t kSheetsOutlierPermille = 150;

enum class Kind
{
    Software,
    Hardware,
};

class WaterRenderHost : public SceneRunHost
{
public:
    bool GetWindowScreenRect(GfxWindow, GfxRect& rect) const override
    {
        rect = GfxRect{0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
        return true;
    }
    // The water reflects the settings' environment map of the time of day, as in the program.
    void GetEnvironmentMap(CubeTexture*& cube, Texture*& texture) const override
    {
        cube = nullptr;
        texture = nullptr;
        if (settings)
            settings->GetEnvironmentMap(cube, texture);
    }
    const Settings* settings = nullptr;
};

// A new landscape of the repository's data drawn by a device of the test's kind into a window of its own.
class WaterFeatureScenesTest : public LandscapeFixture, public testing::WithParamInterface<Kind>
{
protected:
    static void SetUpTestSuite()
    {
        LandscapeFixture::SetUpTestSuite();
        GuiApplication::Start("objects_tests");
    }
    static void TearDownTestSuite() { GuiApplication::Stop(); }

    void BeforeNewDocument() override
    {
        BRELLOW_REQUIRE_GUI();
        if (GetParam() == Kind::Hardware) {
            std::string why;
            if (!GfxRef<GlApi>(GlApi::Create(GlApiOptions{}, &why)))
                GTEST_SKIP() << "no OpenGL 3.3 core context: " << why;
        }
        groundInstall.Install(&ground);
        services.UseRepositoryHome();
        services.OpenDataFiles(files);
        services.InstallRenderHost(renderHost);
        if (GetParam() == Kind::Software) {
            services.SetApiFactory([](GfxBackend) -> GfxApi* { return GfxCreateMemoryApi(MemoryApiOptions{}); });
            device = std::make_unique<SwDevice>();
        } else {
            services.SetApiFactory([](GfxBackend) -> GfxApi* { return GlApi::Create(GlApiOptions{}); });
            services.AllowProcessorGl();
            device = std::make_unique<HwDevice>();
        }
        services.CreateRegistries();
        view = std::make_unique<QWindow>();
        view->resize(static_cast<int>(kWidth), static_cast<int>(kHeight));
        services.KeepDevice([this] {
            device.reset();
            view.reset();
        });
        ASSERT_TRUE(device->Init(static_cast<GfxWindow>(view.get()), nullptr));
        ASSERT_EQ(device->Viewport.Width, kWidth);
        ASSERT_EQ(device->Viewport.Height, kHeight);
        device->BackPictureEnabled = true;
        run = std::make_unique<SceneRun>(*device, kWidth, kHeight);
        renderHost.Attach(*run);
    }
    void SetUp() override
    {
        LandscapeFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        renderHost.settings = settings.get();
        settings->SetTimeOfDay(1);
        Settle();
    }
    void TearDown() override
    {
        if (scene)
            scene->SetLiveviewRunning(false);
        RenderList::Get().Clear();
        app.ResetForTests();
        run.reset();
        renderHost.settings = nullptr;
        settings.reset();
        LandscapeFixture::TearDown();
        groundInstall.Restore();
        FrameClock::Reset();
    }

    Pond* AddPond(float x, float z, float width, float length)
    {
        auto* pond = static_cast<Pond*>(app.CreateObject(ClassIds::Pond));
        const Vec3List outline{Vec3(x, 0, z), Vec3(x, 0, z + length), Vec3(x + width, 0, z + length),
                               Vec3(x + width, 0, z)};
        pond->Init(outline, std::vector<float>(4, 1.0f), 24.0f, 12.0f, false, RockBorder::kDefaultTexture, false,
                   36.0f);
        scene->AddObject(pond, true);
        return pond;
    }
    template <class T>
    T* AddModel(int classId, const char* model, const Vec3& at, float angle)
    {
        auto* object = static_cast<T*>(app.CreateObject(classId));
        object->Init(model, at, angle);
        scene->AddObject(object, true);
        return object;
    }

    // The walkthrough started for the objects with the random numbers and the clock at a fixed start, then run for
    // the steps of 1/20 s: the water moves and the sprays fly the same way on every run.
    void Walk(const std::vector<Object*>& objects, int steps)
    {
        RandomSeed = 12345u;
        FrameClock::Reset();
        scene->SetLiveviewRunning(true);
        for (Object* object : objects)
            object->BeginLiveview();
        for (Object* object : objects)
            object->PrepareLiveview();
        Advance(1, steps);
    }
    // The walkthrough run on from the step after the last to the given step.
    void Advance(int first, int last)
    {
        for (int step = first; step <= last; ++step) {
            FrameClock::SetTimeStep(0.05f);
            FrameClock::SetRunningTime(0.05f * static_cast<float>(step));
            FrameClock::SetFrameNumber(static_cast<uint32_t>(step));
            FrameClock::SetFrameStartTime(static_cast<uint32_t>(50 * step));
            scene->Update();
        }
    }
    Image32 Frame(const Vec3& eye, const Vec3& at)
    {
        ViewMatrix camera;
        camera.LookAt(eye, at, Vec3(0, 1, 0));
        Matrix projection;
        Matrix::SetPerspective(projection, 0.9f, static_cast<float>(kWidth) / static_cast<float>(kHeight), 6.0f,
                               30000.0f);
        return run->Frame(camera, projection, [&](DrawContext& context) { scene->DrawScene(context); });
    }

    std::string DeviceName() const { return GetParam() == Kind::Software ? "software" : "hardware"; }

    // The software device's picture is the golden; the hardware's block means lie near the golden's.
    void ExpectGolden(const Image32& picture, const std::string& name, size_t outlierPermille = kBlockOutlierPermille)
    {
        ASSERT_FALSE(picture.IsEmpty());
        const std::string golden = "software-" + name + ".png";
        if (GetParam() == Kind::Software) {
            GoldenTolerance tolerance;
            tolerance.channel = 3;
            tolerance.outliers = picture.PixelCount() / 500;
            const GoldenResult result = CompareWithGolden(golden, picture, tolerance);
            EXPECT_TRUE(result.matched) << result.message;
            return;
        }
        Image32 expected;
        {
            std::ifstream in(GoldenFolder() + "/" + golden, std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (bytes.empty())
                WritePng(GoldenOutputFolder() + "/hardware-" + name + ".actual.png", picture);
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
        EXPECT_LE(beyond, mine.PixelCount() * outlierPermille / 1000) << "largest difference " << largest;
        if (HasFailure())
            WritePng(GoldenOutputFolder() + "/hardware-" + name + ".actual.png", picture);
    }

    // The picture averaged over blocks of 4 x 4 pixels: the hardware filters textures where the software device
    // point-samples, so single pixels differ, the blocks' means hardly.
    static Image32 BlockMeans(const Image32& picture)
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

    WaterRenderHost renderHost;
    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> groundInstall;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<QWindow> view;
    std::unique_ptr<Device> device;
    std::unique_ptr<SceneRun> run;
};

// The share of the picture's pixels inside the rectangle that are pale water or spray: every channel at least 150,
// blue at least red.
double PaleShare(const Image32& picture, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    size_t pale = 0, all = 0;
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x) {
            const uint32_t p = picture.At(x, y);
            const uint32_t r = Image32::RedOf(p), g = Image32::GreenOf(p), b = Image32::BlueOf(p);
            pale += r >= 150 && g >= 150 && b >= 150 && b >= r ? 1 : 0;
            ++all;
        }
    return all ? static_cast<double>(pale) / static_cast<double>(all) : 0.0;
}

// The share of the pixels inside the rectangle that are water: blue well above red (the rock, the ground and the
// pond's floor are not).
double WaterShare(const Image32& picture, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    size_t water = 0, all = 0;
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x) {
            const uint32_t p = picture.At(x, y);
            water += Image32::BlueOf(p) > Image32::RedOf(p) + 25 ? 1 : 0;
            ++all;
        }
    return all ? static_cast<double>(water) / static_cast<double>(all) : 0.0;
}

TEST_P(WaterFeatureScenesTest, ATrumpetFountainInAPondMatchesItsGoldenPicture)
{
    Pond* pond = AddPond(1100, 1100, 240, 240);
    Fountain* fountain = AddModel<Fountain>(ClassIds::Fountain, Fountain::kDefaultModel, Vec3(1220, 0, 1220), 0.0f);
    fountain->SetWaterValues(60.0f, 10.0f, 50.0f, 50.0f, 0);
    Settle();
    Walk({pond, fountain}, 30);
    ASSERT_EQ(fountain->GetAnimatedWater().size(), 1u);
    const Image32 picture = Frame(Vec3(1220, 80, 1060), Vec3(1220, 10, 1220));
    // The trumpet's pale water above the basin, in the picture's middle.
    EXPECT_GT(PaleShare(picture, kWidth * 3 / 8, kHeight / 4, kWidth * 5 / 8, kHeight * 3 / 4), 0.05) << DeviceName();
    ExpectGolden(picture, "fountain-trumpet-pond");
}

TEST_P(WaterFeatureScenesTest, TheWaterfallLedgeMatchesItsGoldenPicture)
{
    // The ledge stands on the ground at the pond's far side; its lower fall reaches over the pond's edge.
    Pond* pond = AddPond(1100, 1170, 260, 200);
    Waterfall* waterfall =
        AddModel<Waterfall>(ClassIds::Waterfall, Waterfall::kDefaultModel, Vec3(1230, 0, 1140), 0.0f);
    Settle();
    Walk({pond, waterfall}, 30);
    ASSERT_EQ(waterfall->GetSheetCount(), 2);
    const Image32 picture = Frame(Vec3(1230, 45, 1250), Vec3(1230, 20, 1150));
    // Between the boulders, below the horizon, the two falls' water covers the rock: before the sheets met their own
    // rock and faced the visitor only a strip where the lower fall lands showed.
    EXPECT_GT(WaterShare(picture, kWidth * 3 / 8, 45, kWidth * 5 / 8, 120), 0.2) << DeviceName();
    ExpectGolden(picture, "waterfall-ledge", kSheetsOutlierPermille);
}

// The share of the pixels inside the rectangle that differ from the other picture's by more than the amount in some
// channel.
double ChangedShare(const Image32& picture, const Image32& other, uint32_t left, uint32_t top, uint32_t right,
                    uint32_t bottom, int amount)
{
    size_t changed = 0, all = 0;
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x) {
            const uint32_t a = picture.At(x, y), b = other.At(x, y);
            const int d =
                std::max({std::abs(static_cast<int>(Image32::RedOf(a)) - static_cast<int>(Image32::RedOf(b))),
                          std::abs(static_cast<int>(Image32::GreenOf(a)) - static_cast<int>(Image32::GreenOf(b))),
                          std::abs(static_cast<int>(Image32::BlueOf(a)) - static_cast<int>(Image32::BlueOf(b)))});
            changed += d > amount ? 1 : 0;
            ++all;
        }
    return all ? static_cast<double>(changed) / static_cast<double>(all) : 0.0;
}

// The correlation of the two pictures' brightness inside the rectangle: near 1 where one shows the other through a
// tint, near 0 where it hides it.
double BrightnessCorrelation(const Image32& picture, const Image32& other, uint32_t left, uint32_t top, uint32_t right,
                             uint32_t bottom)
{
    const auto brightness = [](uint32_t p) {
        return static_cast<double>(Image32::RedOf(p) + Image32::GreenOf(p) + Image32::BlueOf(p));
    };
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0, n = 0;
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x) {
            const double a = brightness(picture.At(x, y)), b = brightness(other.At(x, y));
            sa += a;
            sb += b;
            saa += a * a;
            sbb += b * b;
            sab += a * b;
            n += 1;
        }
    const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return va > 0 && vb > 0 ? (sab - sa * sb / n) / std::sqrt(va * vb) : 0.0;
}

TEST_P(WaterFeatureScenesTest, AJumpingJetArcingIntoAPondMatchesItsGoldenPicture)
{
    Pond* pond = AddPond(1100, 1100, 240, 240);
    // Beside the pond, its water out for five seconds from the start: the whole arc is wet at the picture's time.
    auto* jet = static_cast<JumpingJet*>(app.CreateObject(ClassIds::JumpingJet));
    jet->Init(Vec3(1220, 0, 1080), 60.0f, 0.0f, 5.0f, 1.0f, 0.0f, 25.0f);
    scene->AddObject(jet, true);
    Settle();
    ASSERT_TRUE(jet->HasLanded());
    ASSERT_LT(jet->GetTravelTime(), 1.4f);
    const Vec3 eye(1020, 50, 1150), at(1220, 30, 1150);
    // Seen from the side: the first water just out of the nozzle, then the whole arc landing in the pond.
    Walk({pond, jet}, 1);
    const Image32 before = Frame(eye, at);
    Advance(2, 30);
    const Image32 picture = Frame(eye, at);
    // The arc's water over the pond, between the nozzle and where it lands (a thin rod: a few in a hundred pixels).
    EXPECT_GT(ChangedShare(picture, before, kWidth * 2 / 5, kHeight * 11 / 30, kWidth * 4 / 5, kHeight * 2 / 3, 24),
              0.015)
        << DeviceName();
    ExpectGolden(picture, "jumping-jet-pond");
}

// The mean colour of the pixels inside the rectangle, as red, green and blue.
std::array<double, 3> MeanColor(const Image32& picture, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    std::array<double, 3> sum{};
    double all = 0;
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x) {
            const uint32_t p = picture.At(x, y);
            sum[0] += Image32::RedOf(p);
            sum[1] += Image32::GreenOf(p);
            sum[2] += Image32::BlueOf(p);
            ++all;
        }
    for (double& channel : sum)
        channel = all > 0 ? channel / all : 0.0;
    return sum;
}

TEST_P(WaterFeatureScenesTest, APondsWaterLooksBlueOverItsFloorWhicheverWayOneFaces)
{
    Pond* pond = AddPond(1100, 1100, 240, 240);
    Settle();
    ASSERT_NE(pond->GetWater(), nullptr);
    // Standing outside the rim on each of the four sides, looking at the pond's middle: the water mirrors a different
    // part of the environment each way, and must read as water every time.
    const Vec3 middle(1220, 0, 1220);
    const Vec3 eyes[] = {Vec3(1220, 60, 1040), Vec3(1220, 60, 1400), Vec3(1040, 60, 1220), Vec3(1400, 60, 1220)};
    std::vector<Image32> water;
    for (const Vec3& eye : eyes)
        water.push_back(Frame(eye, middle));
    // The same views of the bare floor: while its outline is being edited the pond holds no water.
    pond->BeginEdit(0);
    pond->Rebuild(3);
    ASSERT_EQ(pond->GetWater(), nullptr);
    // The middle of the picture, from just above the pond's middle down to the near rim: water in every view.
    const uint32_t left = kWidth * 3 / 8, right = kWidth * 5 / 8, top = kHeight / 2 - 10, bottom = kHeight - 4;
    for (size_t i = 0; i < std::size(eyes); ++i) {
        const std::array<double, 3> wet = MeanColor(water[i], left, top, right, bottom);
        const std::array<double, 3> dry = MeanColor(Frame(eyes[i], middle), left, top, right, bottom);
        const std::string seen = DeviceName() + " view " + std::to_string(i) + ": water " + std::to_string(wet[0]) +
                                 " " + std::to_string(wet[1]) + " " + std::to_string(wet[2]) + ", floor " +
                                 std::to_string(dry[0]) + " " + std::to_string(dry[1]) + " " + std::to_string(dry[2]);
        // Blue clearly above red and above green: water, not grey paving under a grey-green tint.
        EXPECT_GT(wet[2] - wet[0], 25.0) << seen;
        EXPECT_GT(wet[2] - wet[1], 10.0) << seen;
        // The floor alone is not blue, and the water changes its colour plainly.
        EXPECT_LT(dry[2] - dry[0], 20.0) << seen;
        EXPECT_GT((wet[2] - wet[0]) - (dry[2] - dry[0]), 30.0) << seen;
    }
}

TEST_P(WaterFeatureScenesTest, ASprinklerHeadsQuarterFanMatchesItsGoldenPicture)
{
    const Vec3 eye(1220, 300, 1120), at(1220, 0, 1220);
    const Image32 ground = Frame(eye, at);
    auto* head = static_cast<SprinklerHead*>(app.CreateObject(ClassIds::SprinklerHead));
    head->Init(Vec3(1220, 0, 1220), 90.0f, 120.0f, 0.0f, true);
    scene->AddObject(head, true);
    Settle();
    // From above and in front of the head, out of the walkthrough: the slice from +Z towards +X lies beyond the
    // head, on one side of the picture's upper half; the other side stays bare ground.
    const Image32 picture = Frame(eye, at);
    const double left = ChangedShare(picture, ground, 10, 10, kWidth / 2 - 10, kHeight / 2 - 10, 8);
    const double right = ChangedShare(picture, ground, kWidth / 2 + 10, 10, kWidth - 10, kHeight / 2 - 10, 8);
    // The slice tints the ground on its side and the ground's texture still shows through it (translucent, not
    // painted over); the other side is untouched.
    EXPECT_GT(right, 0.2) << DeviceName();
    EXPECT_LT(left, 0.01) << DeviceName();
    EXPECT_GT(BrightnessCorrelation(picture, ground, kWidth / 2 + 10, 10, kWidth - 10, kHeight / 2 - 10), 0.5)
        << DeviceName();
    ExpectGolden(picture, "sprinkler-head-quarter-fan");
}

INSTANTIATE_TEST_SUITE_P(BothDevices, WaterFeatureScenesTest, testing::Values(Kind::Software, Kind::Hardware),
                         [](const testing::TestParamInfo<Kind>& param) {
                             return param.param == Kind::Software ? std::string("Software") : std::string("Hardware");
                         });

} // namespace
