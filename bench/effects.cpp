// The live things of the walkthrough at 1024 x 768:
//   "Effects": 20 emitters of 200 particles simulated and drawn and a 64 x 64
//   water grid stepped, one frame per iteration, on the software device.
//   "StandardScene": the sky, 1,000 copies of the default model on a grid,
//   20 emitters of 200 particles, a 64 x 64 water surface and one corona,
//   drawn by the software device and by the hardware device (Mesa's llvmpipe
//   under Xvfb).
// An iteration is one walkthrough frame 1/30 s after the last: the effects'
// simulation, then BeginScene to the end of EndScene (for the hardware device
// until OpenGL has finished the frame). Reading the picture back is a counter
// beside it. The emitters run for 300 frames before the timing, so that every
// one of them holds its 200 particles.
//   xvfb-run -a build/bench/bench/bench_effects

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWindow>

#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/base/FrameClock.h"
#include "core/base/ObjectTable.h"
#include "core/io/DataFileSystem.h"
#include "core/io/PropertyBag.h"
#include "core/math/Matrix.h"
#include "core/math/Random.h"
#include "core/math/ViewMatrix.h"
#include "core/text/PathUtils.h"
#include "engine/EngineClasses.h"
#include "engine/device/FrameworkEffect.h"
#include "engine/device/HwDevice.h"
#include "engine/device/RenderHost.h"
#include "engine/effects/Corona.h"
#include "engine/effects/EffectHost.h"
#include "engine/effects/ParticleEmitter.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Resources.h"
#include "engine/soft/SwDevice.h"
#include "engine/water/WaterSurface.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "platform/gfx/gl/GlBackend.h"
#include "testkit/DeviceScenes.h"
#include "testkit/SoftSceneRunner.h"

