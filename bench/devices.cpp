// The device scenes and a large scene (the sky, a terrain of 131,072 triangles and 1,000 models) through both
// devices in one program, at 640 x 480, 1024 x 768 and 1920 x 1080: the software device on the memory backend
// with 1, 2, 4 and 8 drawing threads, and the hardware device on OpenGL (Mesa's llvmpipe under Xvfb, with its
// default threads). Each device and its targets are made once per benchmark; an iteration renders the whole
// scene (its textures and buffers made, the frames drawn and read back, what it made let go), and the time
// reported is the drawing alone: BeginScene to the end of EndScene, for the hardware device until OpenGL has
// finished the frame. Read-back and the rest are counters beside it. The program ends with a table per size:
// the drawing times, the software device's speed-up on 8 threads over 1, and its time over llvmpipe's:
//   xvfb-run -a build/bench/bench/bench_devices [--benchmark_filter=...]
//
// Beside the scenes, "labels-and-sprites" is a frame of what the outline objects and tools draw most: 200 labels
// from the font cache (100 texts, each twice, so every frame after the first finds its texts painted) and 1,000
// sprites at projected points.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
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
#include "engine/mesh/MeshVertex.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "engine/soft/SwDevice.h"
#include "engine/text/FontCache.h"
#include "platform/gfx/gl/GlBackend.h"
// The scenes are test code outside the libraries; the benchmark builds them in.
#include "platform/gfx/gl/GfxApiFactory.h"
#include "testkit/DeviceScenes.h"
#include "testkit/SceneRunHost.h"
#include "testkit/SoftSceneRunner.h"

