// The device scenes at 1024 x 768 through both devices in one program: the
// software device on the memory backend and the hardware device on OpenGL
// (Mesa's llvmpipe under Xvfb). Each device and its targets are made once per
// benchmark; an iteration renders the whole scene (its textures and buffers
// made, the frames drawn and read back, what it made let go), and the time
// reported is the drawing alone: BeginScene to the end of EndScene, for the
// hardware device until OpenGL has finished the frame. Read-back and the
// rest are counters beside it.
//
// llvmpipe takes its thread count from LP_NUM_THREADS when the GL context is
// made, once per process, so the program runs itself a second time with
// LP_NUM_THREADS=0 (no worker threads: one core) and ends with a table of the
// drawing times and the ratio of the software device's time to llvmpipe's,
// with one thread and with its default threads:
//   xvfb-run -a build/bench/bench/bench_devices
//
// Beside the scenes, "labels-and-sprites" is a frame of what the outline
// objects and tools draw most: 200 labels from the font cache (100 texts, each
// twice, so every frame after the first finds its texts painted) and 1,000
// sprites at projected points.

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWindow>

#include "core/io/DataFileSystem.h"
#include "core/math/Matrix.h"
#include "core/math/ViewMatrix.h"
#include "core/text/PathUtils.h"
#include "engine/device/FrameworkEffect.h"
#include "engine/device/HwDevice.h"
#include "engine/device/RenderHost.h"
#include "engine/draw/DrawHost.h"
#include "engine/draw/SpriteDrawing.h"
#include "engine/draw/TextDrawing.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"
#include "engine/soft/SwDevice.h"
#include "engine/text/FontCache.h"
#include "platform/gfx/gl/GlBackend.h"
// The scenes are test code outside the libraries; the benchmark builds them in.
#include "platform/gfx/gl/GfxApiFactory.h"
#include "testkit/DeviceScenes.h"
#include "testkit/SceneRunHost.h"
#include "testkit/SoftSceneRunner.h"

