// Movie frames written per second at 640 x 480 on the software device: the capture of the presented frame, its
// conversion to the movie's rows and the Motion JPEG frame written to the file (goal: at least 25, real time).
// "Frame" also renders each frame (a textured quad over the whole view), as the walkthrough of a movie does.
//   scripts/bench movie_writer
// "frames" is a rate per second.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/document/objects/WalkthroughCamera.h"
#include "app/document/MovieWriter.h"
#include "core/math/Matrix.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/RenderHost.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Texture.h"
#include "engine/soft/SwDevice.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "testkit/DeviceScenes.h"
#include "testkit/SoftSceneRunner.h"

namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;

// A path that never ends.
class EndlessPath : public WalkthroughCamera
{
public:
    bool IsActive() const override { return true; }
    void SetActive(bool) override {}
    bool IsPassEnded() const override { return false; }
    int32_t CountMovieFrames(float) override { return 1 << 30; }
};

// The view window at the desktop's corner; full screen at the movie's size, as the walkthrough of a movie runs.
class WindowHost : public RenderHost
{
public:
    bool GetFullscreenResolution(int32_t& width, int32_t& height) const override
    {
        width = static_cast<int32_t>(kWidth);
        height = static_cast<int32_t>(kHeight);
        return true;
    }
    bool GetWindowScreenRect(GfxWindow window, GfxRect& rect) const override
    {
        if (!window)
            return false;
        rect = GfxRect{0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
        return true;
    }
};

class Recording
{
public:
    explicit Recording(bool fullScreen)
    {
        UseMemoryWindowOfSize(kWidth, kHeight);
        hostInstall.Install(&host);
        static int window = 0;
        device = std::make_unique<SwDevice>();
        if (!device->Init(reinterpret_cast<GfxWindow>(&window), nullptr))
            return;
        if (fullScreen)
            device->SetFullscreen(true);
        if (device->Viewport.Width != kWidth || device->Viewport.Height != kHeight)
            return;
        run = std::make_unique<SceneRun>(*device, kWidth, kHeight);
        texture = run->MakeTexture("bench-movie", 256, 256, 1, D3DFMT_X8R8G8B8, [](uint32_t, uint32_t x, uint32_t y) {
            return 0xFF000000u | ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | ((x * 3 + y) & 0xFF);
        });
        path = (std::filesystem::temp_directory_path() / ("brellow-bench-" + std::to_string(::getpid()) + ".avi"))
                   .string();
        ok = writer.Open(path, &cameraPath, true);
    }
    ~Recording()
    {
        // BRELLOW_BENCH_MOVIE=path keeps the movie there, to look at what was recorded.
        if (const char* keep = std::getenv("BRELLOW_BENCH_MOVIE"); keep && ok && writer.Finish())
            std::filesystem::rename(path, keep);
        writer.Close();
        run.reset();
        device.reset();
        hostInstall.Restore();
        GfxSetApiFactory({});
    }

    void Render(int frame)
    {
        run->Frame(ViewMatrix(), Matrix(), [&](DrawContext& context) {
            const float shift = static_cast<float>(frame % 50) * 0.01f;
            DrawPictureOverView(*device, texture, shift);
            context.ApplyWorld(context.TopTransform());
            writer.ShowProgress(context);
        });
    }

    bool ok = false;
    WindowHost host;
    ScopedInstall<RenderHost> hostInstall;
    std::unique_ptr<SwDevice> device;
    std::unique_ptr<SceneRun> run;
    Texture* texture = nullptr;
    EndlessPath cameraPath;
    MovieWriter writer;
    std::string path;
};

// Capture, convert and write: the movie writer's own work per frame. Argument 1: full screen at the movie's size
// (how a movie is recorded); 0: in a window (the capture reads the desktop's picture).
void BM_MovieFrameWritten(benchmark::State& state)
{
    Recording recording(state.range(0) != 0);
    if (!recording.ok) {
        state.SkipWithError("no software device or movie file");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        recording.Render(frame++);
        state.ResumeTiming();
        if (!recording.writer.WriteFrame()) {
            state.SkipWithError(recording.writer.GetError().c_str());
            break;
        }
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovieFrameWritten)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The whole frame of a recording: rendering, capture, conversion and the written frame.
void BM_MovieFrameRenderedAndWritten(benchmark::State& state)
{
    Recording recording(true);
    if (!recording.ok) {
        state.SkipWithError("no software device or movie file");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        recording.Render(frame++);
        if (!recording.writer.WriteFrame()) {
            state.SkipWithError(recording.writer.GetError().c_str());
            break;
        }
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovieFrameRenderedAndWritten)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