namespace {

// The calling thread's processor time in seconds: on a machine shared with
// other work it shows what the software device, which draws on the calling
// thread, spent itself.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;
constexpr float kFrameTime = 1.0f / 30.0f;
constexpr int kEmitters = 20;
constexpr int kParticles = 200;
constexpr int kWaterSize = 64;
constexpr float kWaterCell = 4.0f;
constexpr int kModelColumns = 40;
constexpr int kModelRows = 25;
constexpr int kWarmUpFrames = 300;
// The sky's size: the settings' default terrain size.
constexpr float kSkySize = 2688.0f;

// The walkthrough runs; the frame is 1024 x 768.
class BenchRenderHost : public RenderHost
{
public:
    bool IsWalkthroughRunning() const override { return true; }
    bool GetWindowScreenRect(GfxWindow, GfxRect& rect) const override
    {
        rect = GfxRect{0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
        return true;
    }
    // The morning preset's environment, which the water reflects; loaded on
    // the first question (the registries exist by then).
    void GetEnvironmentMap(CubeTexture*& cube, Texture*& texture) const override
    {
        if (!environmentTexture) {
            environmentCube = Resources::GetCubeTexture("data\\envmap\\morning_env.dds");
            environmentTexture = Resources::GetTexture("data\\envmap\\morning_env.jpg");
        }
        cube = environmentCube;
        texture = environmentTexture;
    }
    mutable CubeTexture* environmentCube = nullptr;
    mutable Texture* environmentTexture = nullptr;
};

// Coronas on, lamps lit, the eye of the benchmark's camera and nothing in the
// way of a corona (the scene's line queries are the scene benchmarks' matter).
class BenchEffectHost : public EffectHost
{
public:
    bool AreCoronasEnabled() const override { return true; }
    float GetLampBrightness() const override { return 1.0f; }
    bool IsWaterAnimationStopped() const override { return false; }
    bool GetViewEye(Vec3& out) const override
    {
        out = eye;
        return true;
    }
    bool IsLineClear(const Vec3&, const Vec3&, const ObjectHandle&) override { return true; }
    Vec3 eye;
};

// A spray that keeps its particles long enough for the pool to fill: one
// particle a frame, each living 20 s, at most 200.
PropertyBag Spray()
{
    PropertyBag bag;
    bag.Add("Type", "Particle");
    bag.Add("Vel", "0,6,0");
    bag.Add("Accel", "0,-0.3,0");
    bag.Add("MaxDeltaH", "180");
    bag.Add("MaxDeltaP", "20");
    bag.Add("MinSize", "0.5");
    bag.Add("MaxSize", "1.5");
    bag.Add("MinSizeVel", "0.01");
    bag.Add("MaxSizeVel", "0.05");
    bag.Add("MinAngleVel", "-90");
    bag.Add("MaxAngleVel", "90");
    bag.Add("MinLife", "20");
    bag.Add("MaxLife", "20");
    bag.Add("ParticlesSec", "60");
    bag.Add("TexAnimFps", "8");
    bag.Add("MaxParticles", std::to_string(kParticles));
    bag.Add("Texture", "data\\effect\\drop%02d.tga");
    bag.Add("Alpha", "0.8");
    return bag;
}

// What both benchmarks draw, made on the current device and let go before
// the registries.
class EffectsWorld
{
public:
    explicit EffectsWorld(bool standardScene) : standard(standardScene)
    {
        FrameClock::Reset();
        FrameClock::SetRunningTime(10.0f);
        RandomSeed = 1;
        effectHostInstall.Install(&effectHost);
        const PropertyBag spray = Spray();
        for (int i = 0; i < kEmitters; ++i) {
            auto* emitter = static_cast<ParticleEmitter*>(ObjectTable::Get().CreateObject(ClassIds::ParticleEmitter));
            const Vec3 at(static_cast<float>(i % 5) * 30.0f - 60.0f, 0.0f, static_cast<float>(i / 5) * 30.0f - 30.0f);
            emitter->Init(spray, at, Vec3(1.0f, 1.0f, 1.0f));
            emitters.push_back(emitter);
        }
        water = std::make_unique<WaterSurface>();
        water->Build(kWaterSize, kWaterSize, 0.0f, 0.0f, 13);
        {
            MeshBufferLock<GfxVertexBuffer> lock(water->VertexBuffer, 0);
            MeshVertex* v = lock.As<MeshVertex>();
            const float half = kWaterSize * kWaterCell * 0.5f;
            for (int r = 0; r < kWaterSize; ++r) {
                for (int c = 0; c < kWaterSize; ++c)
                    v[r * kWaterSize + c] =
                        MeshVertex(Vec3(c * kWaterCell - half, 0.5f, r * kWaterCell - half), Vec3(0.0f, 1.0f, 0.0f),
                                   static_cast<float>(c) / kWaterSize, static_cast<float>(r) / kWaterSize);
            }
        }
        {
            MeshBufferLock<GfxVertexBuffer> lock(water->Colors, 0);
            uint32_t* colors = lock.As<uint32_t>();
            for (uint32_t i = 0; i < water->VertexCount; ++i)
                colors[i] = 0xB0305878u;
        }
        if (standard) {
            sky = Resources::GetModel("data\\skybox\\skybox.ism");
            model = Resources::GetModel("data\\default\\default.ism");
            const Box& bounds = model->GetBounds();
            const Vec3 extent = bounds.max - bounds.min;
            spacing = std::max({extent.x, extent.z, 1.0f}) * 1.5f;
            corona = std::make_unique<Corona>("data\\ui\\corona_garden_point.bmp", Vec3(0.0f, 20.0f, 40.0f),
                                              Vec3(0.0f, 0.0f, 1.0f), 0.0f, 0.0f, 24.0f, Corona::kUnlimited,
                                              Vec3(1.0f, 0.9f, 0.7f), ObjectHandle());
        }
        // The camera above the front of the grid, looking over the water and the sprays.
        const Vec3 eye(0.0f, 120.0f, -260.0f);
        effectHost.eye = eye;
        view.LookAt(eye, Vec3(0.0f, 0.0f, 60.0f), Vec3(0.0f, 1.0f, 0.0f));
        Matrix::SetPerspective(projection, 1.0f, static_cast<float>(kWidth) / kHeight, 1.0f, 10000.0f);
        for (int i = 0; i < kWarmUpFrames; ++i)
            Simulate();
    }
    ~EffectsWorld()
    {
        RenderList::Get().Clear();
        corona.reset();
        water.reset();
        for (ParticleEmitter* emitter : emitters)
            ObjectTable::Get().DeleteObject(emitter);
        effectHostInstall.Restore();
        FrameClock::Reset();
    }