namespace {

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;

DeviceScene AtBenchSize(const DeviceScene& scene)
{
    DeviceScene sized = scene;
    sized.width = kWidth;
    sized.height = kHeight;
    return sized;
}

// The host of the scenes: default lights and settings, a 1024 x 768 view.
class BenchHost : public SceneRunHost
{
public:
    bool GetWindowScreenRect(GfxWindow, GfxRect& rect) const override
    {
        rect = GfxRect{0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
        return true;
    }
};

// The font cache of the label frame: kept from frame to frame as the program
// keeps it, let go before the registries that hold its textures.
class BenchDrawHost : public DrawHost
{
public:
    FontCache* GetFontCache() override
    {
        if (!cache)
            cache = std::make_unique<FontCache>();
        return cache.get();
    }
    std::unique_ptr<FontCache> cache;
};

BenchDrawHost& LabelHost()
{
    static BenchDrawHost host;
    return host;
}

void ReleaseLabelCache()
{
    LabelHost().cache.reset();
}

Image32 LabelsAndSprites(SceneRun& run)
{
    Texture* dot = run.MakeTexture("bench_dot", 16, 16, 1, D3DFMT_A8R8G8B8, [](uint32_t, uint32_t x, uint32_t y) {
        const int dx = static_cast<int>(x) - 8;
        const int dy = static_cast<int>(y) - 8;
        return dx * dx + dy * dy < 49 ? 0xFFFFD040u : 0x00000000u;
    });
    ViewMatrix view;
    view.LookAt(Vec3(0, 30, -40), Vec3(0, 0, 0), Vec3(0, 1, 0));
    Matrix projection;
    Matrix::SetPerspective(projection, 1.0f, static_cast<float>(run.width) / static_cast<float>(run.height), 0.5f,
                           200.0f);
    ScopedInstall<DrawHost> install(&LabelHost());
    Image32 picture = run.Frame(view, projection, [&](DrawContext& context) {
        for (int i = 0; i < 1000; ++i) {
            const Vec3 at(static_cast<float>(i % 40) - 20.0f, 0.0f, static_cast<float>(i / 40) * 1.5f - 18.0f);
            DrawSprite(context, at, dot, 4, 4, RenderModeSprite2D, 0xFFFFFFFFu, 0.0f);
        }
        char text[32];
        for (int i = 0; i < 200; ++i) {
            std::snprintf(text, sizeof text, "%d'-%d\"", i % 100, (i * 7) % 12);
            const ScreenPoint at(40 + (i % 10) * 95, 30 + (i / 10) * 36);
            DrawScreenLabel(at, text, 0xFFFFFFFFu, i % 2);
        }
    });
    return picture;
}

// Drawing times per benchmark name (milliseconds per iteration, the last run
// of each benchmark), for the closing table.
std::map<std::string, double>& DrawTimes()
{
    static std::map<std::string, double> times;
    return times;
}

// Renders the scene once per iteration through one run; the iteration's time
// is its drawing.
void RenderIterations(benchmark::State& state, SceneRun& run, const DeviceScene& scene, const std::string& name)
{
    // Once untimed: llvmpipe compiles its shaders at their first draws.
    benchmark::DoNotOptimize(scene.render(run));
    run.ReleaseMade();
    double draw = 0;
    double readBack = 0;
    double total = 0;
    bool whole = false;
    for (auto _ : state) {
        run.times = SceneRun::FrameTimes{};
        const auto start = std::chrono::steady_clock::now();
        Image32 picture = scene.render(run);
        benchmark::DoNotOptimize(picture);
        run.ReleaseMade();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A scene that draws no frame of its own (an off-screen picture the
        // device renders and reads itself) counts as drawing as a whole.
        whole = run.times.frames == 0;
        const double drawn = whole ? seconds : run.times.drawSeconds;
        state.SetIterationTime(drawn);
        total += seconds;
        draw += drawn;
        readBack += run.times.readBackSeconds;
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["readback_ms"] = readBack / n * 1000.0;
    state.counters["rest_ms"] = (total - draw - readBack) / n * 1000.0;
    if (whole)
        state.counters["whole_render"] = 1;
    DrawTimes()[name] = draw / n * 1000.0;
}

void BM_SoftwareDevice(benchmark::State& state, const DeviceScene& scene)
{
    UseMemoryWindowOfSize(kWidth, kHeight);
    // Scenes with models find their textures and models through the registries.
    Resources::Get().CreateRegistries();
    {
        SceneRunHost host;
        ScopedInstall<RenderHost> install(&host);
        SwDevice device;
        static int windowTag = 0;
        if (!device.Init(reinterpret_cast<GfxWindow>(&windowTag), nullptr) || device.Viewport.Width != kWidth) {
            state.SkipWithError("no software device");
        } else {
            SceneRun run(device, kWidth, kHeight);
            host.Attach(run);
            RenderIterations(state, run, scene, std::string("Software/") + scene.name);
        }
    }
    ReleaseLabelCache();
    Resources::Get().DeleteRegistries();
    GfxSetApiFactory({});
}

void BM_HardwareDevice(benchmark::State& state, const DeviceScene& scene)
{
    if (!QCoreApplication::instance()) {
        state.SkipWithError("no display for an OpenGL context");
        return;
    }
    const std::string previousHome = HomeFolder();
    SetHomeFolder(std::string(BRELLOW_SOURCE_DIR) + "/");
    {
        DataFileSystem files;
        BenchHost host;
        ScopedInstall<RenderHost> install(&host);
        // The scenes run on whatever OpenGL the machine has, Mesa's processor
        // renderer included (the variable is kept when set).
        ::setenv("BRELLOW_SOFTWARE_GL", "1", 0);
        GfxSetApiFactory([](GfxBackend) -> GfxApi* { return GlApi::Create(); });
        Resources::Get().CreateRegistries();
        QWindow window;
        window.resize(static_cast<int>(kWidth), static_cast<int>(kHeight));
        {
            auto device = std::make_unique<HwDevice>();
            if (!device->Init(reinterpret_cast<GfxWindow>(&window), nullptr) || device->Viewport.Width != kWidth) {
                state.SkipWithError("no OpenGL 3.3 hardware device");
            } else {
                const char* threads = std::getenv("LP_NUM_THREADS");
                state.SetLabel(device->GetAdapterDescription() + ", LP_NUM_THREADS=" + (threads ? threads : "default"));
                SceneRun run(*device, kWidth, kHeight);
                host.Attach(run);
                // OpenGL draws after the calls return: the frame counts as
                // drawn once the context has finished it.
                run.waitForDevice = [] {
                    if (QOpenGLContext* context = QOpenGLContext::currentContext())
                        context->functions()->glFinish();
                };
                RenderIterations(state, run, scene, std::string("Llvmpipe/") + scene.name);
            }
            ReleaseLabelCache();
            device.reset();
        }
        Resources::Get().DeleteRegistries();
        FrameworkEffect::ReleasePool();
        GfxSetApiFactory({});
    }
    SetHomeFolder(previousHome);
}

void RegisterScenes()
{
    std::vector<DeviceScene> scenes = DeviceScenes();
    scenes.push_back(DeviceScene{"labels-and-sprites", kWidth, kHeight, LabelsAndSprites});
    for (const DeviceScene& original : scenes) {
        const DeviceScene scene = AtBenchSize(original);
        benchmark::RegisterBenchmark((std::string("Software/") + scene.name).c_str(),
                                     [scene](benchmark::State& state) { BM_SoftwareDevice(state, scene); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark((std::string("Llvmpipe/") + scene.name).c_str(),
                                     [scene](benchmark::State& state) { BM_HardwareDevice(state, scene); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
}

// The drawing times of this run written for the run that started it.
void WriteDrawTimes(const char* path)
{
    std::ofstream out(path);
    for (const auto& [name, ms] : DrawTimes())
        out << name << ' ' << ms << '\n';
}

// Runs the llvmpipe benchmarks again in a child with LP_NUM_THREADS=0 and
// returns their drawing times; empty when that fails.
std::map<std::string, double> OneThreadDrawTimes(const std::string& filter)
{
    std::map<std::string, double> times;
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return times;
    self[length] = '\0';
    const std::string file =
        (std::filesystem::temp_directory_path() / ("brellow-bench-devices-" + std::to_string(::getpid()) + ".txt"))
            .string();
    const std::string command = "LP_NUM_THREADS=0 BRELLOW_BENCH_DRAW_TIMES='" + file + "' '" + std::string(self) +
                                "' --benchmark_filter='" + filter + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(file);
        std::string name;
        double ms = 0;
        while (in >> name >> ms)
            times[name] = ms;
    }
    std::remove(file.c_str());
    return times;
}

// The closing table: per scene the drawing times and software / llvmpipe.
void PrintRatios(const std::map<std::string, double>& oneThread)
{
    const auto& mine = DrawTimes();
    bool header = false;
    double productOne = 1;
    double productDefault = 1;
    int count = 0;
    for (const DeviceScene& scene : DeviceScenes()) {
        const auto sw = mine.find(std::string("Software/") + scene.name);
        const auto hw = mine.find(std::string("Llvmpipe/") + scene.name);
        const auto one = oneThread.find(std::string("Llvmpipe/") + scene.name);
        if (sw == mine.end() || hw == mine.end() || one == oneThread.end() || sw->second <= 0 || hw->second <= 0 ||
            one->second <= 0)
            continue;
        if (!header) {
            std::printf("\nDrawing alone, ms per scene at %ux%u; ratio = software time / llvmpipe time\n", kWidth,
                        kHeight);
            std::printf("%-18s %10s %14s %14s %12s %12s\n", "scene", "software", "llvmpipe 1 thr", "llvmpipe dflt",
                        "sw/1 thread", "sw/default");
            header = true;
        }
        const double r1 = sw->second / one->second;
        const double rd = sw->second / hw->second;
        std::printf("%-18s %10.3f %14.3f %14.3f %12.3f %12.3f\n", scene.name, sw->second, one->second, hw->second, r1,
                    rd);
        productOne *= r1;
        productDefault *= rd;
        ++count;
    }
    if (count > 0)
        std::printf("%-18s %10s %14s %14s %12.3f %12.3f\n", "geometric mean", "", "", "",
                    std::pow(productOne, 1.0 / count), std::pow(productDefault, 1.0 / count));
}

} // namespace

int main(int argc, char** argv)
{
    // The GUI application before any OpenGL context; without a display the
    // hardware benchmarks report an error instead of aborting the program.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::unique_ptr<QGuiApplication> gui;
    static int guiArgc = 1;
    static char guiName[] = "bench_devices";
    static char* guiArgv[] = {guiName, nullptr};
    if ((display && *display) || (wayland && *wayland) || (platform && *platform))
        gui = std::make_unique<QGuiApplication>(guiArgc, guiArgv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RegisterScenes();
    benchmark::RunSpecifiedBenchmarks();
    if (const char* path = std::getenv("BRELLOW_BENCH_DRAW_TIMES")) {
        WriteDrawTimes(path);
    } else if (gui) {
        // The one-thread llvmpipe run of the same scenes, then the table.
        std::string filter = "^Llvmpipe/";
        if (const std::string asked = benchmark::GetBenchmarkFilter(); !asked.empty() && asked != "." && asked != "all")
            filter = asked;
        PrintRatios(OneThreadDrawTimes(filter));
    }
    benchmark::Shutdown();
    return 0;
}
