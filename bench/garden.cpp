// The whole garden in the walkthrough: a new landscape on gently rolling ground with its sky, two ponds with rock
// edges and a stream, 1,000 placed models of the bundled set and 500 plants of the bundled plants, every object's
// walkthrough passes run (BeginLiveview, then PrepareLiveview). A frame is BeginScene, the scene drawn, EndScene
// and the picture finished (on the hardware device until OpenGL has finished it); warm-up frames are not timed. At
// 640 x 480, 1024 x 768 and 1920 x 1080, on the software device with 1, 2, 4 and 8 drawing threads and on the
// hardware device over OpenGL (Mesa's llvmpipe under Xvfb, its default threads) in the same run, as the reference.
// Beside the frame time: the main thread's processor time a frame, the whole process's processor time a frame, and
// the triangles submitted and drawn a frame (software device). Goals (1024 x 768, 8 threads): 33 ms or less a frame
// and the main thread under 8 ms; at 1920 x 1080 8 threads at least 4 times 1 thread, with the process's processor
// time within 1.15 times the one-thread frame's (also measured in pairs of one-thread and 8-thread frames taken in
// turn, SoftwarePairs, whose ratio the machine's drift moves less). The program ends with a table per size. Alone,
// on a display:
//   scripts/bench garden
//   xvfb-run -a build/bench/bench/bench_garden [--benchmark_filter=1024x768]

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWindow>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/SceneGroundHeightHost.h"
#include "app/document/Settings.h"
#include "bench/BenchLot.h"
#include "core/base/ObjectTable.h"
#include "core/text/PathUtils.h"
#include "engine/device/FrameworkEffect.h"
#include "engine/device/HwDevice.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "engine/soft/SoftRasterizer.h"
#include "objects/terrain/Terrain.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "platform/gfx/gl/GlBackend.h"
#include "testkit/SoftSceneRunner.h"
#include "tests/objects/garden/GardenScene.h"

namespace {

struct GardenSize
{
    uint32_t width;
    uint32_t height;
};
constexpr GardenSize kSizes[] = {{640, 480}, {1024, 768}, {1920, 1080}};
constexpr int32_t kThreads[] = {1, 2, 4, 8};
constexpr int kWarmUpFrames = 3;
// The size of the processor-time goal, measured in pairs too.
constexpr GardenSize kPairsSize = {1920, 1080};

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The drawing threads the software device asks for, and the window's size for the hardware device's back buffer.
class ThreadsHost : public RenderHost
{
public:
    int32_t GetSoftwareThreads() const override { return threads; }
    bool GetWindowScreenRect(GfxWindow, GfxRect& rect) const override
    {
        rect = GfxRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
        return true;
    }
    int32_t threads = 1;
    uint32_t width = 0;
    uint32_t height = 0;
};

// The program's services, a device of one size (the software device over the memory backend, or the hardware
// device over OpenGL in a window of that size) and the garden on a new landscape, in the walkthrough.
class Garden : public SceneLot
{
public:
    Garden(bool hardwareDevice, const GardenSize& size)
        : SceneLot({.engine = true}, [] { return std::string(BRELLOW_SOURCE_DIR) + "/"; }), hardware(hardwareDevice),
          width(size.width), height(size.height)
    {
        threads.width = width;
        threads.height = height;
        threadsInstall.Install(&threads);
        groundInstall.Install(&ground);
        if (hardware) {
            if (!QCoreApplication::instance())
                return;
            previousHome = HomeFolder();
            SetHomeFolder(std::string(BRELLOW_SOURCE_DIR) + "/");
            // Whatever OpenGL the machine has, Mesa's processor renderer included (the variable is kept when set).
            ::setenv("BRELLOW_SOFTWARE_GL", "1", 0);
            GfxSetApiFactory([](GfxBackend) -> GfxApi* { return GlApi::Create(); });
            window = std::make_unique<QWindow>();
            window->resize(static_cast<int>(width), static_cast<int>(height));
            hwDevice = std::make_unique<HwDevice>();
            ok =
                hwDevice->Init(reinterpret_cast<GfxWindow>(window.get()), nullptr) && hwDevice->Viewport.Width == width;
            if (!ok)
                return;
            scene = Scene::Create();
            scene->NewDocument();
            terrain = dynamic_cast<Terrain*>(scene->GetTerrain());
        } else {
            UseMemoryWindowOfSize(width, height);
            if (!Open() || device->Viewport.Width != width) {
                ok = false;
                return;
            }
        }
        PlantGarden(*scene, *terrain);
    }
    ~Garden()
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
    Garden(const Garden&) = delete;
    Garden& operator=(const Garden&) = delete;

    Device& GetDevice() { return hardware ? static_cast<Device&>(*hwDevice) : static_cast<Device&>(*device); }