    // The next frame's clock, the sprays' simulation and two drops into the
    // water.
    void Simulate()
    {
        FrameClock::SetTimeStep(kFrameTime);
        FrameClock::SetRunningTime(FrameClock::GetRunningTime() + kFrameTime);
        FrameClock::SetFrameNumber(FrameClock::GetFrameNumber() + 1);
        for (ParticleEmitter* emitter : emitters)
            emitter->Simulate();
        for (int d = 0; d < 2; ++d) {
            const int32_t cell = RandomInt(1, kWaterSize - 2) * kWaterSize + RandomInt(1, kWaterSize - 2);
            water->AddDrop(cell, 0.5f);
        }
        if (corona)
            corona->Update();
    }

    void Draw(DrawContext& context)
    {
        if (standard) {
            DrawSky(context);
            Matrix at;
            for (int i = 0; i < kModelColumns * kModelRows; ++i) {
                at.SetIdentity();
                at.SetTranslationXYZ((static_cast<float>(i % kModelColumns) - kModelColumns * 0.5f) * spacing, 0.0f,
                                     (static_cast<float>(i / kModelColumns) - kModelRows * 0.5f) * spacing);
                context.PushTransform(at, true);
                model->Draw(context);
                context.PopTransform();
            }
        }
        water->Draw(context);
        for (ParticleEmitter* emitter : emitters)
            emitter->Draw(context);
        if (corona)
            corona->Draw(context);
    }

    int LiveParticles() const
    {
        int live = 0;
        for (const ParticleEmitter* emitter : emitters)
            live += emitter->GetLiveCount();
        return live;
    }

    ViewMatrix view;
    Matrix projection;

private:
    // The sky model around the eye: the camera without its translation, the
    // model at the terrain's size, then the frame's own context again.
    void DrawSky(DrawContext& context)
    {
        Matrix skyView = context.view;
        skyView._41 = 0.0f;
        skyView._42 = 0.0f;
        skyView._43 = 0.0f;
        {
            DrawContext skyContext{ViewMatrix(skyView), projection, context.viewport};
            Matrix world;
            world.SetDiagonal(kSkySize, kSkySize, kSkySize);
            if (ModelNode* root = sky->GetRootNode())
                root->SetTransform(world);
            sky->Draw(skyContext);
        }
        context.Apply();
    }

