// The device scenes at 1024 x 768 through both devices in one program: the
// software device on the memory backend and the hardware device on OpenGL
// (Mesa's llvmpipe under Xvfb). Each iteration renders the whole scene (its
// textures and buffers made, the frame drawn and read back), as the scene
// tests do. llvmpipe takes its thread count from LP_NUM_THREADS when the GL
// context is made, so the comparison runs the program twice:
//   LP_NUM_THREADS=0 xvfb-run -a build/release/bench/bench_devices   (one thread)
//   xvfb-run -a build/release/bench/bench_devices                    (its default threads)
// Each run labels the hardware results with the renderer and the thread
// setting it saw.

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QWindow>

#include "core/io/DataFileSystem.h"
#include "core/text/PathUtils.h"
#include "engine/device/FrameworkEffect.h"
#include "engine/device/HwDevice.h"
#include "engine/device/RenderHost.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"
#include "engine/soft/SwDevice.h"
#include "platform/gfx/gl/GlBackend.h"
#include "platform/gfx/memory/MemoryBackend.h"
// The scenes are test code outside the libraries; the benchmark builds them in.
#include "platform/gfx/gl/GfxApiFactory.h"
#include "testkit/DeviceScenes.h"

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
class BenchHost : public RenderHost
{
public:
    bool GetWindowScreenRect(GfxWindow, GfxRect& rect) const override
    {
        rect = GfxRect{0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
        return true;
    }
};

// The hardware device reads every finished frame back from its render target
// (the scene runner's surface lock cannot read an OpenGL back buffer), which
// also waits for the frame to be drawn.
class BenchHwDevice : public HwDevice
{
public:
    void EndScene(DrawContext& context) override
    {
        HwDevice::EndScene(context);
        if (Capture != CaptureCapturing)
            GlDevice::ReadSurface(RenderTarget, &lastFrame);
    }
    Image32 lastFrame;
};

void BM_SoftwareDevice(benchmark::State& state, const DeviceScene& scene)
{
    GfxSetApiFactory([](GfxBackend) -> GfxApi* {
        MemoryApiOptions options;
        options.windowRect = [](GfxWindow window, GfxRect* rect) {
            if (!window || !rect)
                return false;
            *rect = GfxRect{0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
            return true;
        };
        return GfxCreateMemoryApi(options);
    });
    // Scenes with models find their textures and models through the registries.
    Resources::Get().CreateRegistries();
    {
        SwDevice device;
        static int windowTag = 0;
        if (!device.Init(reinterpret_cast<GfxWindow>(&windowTag), nullptr) || device.Viewport.Width != kWidth) {
            state.SkipWithError("no software device");
        } else {
            SceneRun run(device, kWidth, kHeight);
            run.setFrameRenderer = [](std::function<void()> render) {
                SwDevice::GetHooks().renderFrame = std::move(render);
            };
            run.setImageContent = [](std::function<void(DrawContext&)> draw) {
                SwDevice::GetHooks().drawScene = std::move(draw);
            };
            for (auto _ : state) {
                Image32 picture = scene.render(run);
                benchmark::DoNotOptimize(picture);
            }
        }
        SwDevice::GetHooks() = SwDevice::Hooks{};
    }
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
        RenderHost::Install(&host);
        // The scenes run on whatever OpenGL the machine has, Mesa's processor
        // renderer included (the variable is kept when set).
        ::setenv("BRELLOW_SOFTWARE_GL", "1", 0);
        GfxSetApiFactory([](GfxBackend) -> GfxApi* { return GlApi::Create(); });
        Resources::Get().CreateRegistries();
        QWindow window;
        window.resize(static_cast<int>(kWidth), static_cast<int>(kHeight));
        {
            auto device = std::make_unique<BenchHwDevice>();
            if (!device->Init(reinterpret_cast<GfxWindow>(&window), nullptr) || device->Viewport.Width != kWidth) {
                state.SkipWithError("no OpenGL 3.3 hardware device");
            } else {
                const char* threads = std::getenv("LP_NUM_THREADS");
                state.SetLabel(device->GetAdapterDescription() + ", LP_NUM_THREADS=" + (threads ? threads : "default"));
                SceneRun run(*device, kWidth, kHeight);
                run.setFrameRenderer = [](std::function<void()> render) {
                    HwDevice::options.renderFrame = std::move(render);
                };
                run.setImageContent = [](std::function<void(DrawContext&)> draw) {
                    HwDevice::options.drawObjectOrScene = [draw](DrawContext& context, Model*) { draw(context); };
                };
                for (auto _ : state) {
                    Image32 picture = scene.render(run);
                    benchmark::DoNotOptimize(picture);
                    benchmark::DoNotOptimize(device->lastFrame);
                }
            }
            HwDevice::options = HwDevice::Options{};
            device.reset();
        }
        Resources::Get().DeleteRegistries();
        FrameworkEffect::ReleasePool();
        GfxSetApiFactory({});
        RenderHost::Install(nullptr);
    }
    SetHomeFolder(previousHome);
}

void RegisterScenes()
{
    for (const DeviceScene& original : DeviceScenes()) {
        const DeviceScene scene = AtBenchSize(original);
        benchmark::RegisterBenchmark((std::string("Software/") + scene.name).c_str(), [scene](benchmark::State& state) {
            BM_SoftwareDevice(state, scene);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Llvmpipe/") + scene.name).c_str(), [scene](benchmark::State& state) {
            BM_HardwareDevice(state, scene);
        })->Unit(benchmark::kMillisecond);
    }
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
    benchmark::Shutdown();
    return 0;
}
