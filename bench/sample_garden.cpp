// The sample garden the program ships (data/sample/"Sample Garden.qdt"): opening it, and its walkthrough frame.
// Opening: the file's bytes read into a new document and the scene brought up to date (two updates: the commit, the
// terrain and every object built), goal under 1 s; in the same run, as the reference, the same for the save of a new
// landscape. The walkthrough frame at 1024 x 768, from the start of the garden's camera path (by the gate, looking up
// the walk to the house and across the pond), every object's walkthrough passes run: on the software device with 1
// and 8 drawing threads and on the hardware device over OpenGL (Mesa's llvmpipe under Xvfb) in the same run; warm-up
// frames are not timed. Beside it, bench_garden's full garden at the same size. Alone, on a display:
//   xvfb-run -a build/bench/bench/bench_sample_garden

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWindow>

#include "app/document/Scene.h"
#include "app/document/SceneGroundHeightHost.h"
#include "app/document/SettingsRenderHost.h"
#include "bench/BenchLot.h"
#include "core/text/PathUtils.h"
#include "engine/device/FrameworkEffect.h"
#include "engine/device/HwDevice.h"
#include "engine/render/DrawContext.h"
#include "objects/terrain/Terrain.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "platform/gfx/gl/GlBackend.h"
#include "testkit/SoftSceneRunner.h"