    // One frame: BeginScene, the whole scene, EndScene and the picture finished. submitSeconds: the main thread's
    // processor time up to EndScene (handing the scene's draws over). Out of line, so that an instruction count can
    // be taken of the frames alone:
    //   valgrind --tool=callgrind --collect-atstart=no "--toggle-collect=(anonymous namespace)::Garden::Frame()" ...
    [[gnu::noinline]] void Frame()
    {
        const double start = ThreadSeconds();
        Device& current = GetDevice();
        ViewMatrix camera;
        camera.LookAt(kGardenEye, kGardenLookAt, Vec3(0, 1, 0));
        Matrix projection;
        Matrix::SetPerspective(projection, 1.0f, static_cast<float>(width) / static_cast<float>(height), 6.0f,
                               30000.0f);
        current.BeginScene();
        DrawContext context(camera, projection,
                            ScreenRect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)));
        scene->DrawScene(context);
        submitSeconds = ThreadSeconds() - start;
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
    uint32_t width = 0;
    uint32_t height = 0;
    std::string previousHome;
    std::unique_ptr<QWindow> window;
    std::unique_ptr<HwDevice> hwDevice;
    double submitSeconds = 0;
};

// The garden of the benchmark running now, kept while the next benchmark asks for the same device and size.
std::unique_ptr<Garden>& CurrentGarden()
{
    static std::unique_ptr<Garden> garden;
    return garden;
}

Garden* GardenFor(bool hardware, const GardenSize& size)
{
    std::unique_ptr<Garden>& garden = CurrentGarden();
    if (garden && (garden->hardware != hardware || garden->width != size.width || garden->height != size.height))
        garden.reset();
    if (!garden)
        garden = std::make_unique<Garden>(hardware, size);
    return garden->ok ? garden.get() : nullptr;
}

struct Figures
{
    double frameMs = 0;
    double submitMs = 0;
    double mainThreadMs = 0;
    double processMs = 0;
};

std::map<std::string, Figures>& Table()
{
    static std::map<std::string, Figures> table;
    return table;
}

