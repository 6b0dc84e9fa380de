// The fixture of the pictures that both devices draw of water features and the walkthrough's wildlife: a new
// landscape of the repository's data drawn into a window of the test's own, the walkthrough run at a fixed clock and
// random seed, the software device's picture the golden and the hardware's block means near it.

#pragma once

#include <algorithm>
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

} // namespace