    bool standard;
    BenchEffectHost effectHost;
    ScopedInstall<EffectHost> effectHostInstall;
    std::vector<ParticleEmitter*> emitters;
    std::unique_ptr<WaterSurface> water;
    std::unique_ptr<Corona> corona;
    Model* sky = nullptr;
    Model* model = nullptr;
    float spacing = 10.0f;
};

void Frames(benchmark::State& state, SceneRun& run, bool standard, const std::string& name)
{
    EffectsWorld world(standard);
    // Once untimed: llvmpipe compiles its shaders at their first draws.
    world.Simulate();
    run.Frame(world.view, world.projection, [&](DrawContext& context) { world.Draw(context); });
    double simulated = 0;
    double drawn = 0;
    double readBack = 0;
    double threadTime = 0;
    double simulationThreadTime = 0;
    double drawThreadTime = 0;
    Image32 last;
    for (auto _ : state) {
        run.times = SceneRun::FrameTimes{};
        const double threadStart = ThreadSeconds();
        const auto start = std::chrono::steady_clock::now();
        world.Simulate();
        const double simulation = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        simulationThreadTime += ThreadSeconds() - threadStart;
        Image32 picture = run.Frame(world.view, world.projection, [&](DrawContext& context) { world.Draw(context); });
        benchmark::DoNotOptimize(picture);
        threadTime += ThreadSeconds() - threadStart;
        last = std::move(picture);
        state.SetIterationTime(simulation + run.times.drawSeconds);
        simulated += simulation;
        drawn += run.times.drawSeconds;
        readBack += run.times.readBackSeconds;
        drawThreadTime += run.times.drawThreadSeconds;
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["simulate_ms"] = simulated / n * 1000.0;
    state.counters["draw_ms"] = drawn / n * 1000.0;
    state.counters["readback_ms"] = readBack / n * 1000.0;
    // The thread's processor time for the whole frame, reading back included.
    state.counters["thread_cpu_ms"] = threadTime / n * 1000.0;
    // The thread's processor time for what the iteration's time counts (the
    // simulation and the drawing): the software device's own cost on a
    // machine busy with other work.
    state.counters["frame_cpu_ms"] = (simulationThreadTime + drawThreadTime) / n * 1000.0;
    state.counters["particles"] = world.LiveParticles();
    // BRELLOW_BENCH_PICTURES=folder keeps the last frame of each benchmark
    // as a PNG, to see what was measured.
    if (const char* folder = std::getenv("BRELLOW_BENCH_PICTURES")) {
        ImageCodec::SaveFile(std::string(folder) + "/" + name + ".png", last, ImageFileFormat::Png);
    }
    run.ReleaseMade();
}

// The program-wide state of one benchmark: the repository's data folder, the
// engine's classes, the hosts and fresh registries.
class BenchEnvironment
{
public:
    BenchEnvironment()
    {
        static const bool registered = [] {
            InstallEngineClasses();
            ClassTable::RegisterAll(ClassRegistry::Get());
            return true;
        }();
        (void)registered;
        previousHome = HomeFolder();
        SetHomeFolder(std::string(BRELLOW_SOURCE_DIR) + "/");
        files = std::make_unique<DataFileSystem>();
        hostInstall.Install(&host);
    }
    ~BenchEnvironment()
    {
        ObjectTable::Get().Reset();
        hostInstall.Restore();
        files.reset();
        SetHomeFolder(previousHome);
    }

private:
    std::string previousHome;
    std::unique_ptr<DataFileSystem> files;
    BenchRenderHost host;
    ScopedInstall<RenderHost> hostInstall;
};

void BM_Software(benchmark::State& state, bool standard)
{
    BenchEnvironment environment;
    UseMemoryWindowOfSize(kWidth, kHeight);
    Resources::Get().CreateRegistries();
    {
        SwDevice device;
        static int windowTag = 0;
        if (!device.Init(reinterpret_cast<GfxWindow>(&windowTag), nullptr) || device.Viewport.Width != kWidth) {
            state.SkipWithError("no software device");
        } else {
            SceneRun run(device, kWidth, kHeight);
            Frames(state, run, standard, standard ? "software-standard-scene" : "software-effects");
        }
    }
    Resources::Get().DeleteRegistries();
    GfxSetApiFactory({});
}

void BM_Hardware(benchmark::State& state, bool standard)
{
    if (!QCoreApplication::instance()) {
        state.SkipWithError("no display for an OpenGL context");
        return;
    }
    BenchEnvironment environment;
    // Whatever OpenGL the machine has, Mesa's processor renderer included.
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
            run.waitForDevice = [] {
                if (QOpenGLContext* context = QOpenGLContext::currentContext())
                    context->functions()->glFinish();
            };
            Frames(state, run, standard, standard ? "llvmpipe-standard-scene" : "llvmpipe-effects");
        }
        device.reset();
    }
    Resources::Get().DeleteRegistries();
    FrameworkEffect::ReleasePool();
    GfxSetApiFactory({});
}

} // namespace

int main(int argc, char** argv)
{
    // The GUI application before any OpenGL context; without a display the
    // hardware benchmark reports an error instead of aborting the program.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::unique_ptr<QGuiApplication> gui;
    static int guiArgc = 1;
    static char guiName[] = "bench_effects";
    static char* guiArgv[] = {guiName, nullptr};
    if ((display && *display) || (wayland && *wayland) || (platform && *platform))
        gui = std::make_unique<QGuiApplication>(guiArgc, guiArgv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RegisterBenchmark("Software/Effects", [](benchmark::State& s) { BM_Software(s, false); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("Software/StandardScene", [](benchmark::State& s) { BM_Software(s, true); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("Llvmpipe/StandardScene", [](benchmark::State& s) { BM_Hardware(s, true); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