std::string SizeName(const GardenSize& size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::string SoftwareName(const GardenSize& size, int32_t threads)
{
    return "BM_Garden/Software/" + SizeName(size) + "/threads:" + std::to_string(threads);
}

std::string HardwareName(const GardenSize& size)
{
    return "BM_Garden/Llvmpipe/" + SizeName(size);
}

void RunFrames(benchmark::State& state, Garden& garden, const std::string& name)
{
    for (int i = 0; i < kWarmUpFrames; ++i)
        garden.Frame();
    const RasterCounters before = TheRasterState.counters;
    double mainThread = 0;
    double submit = 0;
    double process = 0;
    double wall = 0;
    for (auto _ : state) {
        const double thread0 = ThreadSeconds();
        const double process0 = ProcessSeconds();
        const auto start = std::chrono::steady_clock::now();
        garden.Frame();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        process += ProcessSeconds() - process0;
        mainThread += ThreadSeconds() - thread0;
        submit += garden.submitSeconds;
    }
    const RasterCounters after = TheRasterState.counters;
    const double frames = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    Figures& figures = Table()[name];
    figures.frameMs = wall / frames * 1000.0;
    figures.mainThreadMs = mainThread / frames * 1000.0;
    figures.submitMs = submit / frames * 1000.0;
    figures.processMs = process / frames * 1000.0;
    state.counters["main_thread_ms"] = figures.mainThreadMs;
    state.counters["submit_ms"] = figures.submitMs;
    state.counters["process_cpu_ms"] = figures.processMs;
    if (!garden.hardware) {
        state.counters["submitted"] = static_cast<double>(after.submitted - before.submitted) / frames;
        state.counters["drawn"] = static_cast<double>(after.drawn - before.drawn) / frames;
        state.counters["empty"] = static_cast<double>(after.empty - before.empty) / frames;
    }
}

void BM_SoftwareGarden(benchmark::State& state, const GardenSize& size, int32_t threads, const std::string& name)
{
    ::unsetenv("BRELLOW_SOFTWARE_THREADS");
    Garden* garden = GardenFor(false, size);
    if (!garden) {
        state.SkipWithError("no software device");
        return;
    }
    garden->threads.threads = threads;
    RunFrames(state, *garden, name);
    state.counters["threads"] = threads;
}

// The processor-time goal in pairs: blocks of one-thread frames and of 8-thread frames in turn on the same garden,
// so that the machine's drift (its clock, other programs in the caches) falls on both sides of each pair alike. The
// first frames of a block are not timed: the device starts or stops its workers when the threads change. Reports
// the medians of each side's processor time a frame and of the pairs' ratios.
void BM_SoftwareGardenPairs(benchmark::State& state, const GardenSize& size)
{
    ::unsetenv("BRELLOW_SOFTWARE_THREADS");
    Garden* garden = GardenFor(false, size);
    if (!garden) {
        state.SkipWithError("no software device");
        return;
    }
    struct Side
    {
        int32_t threads;
        int warmUp;
        int timed;
    };
    constexpr Side kSides[] = {{1, 1, 2}, {8, 2, 6}};
    std::vector<double> sides[2];
    std::vector<double> ratios;
    for (auto _ : state) {
        double processMs[2] = {};
        for (size_t i = 0; i < 2; ++i) {
            garden->threads.threads = kSides[i].threads;
            for (int frame = 0; frame < kSides[i].warmUp; ++frame)
                garden->Frame();
            const double process0 = ProcessSeconds();
            for (int frame = 0; frame < kSides[i].timed; ++frame)
                garden->Frame();
            processMs[i] = (ProcessSeconds() - process0) / kSides[i].timed * 1000.0;
            sides[i].push_back(processMs[i]);
        }
        ratios.push_back(processMs[1] / processMs[0]);
    }
    const auto median = [](std::vector<double> values) {
        if (values.empty())
            return 0.0;
        std::sort(values.begin(), values.end());
        const size_t half = values.size() / 2;
        return values.size() % 2 != 0 ? values[half] : (values[half - 1] + values[half]) / 2.0;
    };
    state.counters["cpu_ms_1"] = median(sides[0]);
    state.counters["cpu_ms_8"] = median(sides[1]);
    state.counters["cpu_8_over_1"] = median(ratios);
}

void BM_HardwareGarden(benchmark::State& state, const GardenSize& size, const std::string& name)
{
    if (!QCoreApplication::instance()) {
        state.SkipWithError("no display for an OpenGL context");
        return;
    }
    Garden* garden = GardenFor(true, size);
    if (!garden) {
        state.SkipWithError("no OpenGL 3.3 hardware device");
        return;
    }
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(garden->hwDevice->GetAdapterDescription() + ", LP_NUM_THREADS=" + (threads ? threads : "default"));
    RunFrames(state, *garden, name);
}

void RegisterGardens()
{
    for (const GardenSize& size : kSizes) {
        for (int32_t threads : kThreads) {
            const std::string name = SoftwareName(size, threads);
            benchmark::RegisterBenchmark(name.c_str(), [size, threads, name](benchmark::State& state) {
                BM_SoftwareGarden(state, size, threads, name);
            })->Unit(benchmark::kMillisecond);
        }
        if (size.width == kPairsSize.width && size.height == kPairsSize.height)
            benchmark::RegisterBenchmark(("BM_Garden/SoftwarePairs/" + SizeName(size)).c_str(),
                                         [size](benchmark::State& state) { BM_SoftwareGardenPairs(state, size); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(9);
        const std::string name = HardwareName(size);
        benchmark::RegisterBenchmark(name.c_str(), [size, name](benchmark::State& state) {
            BM_HardwareGarden(state, size, name);
        })->Unit(benchmark::kMillisecond);
    }
}

// Per size: the frame and the main thread's processor time on 1, 2, 4 and 8 threads and llvmpipe's frame, the
// speed-up of 8 threads over 1, the process's processor time on 8 threads over the one-thread frame's, and the
// 8-thread frame over llvmpipe's.
void PrintTable()
{
    const auto& table = Table();
    for (const GardenSize& size : kSizes) {
        Figures software[std::size(kThreads)];
        bool complete = true;
        for (size_t i = 0; i < std::size(kThreads); ++i) {
            const auto found = table.find(SoftwareName(size, kThreads[i]));
            complete = complete && found != table.end() && found->second.frameMs > 0;
            if (complete)
                software[i] = found->second;
        }
        if (!complete)
            continue;
        const auto hardware = table.find(HardwareName(size));
        const double llvmpipe = hardware != table.end() ? hardware->second.frameMs : 0.0;
        std::printf("\nThe garden at %s, ms a frame (the main thread's processor time up to EndScene in brackets)\n",
                    SizeName(size).c_str());
        std::printf("%16s %16s %16s %16s %10s %8s %12s %11s\n", "1 thread", "2", "4", "8", "llvmpipe", "8 vs 1",
                    "8 cpu / 1", "8/llvmpipe");
        for (const Figures& figures : software)
            std::printf("%8.2f (%5.2f) ", figures.frameMs, figures.submitMs);
        std::printf("%10.2f %7.2fx %12.2f %11.3f\n", llvmpipe, software[0].frameMs / software[3].frameMs,
                    software[3].processMs / software[0].processMs, llvmpipe > 0 ? software[3].frameMs / llvmpipe : 0.0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The GUI application before any OpenGL context; without a display the hardware device's benchmarks report an
    // error instead of aborting the program.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::unique_ptr<QGuiApplication> gui;
    static int guiArgc = 1;
    static char guiName[] = "bench_garden";
    static char* guiArgv[] = {guiName, nullptr};
    if ((display && *display) || (wayland && *wayland) || (platform && *platform))
        gui = std::make_unique<QGuiApplication>(guiArgc, guiArgv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RegisterGardens();
    benchmark::RunSpecifiedBenchmarks();
    CurrentGarden().reset();
    PrintTable();
    benchmark::Shutdown();
    return 0;
}