namespace {

struct BenchSize
{
    uint32_t width;
    uint32_t height;
};
constexpr BenchSize kSizes[] = {{640, 480}, {1024, 768}, {1920, 1080}};
constexpr int32_t kThreads[] = {1, 2, 4, 8};

DeviceScene AtSize(const DeviceScene& scene, const BenchSize& size)
{
    DeviceScene sized = scene;
    sized.width = size.width;
    sized.height = size.height;
    return sized;
}

std::string SizeName(uint32_t width, uint32_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// The host of the software device's scenes: the scene run's answers, the drawing threads asked for.
class SoftwareBenchHost : public SceneRunHost
{
public:
    explicit SoftwareBenchHost(int32_t threads) : threads(threads) {}
    int32_t GetSoftwareThreads() const override { return threads; }

private:
    int32_t threads;
};

// The host of the hardware device's scenes: default lights and settings, a view of the scene's size.
class BenchHost : public SceneRunHost
{
public:
    BenchHost(uint32_t width, uint32_t height) : width(width), height(height) {}
    bool GetWindowScreenRect(GfxWindow, GfxRect& rect) const override
    {
        rect = GfxRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
        return true;
    }

private:
    uint32_t width;
    uint32_t height;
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

// A texel of a hashed pattern: a picture of some detail at every level.
uint32_t Pattern(uint32_t seed, uint32_t level, uint32_t x, uint32_t y)
{
    uint32_t h = (x * 73856093u) ^ (y * 19349663u) ^ (level * 83492791u) ^ seed;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return 0xFF000000u | (h & 0x3F3F3Fu) | (seed & 0xC0C0C0u);
}

// The large scene of a walkthrough: the sky (a cube around the eye, the sky box's mode), a terrain of 256 x 256
// cells (131,072 triangles, lit, a texture of 256 x 256 and its levels) and 1,000 models (boxes of 12 triangles
// under a texture of their own) standing on it, seen from above one edge.
Image32 LargeScene(SceneRun& run)
{
    Device& device = run.device;
    Texture* sky = run.MakeTexture("large_sky", 256, 256, 1, D3DFMT_X8R8G8B8, [](uint32_t, uint32_t x, uint32_t y) {
        return 0xFF5080C0u + (y / 4) + ((x / 64) << 8);
    });
    Texture* ground =
        run.MakeTexture("large_ground", 256, 256, 0, D3DFMT_A8R8G8B8,
                        [](uint32_t level, uint32_t x, uint32_t y) { return Pattern(0x20A040, level, x, y); });
    Texture* walls =
        run.MakeTexture("large_model", 128, 128, 0, D3DFMT_A8R8G8B8,
                        [](uint32_t level, uint32_t x, uint32_t y) { return Pattern(0xC06020, level, x, y); });
    // The sky cube, 12 triangles facing in.
    std::vector<MeshVertex> skyVertices;
    std::vector<uint16_t> skyIndices;
    auto face = [](std::vector<MeshVertex>& vertices, std::vector<uint16_t>& indices, const Vec3& origin,
                   const Vec3& along, const Vec3& across) {
        const auto first = static_cast<uint16_t>(vertices.size());
        Vec3 normal = along.Cross(across);
        normal.NormalizeVec3();
        vertices.emplace_back(origin, normal, 0.0f, 0.0f);
        vertices.emplace_back(origin + along, normal, 1.0f, 0.0f);
        vertices.emplace_back(origin + along + across, normal, 1.0f, 1.0f);
        vertices.emplace_back(origin + across, normal, 0.0f, 1.0f);
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<uint16_t>(first + i));
    };
    auto box = [&face](std::vector<MeshVertex>& vertices, std::vector<uint16_t>& indices, float size, bool inward) {
        const float h = size / 2;
        const Vec3 x(size, 0, 0), y(0, size, 0), z(0, 0, size);
        const Vec3 o(-h, -h, -h);
        const Vec3 faces[6][3] = {{o, y, x}, {o + z, x, y}, {o, z, y}, {o + x, y, z}, {o, x, z}, {o + y, z, x}};
        for (const auto& f : faces)
            inward ? face(vertices, indices, f[0], f[2], f[1]) : face(vertices, indices, f[0], f[1], f[2]);
    };
    box(skyVertices, skyIndices, 400.0f, true);
    GfxVertexBuffer* skyBuffer =
        run.MakeVertexBuffer(skyVertices.data(), static_cast<uint32_t>(skyVertices.size() * sizeof(MeshVertex)));
    GfxIndexBuffer* skyIndexBuffer = run.MakeIndexBuffer(skyIndices);
    std::vector<MeshVertex> modelVertices;
    std::vector<uint16_t> modelIndices;
    box(modelVertices, modelIndices, 1.2f, false);
    GfxVertexBuffer* modelBuffer =
        run.MakeVertexBuffer(modelVertices.data(), static_cast<uint32_t>(modelVertices.size() * sizeof(MeshVertex)));
    GfxIndexBuffer* modelIndexBuffer = run.MakeIndexBuffer(modelIndices);
    // The terrain in four bands of 64 rows of cells (16-bit indices).
    constexpr uint32_t kCells = 256;
    constexpr uint32_t kSide = kCells + 1;
    constexpr uint32_t kBandRows = 64;
    auto height = [](float x, float z) { return 3.0f * std::sin(x * 0.11f) * std::cos(z * 0.07f); };
    struct Band
    {
        GfxVertexBuffer* vertices;
        GfxIndexBuffer* indices;
        uint32_t vertexCount;
        uint32_t triangleCount;
    };
    std::vector<Band> bands;
    for (uint32_t band = 0; band < kCells / kBandRows; ++band) {
        std::vector<MeshVertex> v;
        for (uint32_t row = band * kBandRows; row <= (band + 1) * kBandRows; ++row) {
            for (uint32_t column = 0; column < kSide; ++column) {
                const float x = (static_cast<float>(column) - kCells / 2.0f) * 0.5f;
                const float z = (static_cast<float>(row) - kCells / 2.0f) * 0.5f;
                Vec3 normal(-0.33f * std::cos(x * 0.11f) * std::cos(z * 0.07f), 1.0f,
                            0.21f * std::sin(x * 0.11f) * std::sin(z * 0.07f));
                normal.NormalizeVec3();
                v.emplace_back(Vec3(x, height(x, z), z), normal, static_cast<float>(column) / 16.0f,
                               static_cast<float>(row) / 16.0f);
            }
        }
        std::vector<uint16_t> idx;
        for (uint32_t y = 0; y < kBandRows; ++y) {
            for (uint32_t x = 0; x < kCells; ++x) {
                const auto a = static_cast<uint16_t>(y * kSide + x);
                const auto b = static_cast<uint16_t>(a + 1);
                const auto c = static_cast<uint16_t>(a + kSide);
                const auto d = static_cast<uint16_t>(c + 1);
                for (uint16_t i : {a, c, d, a, d, b})
                    idx.push_back(i);
            }
        }
        bands.push_back({run.MakeVertexBuffer(v.data(), static_cast<uint32_t>(v.size() * sizeof(MeshVertex))),
                         run.MakeIndexBuffer(idx), static_cast<uint32_t>(v.size()),
                         static_cast<uint32_t>(idx.size() / 3)});
    }
    ViewMatrix view;
    view.LookAt(Vec3(0, 45, -80), Vec3(0, 0, 10), Vec3(0, 1, 0));
    Matrix projection;
    Matrix::SetPerspective(projection, 1.0f, static_cast<float>(run.width) / static_cast<float>(run.height), 0.5f,
                           500.0f);
    return run.Frame(view, projection, [&](DrawContext&) {
        const Vec3 toward(0.3f, -1.0f, 0.4f);
        device.SetLightDir(toward.TransformNormal(view.matrix).Normalized());
        const float ambient[3] = {0.35f, 0.35f, 0.4f};
        const float diffuse[3] = {0.8f, 0.8f, 0.75f};
        device.SetLightAmbient(ambient);
        device.SetLightDiffuse(diffuse);
        auto transforms = [&](const Matrix& world) {
            const Matrix worldView = world * view.matrix;
            const Matrix worldViewProj = worldView * projection;
            device.SetTransforms(&world, &view.matrix, &projection, &worldView, &worldViewProj);
        };
        // The sky around the eye.
        Matrix skyWorld;
        const Vec3 eye = view.GetEye();
        skyWorld.SetTranslationXYZ(eye.x, eye.y, eye.z);
        transforms(skyWorld);
        device.SetTexture0(sky);
        device.SetRenderMode(RenderModeSkybox);
        device.SetVertexStream(skyBuffer);
        device.SetIndices(skyIndexBuffer);
        device.DrawIndexedTriList(static_cast<uint32_t>(skyVertices.size()),
                                  static_cast<uint32_t>(skyIndices.size() / 3));
        // The terrain.
        transforms(Matrix());
        device.SetTexture0(ground);
        device.SetRenderMode(RenderModeModel);
        for (const Band& band : bands) {
            device.SetVertexStream(band.vertices);
            device.SetIndices(band.indices);
            device.DrawIndexedTriList(band.vertexCount, band.triangleCount);
        }
        // The models, 40 x 25 on the ground.
        device.SetTexture0(walls);
        device.SetVertexStream(modelBuffer);
        device.SetIndices(modelIndexBuffer);
        for (int i = 0; i < 1000; ++i) {
            const float x = (static_cast<float>(i % 40) - 19.5f) * 3.0f;
            const float z = (static_cast<float>(i / 40) - 12.0f) * 4.5f;
            Matrix world;
            world.SetTranslationXYZ(x, height(x, z) + 0.6f, z);
            transforms(world);
            device.DrawIndexedTriList(static_cast<uint32_t>(modelVertices.size()),
                                      static_cast<uint32_t>(modelIndices.size() / 3));
        }
    });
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

void BM_SoftwareDevice(benchmark::State& state, const DeviceScene& scene, int32_t threads, const std::string& name)
{
    UseMemoryWindowOfSize(scene.width, scene.height);
    // Scenes with models find their textures and models through the registries.
    Resources::Get().CreateRegistries();
    ::unsetenv("BRELLOW_SOFTWARE_THREADS");
    {
        SoftwareBenchHost host(threads);
        ScopedInstall<RenderHost> install(&host);
        SwDevice device;
        static int windowTag = 0;
        if (!device.Init(reinterpret_cast<GfxWindow>(&windowTag), nullptr) || device.Viewport.Width != scene.width) {
            state.SkipWithError("no software device");
        } else {
            SceneRun run(device, scene.width, scene.height);
            host.Attach(run);
            RenderIterations(state, run, scene, name);
            state.counters["threads"] = threads;
        }
    }
    ReleaseLabelCache();
    Resources::Get().DeleteRegistries();
    GfxSetApiFactory({});
}

void BM_HardwareDevice(benchmark::State& state, const DeviceScene& scene, const std::string& name)
{
    if (!QCoreApplication::instance()) {
        state.SkipWithError("no display for an OpenGL context");
        return;
    }
    const std::string previousHome = HomeFolder();
    SetHomeFolder(std::string(BRELLOW_SOURCE_DIR) + "/");
    {
        DataFileSystem files;
        BenchHost host(scene.width, scene.height);
        ScopedInstall<RenderHost> install(&host);
        // The scenes run on whatever OpenGL the machine has, Mesa's processor
        // renderer included (the variable is kept when set).
        ::setenv("BRELLOW_SOFTWARE_GL", "1", 0);
        GfxSetApiFactory([](GfxBackend) -> GfxApi* { return GlApi::Create(); });
        Resources::Get().CreateRegistries();
        QWindow window;
        window.resize(static_cast<int>(scene.width), static_cast<int>(scene.height));
        {
            auto device = std::make_unique<HwDevice>();
            if (!device->Init(reinterpret_cast<GfxWindow>(&window), nullptr) || device->Viewport.Width != scene.width) {
                state.SkipWithError("no OpenGL 3.3 hardware device");
            } else {
                const char* threads = std::getenv("LP_NUM_THREADS");
                state.SetLabel(device->GetAdapterDescription() + ", LP_NUM_THREADS=" + (threads ? threads : "default"));
                SceneRun run(*device, scene.width, scene.height);
                host.Attach(run);
                // OpenGL draws after the calls return: the frame counts as
                // drawn once the context has finished it.
                run.waitForDevice = [] {
                    if (QOpenGLContext* context = QOpenGLContext::currentContext())
                        context->functions()->glFinish();
                };
                RenderIterations(state, run, scene, name);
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

// Every scene of the table: the device scenes, the labels and sprites, the large scene.
std::vector<DeviceScene> BenchScenes()
{
    std::vector<DeviceScene> scenes = DeviceScenes();
    scenes.push_back(DeviceScene{"labels-and-sprites", 0, 0, LabelsAndSprites});
    scenes.push_back(DeviceScene{"large-scene", 0, 0, LargeScene});
    return scenes;
}

std::string SoftwareName(const DeviceScene& scene, int32_t threads)
{
    return std::string("Software/") + scene.name + "/" + SizeName(scene.width, scene.height) +
           "/threads:" + std::to_string(threads);
}

std::string HardwareName(const DeviceScene& scene)
{
    return std::string("Llvmpipe/") + scene.name + "/" + SizeName(scene.width, scene.height);
}

void RegisterScenes()
{
    for (const BenchSize& size : kSizes) {
        for (const DeviceScene& original : BenchScenes()) {
            const DeviceScene scene = AtSize(original, size);
            for (int32_t threads : kThreads) {
                const std::string name = SoftwareName(scene, threads);
                benchmark::RegisterBenchmark(
                    name.c_str(),
                    [scene, threads, name](benchmark::State& state) { BM_SoftwareDevice(state, scene, threads, name); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime();
            }
            const std::string name = HardwareName(scene);
            benchmark::RegisterBenchmark(
                name.c_str(), [scene, name](benchmark::State& state) { BM_HardwareDevice(state, scene, name); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        }
    }
}

// The closing table: per size and scene the drawing times on 1, 2, 4 and 8 threads and llvmpipe's, the speed-up
// on 8 threads over 1 and the time on 8 threads over llvmpipe's (geometric means at the end of each size).
void PrintTable()
{
    const auto& times = DrawTimes();
    for (const BenchSize& size : kSizes) {
        bool header = false;
        double speedups = 1.0;
        double ratios = 1.0;
        int counted = 0;
        for (const DeviceScene& original : BenchScenes()) {
            const DeviceScene scene = AtSize(original, size);
            double ms[4] = {};
            bool complete = true;
            for (size_t i = 0; i < std::size(kThreads); ++i) {
                const auto found = times.find(SoftwareName(scene, kThreads[i]));
                complete = complete && found != times.end() && found->second > 0;
                ms[i] = complete ? found->second : 0.0;
            }
            const auto hardware = times.find(HardwareName(scene));
            if (!complete)
                continue;
            if (!header) {
                std::printf("\nDrawing alone, ms per scene at %s\n", SizeName(size.width, size.height).c_str());
                std::printf("%-20s %9s %9s %9s %9s %10s %9s %10s\n", "scene", "1 thread", "2", "4", "8", "llvmpipe",
                            "8 vs 1", "8/llvmpipe");
                header = true;
            }
            const double llvmpipe = hardware != times.end() ? hardware->second : 0.0;
            const double speedup = ms[0] / ms[3];
            std::printf("%-20s %9.3f %9.3f %9.3f %9.3f %10.3f %8.2fx %10.3f\n", scene.name, ms[0], ms[1], ms[2], ms[3],
                        llvmpipe, speedup, llvmpipe > 0 ? ms[3] / llvmpipe : 0.0);
            speedups *= speedup;
            if (llvmpipe > 0)
                ratios *= ms[3] / llvmpipe;
            ++counted;
        }
        if (counted > 0)
            std::printf("%-20s %9s %9s %9s %9s %10s %8.2fx %10.3f\n", "geometric mean", "", "", "", "", "",
                        std::pow(speedups, 1.0 / counted), std::pow(ratios, 1.0 / counted));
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
    PrintTable();
    benchmark::Shutdown();
    return 0;
}
