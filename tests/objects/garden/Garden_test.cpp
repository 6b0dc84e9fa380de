// The whole garden (the frame benchmark's) on the software device: a walkthrough frame drawn on 2, 3 and 8 threads is
// the frame drawn on one, byte for byte, with the same triangles counted; the calling thread hands the draws over.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/SceneGroundHeightHost.h"
#include "app/document/Settings.h"
#include "core/io/DataFileSystem.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/RenderHost.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Resources.h"
#include "engine/soft/SoftRasterizer.h"
#include "engine/soft/SwDevice.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/LogCapture.h"
#include "testkit/SoftSceneRunner.h"
#include "tests/app/document/SceneTestSupport.h"
#include "tests/objects/garden/GardenScene.h"
#include "tests/objects/terrain/WithTerrain.h"

namespace {

// The smallest size of the benchmark.
constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;

// The drawing threads the device asks for (the environment variable set aside).
class ThreadsHost : public RenderHost
{
public:
    int32_t GetSoftwareThreads() const override { return threads; }
    int32_t threads = 1;
};

class GardenTest : public WithTerrain<SceneFixture>
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        if (const char* value = std::getenv("BRELLOW_SOFTWARE_THREADS"))
            savedThreads = value;
        ::unsetenv("BRELLOW_SOFTWARE_THREADS");
        renderInstall.Install(&threads);
        groundInstall.Install(&ground);
        log = std::make_unique<LogCapture>();
        files = std::make_unique<DataFileSystem>();
        Resources::Get().CreateRegistries();
        UseMemoryWindowOfSize(kWidth, kHeight);
        device = std::make_unique<SwDevice>();
        static int windowTag = 0;
        ASSERT_TRUE(device->Init(reinterpret_cast<GfxWindow>(&windowTag), nullptr));
        ASSERT_EQ(device->Viewport.Width, kWidth);
        settings = std::make_unique<Settings>(store);
        scene->NewDocument();
        PlantGarden(*scene, Ground());
    }
    void TearDown() override
    {
        if (scene)
            scene->SetLiveviewRunning(false);
        RenderList::Get().Clear();
        app.ResetForTests();
        settings.reset();
        device.reset();
        Resources::Get().DeleteRegistries();
        GfxSetApiFactory({});
        files.reset();
        log.reset();
        groundInstall.Restore();
        renderInstall.Restore();
        if (!savedThreads.empty())
            ::setenv("BRELLOW_SOFTWARE_THREADS", savedThreads.c_str(), 1);
        SceneFixture::TearDown();
    }

    struct Frame
    {
        std::vector<uint32_t> picture;
        RasterCounters counted;
        // Vertices transformed by the time the scene had handed everything over.
        uint64_t transformedBeforeEnd = 0;
        int32_t drawingThreads = 0;
    };

    // A walkthrough frame on the threads.
    Frame Draw(int32_t drawingThreads)
    {
        threads.threads = drawingThreads;
        Frame frame;
        ViewMatrix camera;
        camera.LookAt(kGardenEye, kGardenLookAt, Vec3(0, 1, 0));
        Matrix projection;
        Matrix::SetPerspective(projection, 1.0f, static_cast<float>(kWidth) / kHeight, 6.0f, 30000.0f);
        const RasterCounters before = TheRasterState.counters;
        EXPECT_TRUE(device->BeginScene());
        frame.drawingThreads = device->GetDrawingThreads();
        DrawContext context(camera, projection, ScreenRect(0, 0, kWidth, kHeight));
        scene->DrawScene(context);
        frame.transformedBeforeEnd = TheRasterState.counters.transformed - before.transformed;
        device->EndScene(context);
        const RasterCounters& after = TheRasterState.counters;
        frame.counted.submitted = after.submitted - before.submitted;
        frame.counted.drawn = after.drawn - before.drawn;
        frame.counted.empty = after.empty - before.empty;
        frame.counted.culled = after.culled - before.culled;
        frame.counted.transformed = after.transformed - before.transformed;
        GfxLockedRect locked;
        EXPECT_TRUE(GfxSucceeded(device->colorTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)));
        for (uint32_t y = 0; y < kHeight; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                                static_cast<size_t>(y) * locked.Pitch);
            frame.picture.insert(frame.picture.end(), row, row + kWidth);
        }
        device->colorTexture->UnlockRect(0);
        return frame;
    }

    ThreadsHost threads;
    ScopedInstall<RenderHost> renderInstall;
    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> groundInstall;
    std::string savedThreads;
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<SwDevice> device;
    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
};

TEST_F(GardenTest, AWalkthroughFrameOnAnyNumberOfThreadsIsTheOneThreadFrame)
{
    const Frame one = Draw(1);
    ASSERT_EQ(one.drawingThreads, 1);
    // The garden is there: hundreds of thousands of triangles, many of them too small for any pixel.
    EXPECT_GT(one.counted.submitted, 400000u);
    EXPECT_GT(one.counted.drawn, 100000u);
    EXPECT_GT(one.counted.empty, 10000u);
    // Drawn at once on one thread.
    EXPECT_EQ(one.transformedBeforeEnd, one.counted.transformed);
    for (int32_t count : {2, 3, 8}) {
        SCOPED_TRACE(std::to_string(count) + " threads");
        const Frame many = Draw(count);
        EXPECT_EQ(many.drawingThreads, count);
        EXPECT_TRUE(many.picture == one.picture);
        EXPECT_EQ(many.counted.submitted, one.counted.submitted);
        EXPECT_EQ(many.counted.drawn, one.counted.drawn);
        EXPECT_EQ(many.counted.empty, one.counted.empty);
        EXPECT_EQ(many.counted.culled, one.counted.culled);
        EXPECT_EQ(many.counted.transformed, one.counted.transformed);
        // The calling thread only handed the draws over: the workers transformed them, and their counts came
        // with the finished frame.
        EXPECT_EQ(many.transformedBeforeEnd, 0u);
    }
}

} // namespace