namespace {

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;
constexpr int kWarmUpFrames = 3;
// The start of the garden's camera path, at eye height, looking up the walk.
const Vec3 kEye(1344.0f, 66.0f, 150.0f);
const Vec3 kLookAt(1500.0f, 40.0f, 1000.0f);

std::vector<uint8_t> SampleBytes()
{
    std::ifstream in(std::string(BRELLOW_SOURCE_DIR) + "/data/sample/Sample Garden.qdt", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The settings' light and sky, the drawing threads asked for, and the window's size for the hardware device.
class ThreadsHost : public SettingsRenderHost
{
public:
    int32_t GetSoftwareThreads() const override { return threads; }
    bool GetWindowScreenRect(GfxWindow, GfxRect& rect) const override
    {
        rect = GfxRect{0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
        return true;
    }
    int32_t threads = 1;
};

// The program's services on one device (the software device over the memory backend, or the hardware device over
// OpenGL in a window) and a new landscape, the sample opened into it.
class SampleLot : public SceneLot
{
public:
    explicit SampleLot(bool hardwareDevice)
        : SceneLot({.engine = true}, [] { return std::string(BRELLOW_SOURCE_DIR) + "/"; }), hardware(hardwareDevice)
    {
        threadsInstall.Install(&threads);
        groundInstall.Install(&ground);
        if (hardware) {
            if (!QCoreApplication::instance())
                return;
            previousHome = HomeFolder();
            SetHomeFolder(std::string(BRELLOW_SOURCE_DIR) + "/");
            ::setenv("BRELLOW_SOFTWARE_GL", "1", 0);
            GfxSetApiFactory([](GfxBackend) -> GfxApi* { return GlApi::Create(); });
            window = std::make_unique<QWindow>();
            window->resize(static_cast<int>(kWidth), static_cast<int>(kHeight));
            hwDevice = std::make_unique<HwDevice>();
            ok = hwDevice->Init(reinterpret_cast<GfxWindow>(window.get()), nullptr) &&
                 hwDevice->Viewport.Width == kWidth;
            if (!ok)
                return;
            scene = Scene::Create();
            scene->NewDocument();
        } else {
            UseMemoryWindowOfSize(kWidth, kHeight);
            if (!Open() || device->Viewport.Width != kWidth) {
                ok = false;
                return;
            }
        }
        bytes = SampleBytes();
        ok = !bytes.empty() && OpenSample();
    }
    ~SampleLot()
    {
        if (scene)
            scene->SetLiveviewRunning(false);
        Close();
        hwDevice.reset();
        window.reset();
        if (hardware) {
            FrameworkEffect::ReleasePool();
            if (!previousHome.empty())
                SetHomeFolder(previousHome);
        }
        groundInstall.Restore();
        threadsInstall.Restore();
    }
    SampleLot(const SampleLot&) = delete;
    SampleLot& operator=(const SampleLot&) = delete;

    // The landscape's bytes opened and brought up to date, as the program's first frame after an open does.
    bool OpenBytes(const std::vector<uint8_t>& landscape)
    {
        const bool opened = scene->OpenFromMemory(landscape.data(), landscape.size(), "Sample Garden.qdt");
        scene->Update();
        scene->Update();
        return opened;
    }
    bool OpenSample() { return OpenBytes(bytes); }

    void StartWalkthrough()
    {
        scene->SetLiveviewRunning(true);
        scene->GetObjects().BeginLiveviewAll();
        scene->GetObjects().PrepareLiveviewAll();
        scene->Update();
        scene->Update();
    }

    // One frame: BeginScene, the whole scene, EndScene and the picture finished.
    [[gnu::noinline]] void Frame()
    {
        Device& current = hardware ? static_cast<Device&>(*hwDevice) : static_cast<Device&>(*device);
        ViewMatrix camera;
        camera.LookAt(kEye, kLookAt, Vec3(0, 1, 0));
        Matrix projection;
        Matrix::SetPerspective(projection, 1.0f, static_cast<float>(kWidth) / kHeight, 6.0f, 30000.0f);
        current.BeginScene();
        DrawContext context(camera, projection, ScreenRect(0, 0, kWidth, kHeight));
        scene->DrawScene(context);
        current.EndScene(context);
        if (hardware) {
            if (QOpenGLContext* gl = QOpenGLContext::currentContext())
                gl->functions()->glFinish();
        } else {
            device->WaitForFrame();
        }
    }

    ThreadsHost threads;
    ScopedInstall<RenderHost> threadsInstall;
    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> groundInstall;
    bool hardware = false;
    std::string previousHome;
    std::unique_ptr<QWindow> window;
    std::unique_ptr<HwDevice> hwDevice;
    std::vector<uint8_t> bytes;
};

void BM_OpenSampleGarden(benchmark::State& state)
{
    SampleLot lot(false);
    if (!lot.ok) {
        state.SkipWithError("no software device or no sample");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(lot.OpenSample());
    state.counters["objects"] = lot.scene->GetObjects().GetCount();
}
BENCHMARK(BM_OpenSampleGarden)->Unit(benchmark::kMillisecond);

// The reference: the save of a new landscape opened the same way.
void BM_OpenNewLandscape(benchmark::State& state)
{
    SampleLot lot(false);
    if (!lot.ok) {
        state.SkipWithError("no software device or no sample");
        return;
    }
    lot.scene->NewDocument();
    const std::vector<uint8_t> empty = lot.scene->SaveToMemory();
    for (auto _ : state)
        benchmark::DoNotOptimize(lot.OpenBytes(empty));
}
BENCHMARK(BM_OpenNewLandscape)->Unit(benchmark::kMillisecond);

void RunFrames(benchmark::State& state, SampleLot& lot)
{
    lot.StartWalkthrough();
    for (int i = 0; i < kWarmUpFrames; ++i)
        lot.Frame();
    for (auto _ : state)
        lot.Frame();
}

void BM_SampleWalkthroughSoftware(benchmark::State& state)
{
    ::unsetenv("BRELLOW_SOFTWARE_THREADS");
    SampleLot lot(false);
    if (!lot.ok) {
        state.SkipWithError("no software device or no sample");
        return;
    }
    lot.threads.threads = static_cast<int32_t>(state.range(0));
    RunFrames(state, lot);
    state.counters["threads"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SampleWalkthroughSoftware)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_SampleWalkthroughHardware(benchmark::State& state)
{
    if (!QCoreApplication::instance()) {
        state.SkipWithError("no display for an OpenGL context");
        return;
    }
    SampleLot lot(true);
    if (!lot.ok) {
        state.SkipWithError("no OpenGL 3.3 hardware device");
        return;
    }
    state.SetLabel(lot.hwDevice->GetAdapterDescription());
    RunFrames(state, lot);
}
BENCHMARK(BM_SampleWalkthroughHardware)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The GUI application before any OpenGL context; without a display the hardware device's benchmark reports an
    // error instead of aborting the program.
    const char* display = std::getenv("DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::unique_ptr<QGuiApplication> gui;
    static int guiArgc = 1;
    static char guiName[] = "bench_sample_garden";
    static char* guiArgv[] = {guiName, nullptr};
    if ((display && *display) || (platform && *platform))
        gui = std::make_unique<QGuiApplication>(guiArgc, guiArgv);
    return RunBenchmarks(argc, argv);
}
