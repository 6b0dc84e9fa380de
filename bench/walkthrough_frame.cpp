// A walkthrough frame of the default lot (448 x 448 samples, 14 x 14 tiles) on the software device at 1024 x 768:
// the eye at walking height over a gently rolling relief in which every fourth tile is rough, the terrain pass
// (tiles by distance, borders), its lightmap pass over a baked lightmap, and the sky around the eye. Goal: under
// 33 ms (30 frames a second); the triangles the terrain sent are a counter beside it. In the same run, as the
// references that make the figure comparable across machines: the lot top-down outside the walkthrough (every tile
// at its flatness level), and the rasterizer's grid scene (bench_software_device's BM_TerrainGrid: a grid of
// 131,072 triangles). The walkthrough frame is measured again with the walker's help panel drawn over it, which is
// what the walkthrough tool adds to the frame. The drawing is on one thread, as the software device's walkthrough
// runs by default here.
//   build/bench/bench/bench_walkthrough_frame

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/base/App.h"
#include "app/document/Settings.h"
#include "app/document/objects/SceneHost.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "core/io/DataFileSystem.h"
#include "core/math/Matrix.h"
#include "core/math/ViewMatrix.h"
#include "engine/EngineClasses.h"
#include "engine/device/RenderHost.h"
#include "engine/draw/SpriteDrawing.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "engine/soft/SoftRasterizer.h"
#include "engine/soft/SwDevice.h"
#include "objects/ObjectClasses.h"
#include "objects/terrain/Terrain.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "platform/settings/MemorySettingsStore.h"
#include "testkit/SoftSceneRunner.h"

namespace {

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;

// One drawing thread, as the frames of the other software benchmarks are compared.
class OneThreadHost : public RenderHost
{
public:
    int32_t GetSoftwareThreads() const override { return 1; }
};

// The scene as the terrain sees it: itself, and whether the walkthrough runs.
class LotHost : public SceneHost
{
public:
    Object* GetTerrain() const override { return terrain; }
    bool IsWalkthroughRunning() const override { return walkthrough; }
    Terrain* terrain = nullptr;
    bool walkthrough = false;
};

// The software device over a 1024 x 768 memory window, the bundled data, the default lot with its relief and
// lightmap, and the sky model; everything made once for all benchmarks.
class Lot
{
public:
    Lot()
    {
        files = std::make_unique<DataFileSystem>([] { return std::string(BRELLOW_SOURCE_DIR) + "/"; });
        UseMemoryWindowOfSize(kWidth, kHeight);
        renderInstall.Install(&renderHost);
        Resources::Get().CreateRegistries();
        static const bool registered = [] {
            InstallEngineClasses();
            InstallObjectClasses();
            ClassTable::RegisterAll(ClassRegistry::Get());
            return true;
        }();
        (void)registered;
        settings = std::make_unique<Settings>(store);
        device = std::make_unique<SwDevice>();
        static int window = 0;
        ok = device->Init(reinterpret_cast<GfxWindow>(&window), nullptr);
        if (!ok)
            return;
        sceneInstall.Install(&host);
        ObjectTable::Get().Reset();
        terrain = static_cast<Terrain*>(ObjectTable::Get().CreateObject(ClassIds::Terrain));
        host.terrain = terrain;
        MakeRelief();
        Bake();
        sky = Resources::GetModelInstance("data\\skybox\\skybox.ism", "bench_sky");
        if (sky) {
            sky->AddRef();
            Matrix world;
            world.SetDiagonal(Terrain::kDefaultSize, Terrain::kDefaultSize, Terrain::kDefaultSize);
            if (ModelNode* root = sky->GetRootNode())
                root->SetTransform(world);
        }
    }
    ~Lot()
    {
        if (sky) {
            sky->Unload();
            sky->Release();
        }
        if (terrain)
            ObjectTable::Get().DeleteObject(terrain);
        sceneInstall.Restore();
        device.reset();
        settings.reset();
        Resources::Get().DeleteRegistries();
        renderInstall.Restore();
        GfxSetApiFactory({});
    }

    // Every fourth tile rough (ripples of 14 units: level 2 by its flatness); the others roll gently (3 units).
    void MakeRelief()
    {
        int16_t* samples = terrain->GetHeights();
        const int w = terrain->GetWidth(), h = terrain->GetHeight();
        for (int z = 0; z < h; ++z)
            for (int x = 0; x < w; ++x) {
                const int tx = std::min(x / Terrain::kTileCells, terrain->GetTilesX() - 1);
                const int tz = std::min(z / Terrain::kTileCells, terrain->GetTilesZ() - 1);
                const bool rough = (tx + 2 * tz) % 4 == 0;
                const float fx = static_cast<float>(x), fz = static_cast<float>(z);
                float height = 30.0f * std::sin(fx * 0.02f) * std::cos(fz * 0.015f) + 40.0f;
                height += (rough ? 14.0f : 3.0f) * std::sin(fx * 0.9f) * std::cos(fz * 0.7f);
                samples[z * w + x] = static_cast<int16_t>(std::lround(16.0f * height));
            }
        for (int tz = 0; tz < terrain->GetTilesZ(); ++tz)
            for (int tx = 0; tx < terrain->GetTilesX(); ++tx)
                terrain->ComputeTileLod(tx, tz);
        terrain->ComputeVertexShade();
    }

    void Bake()
    {
        LightmapBuilder builder(1, Vec3(0.3f, -1.0f, 0.2f), Vec3(0.3f, 0.3f, 0.3f), Vec3(0.7f, 0.7f, 0.7f));
        builder.CreateGrid(Box(Vec3(0, -10, 0), Vec3(terrain->GetExtent().x, 200, terrain->GetExtent().z)));
        builder.SetPass(3);
        terrain->ComputeLighting(builder);
    }

    // One frame: the sky around the eye, the terrain pass, its lightmap pass.
    void Frame(const ViewMatrix& view, bool walkthrough, Texture* overlay = nullptr)
    {
        host.walkthrough = walkthrough;
        Matrix projection;
        Matrix::SetPerspective(projection, 0.8f, static_cast<float>(kWidth) / kHeight, 6.0f, 30000.0f);
        if (!device->BeginScene())
            return;
        DrawContext context(view, projection, ScreenRect(0, 0, kWidth, kHeight));
        if (sky) {
            Matrix turn = context.view;
            turn._41 = turn._42 = turn._43 = 0.0f;
            DrawContext skyContext{ViewMatrix(turn), projection, context.viewport};
            device->SetTexture0Clamped(true);
            sky->Draw(skyContext);
            device->SetTexture0Clamped(false);
            context.Apply();
        }
        terrain->Draw(context);
        terrain->DrawLightmapPass(context);
        context.FlushRenderItems();
        // The walker's help panel over the picture, at its own size in the top left corner.
        if (overlay)
            DrawScreenImage(overlay, ScreenRect(0, 0, overlay->GetWidth(), overlay->GetHeight()),
                            ScreenRect(10, 10, 10 + overlay->GetWidth(), 10 + overlay->GetHeight()), RenderModeSprite2D,
                            0xFFFFFFFFu);
        device->EndScene(context);
    }

    MemorySettingsStore store;
    std::unique_ptr<DataFileSystem> files;
    OneThreadHost renderHost;
    ScopedInstall<RenderHost> renderInstall;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<SwDevice> device;
    LotHost host;
    ScopedInstall<SceneHost> sceneInstall;
    Terrain* terrain = nullptr;
    Model* sky = nullptr;
    bool ok = false;
};

void RunFrames(benchmark::State& state, bool walkthrough, bool overlay = false)
{
    Lot lot;
    if (!lot.ok || !lot.terrain) {
        state.SkipWithError("no software device");
        return;
    }
    if (!lot.terrain->GetLightmap())
        state.SkipWithError("the lightmap was not baked");
    ViewMatrix view;
    if (walkthrough)
        view.LookAt(Vec3(300, 100, 300), Vec3(1600, 60, 1500), Vec3(0, 1, 0));
    else
        view.LookAt(Vec3(1344, 3200, 1344), Vec3(1344, 0, 1344), Vec3(0, 0, 1));
    Texture* help = overlay ? Resources::GetTexture("data\\ui\\lv_help.tga") : nullptr;
    lot.Frame(view, walkthrough, help);
    const RasterCounters before = TheRasterState.counters;
    for (auto _ : state)
        lot.Frame(view, walkthrough, help);
    const RasterCounters after = TheRasterState.counters;
    const double frames = static_cast<double>(state.iterations());
    state.counters["terrain_triangles"] = static_cast<double>(lot.terrain->GetTrianglesDrawn());
    state.counters["tiles"] = static_cast<double>(lot.terrain->GetTilesDrawn());
    state.counters["drawn_per_frame"] = static_cast<double>(after.drawn - before.drawn) / frames;
    state.counters["submitted_per_frame"] = static_cast<double>(after.submitted - before.submitted) / frames;
}

void BM_WalkthroughFrame(benchmark::State& state)
{
    RunFrames(state, true);
}
BENCHMARK(BM_WalkthroughFrame)->Unit(benchmark::kMillisecond);

// The same frame with the walker's help panel (512 x 256) over it: what the walkthrough tool adds to a frame's
// drawing (goal: under 1 ms more than the frame without it).
void BM_WalkthroughFrameWithHelp(benchmark::State& state)
{
    RunFrames(state, true, true);
}
BENCHMARK(BM_WalkthroughFrameWithHelp)->Unit(benchmark::kMillisecond);

void BM_TopDownFrame(benchmark::State& state)
{
    RunFrames(state, false);
}
BENCHMARK(BM_TopDownFrame)->Unit(benchmark::kMillisecond);

// The reference: the rasterizer's grid scene of bench_software_device (256 x 256 cells of two triangles, 131,072
// triangles, textured and lit, seen in perspective), drawn on the same device in the same run.
void BM_ReferenceGrid(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    SwDevice& device = *lot.device;
    constexpr uint32_t kCells = 256, kSide = kCells + 1, kBandRows = 64;
    auto height = [](float x, float z) { return 3.0f * std::sin(x * 0.11f) * std::cos(z * 0.07f); };
    std::vector<GfxRef<GfxVertexBuffer>> vertexBuffers;
    std::vector<GfxRef<GfxIndexBuffer>> indexBuffers;
    std::vector<uint32_t> vertexCounts, triangleCounts;
    for (uint32_t band = 0; band < kCells / kBandRows; ++band) {
        std::vector<MeshVertex> v;
        for (uint32_t row = band * kBandRows; row <= (band + 1) * kBandRows; ++row)
            for (uint32_t column = 0; column < kSide; ++column) {
                const float x = (static_cast<float>(column) - kCells / 2.0f) * 0.5f;
                const float z = (static_cast<float>(row) - kCells / 2.0f) * 0.5f;
                v.emplace_back(Vec3(x, height(x, z), z), Vec3(0, 1, 0), static_cast<float>(column) / 16.0f,
                               static_cast<float>(row) / 16.0f);
            }
        std::vector<uint16_t> indices;
        for (uint32_t y = 0; y < kBandRows; ++y)
            for (uint32_t x = 0; x < kCells; ++x) {
                const auto a = static_cast<uint16_t>(y * kSide + x), b = static_cast<uint16_t>(a + 1);
                const auto c = static_cast<uint16_t>(a + kSide), d = static_cast<uint16_t>(c + 1);
                for (uint16_t i : {a, c, d, a, d, b})
                    indices.push_back(i);
            }
        GfxRef<GfxVertexBuffer> vb;
        GfxRef<GfxIndexBuffer> ib;
        const auto vertexBytes = static_cast<uint32_t>(v.size() * sizeof(MeshVertex));
        const auto indexBytes = static_cast<uint32_t>(indices.size() * 2);
        device.CreateVertexBuffer(vertexBytes, 0, 0, D3DPOOL_MANAGED, vb.Put());
        device.CreateIndexBuffer(indexBytes, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, ib.Put());
        void* target = nullptr;
        if (GfxSucceeded(vb->Lock(0, 0, &target, 0))) {
            std::memcpy(target, v.data(), vertexBytes);
            vb->Unlock();
        }
        if (GfxSucceeded(ib->Lock(0, 0, &target, 0))) {
            std::memcpy(target, indices.data(), indexBytes);
            ib->Unlock();
        }
        vertexBuffers.push_back(vb);
        indexBuffers.push_back(ib);
        vertexCounts.push_back(static_cast<uint32_t>(v.size()));
        triangleCounts.push_back(static_cast<uint32_t>(indices.size() / 3));
    }
    Texture* texture = lot.terrain ? lot.terrain->GetGroundTexture() : nullptr;
    Material material(Color4(1, 1, 1, 1), texture, RenderModeModel, 0, 0);
    ViewMatrix camera;
    camera.LookAt(Vec3(0, 70, -95), Vec3(0, 0, 5), Vec3(0, 1, 0));
    Matrix projection;
    Matrix::SetPerspective(projection, 1.0f, static_cast<float>(kWidth) / kHeight, 1.0f, 500.0f);
    auto frame = [&] {
        if (!device.BeginScene())
            return;
        DrawContext context(camera, projection, ScreenRect(0, 0, kWidth, kHeight));
        context.ApplyWorld(Matrix::Identity());
        device.SetMaterial(material);
        device.SetTexture0(texture);
        device.SetRenderMode(RenderModeModel);
        for (size_t i = 0; i < vertexBuffers.size(); ++i) {
            device.SetVertexStream(vertexBuffers[i].Get());
            device.SetIndices(indexBuffers[i].Get());
            device.DrawIndexedTriList(vertexCounts[i], triangleCounts[i]);
        }
        device.SetVertexStream(nullptr);
        device.SetIndices(nullptr);
        device.EndScene(context);
    };
    frame();
    for (auto _ : state)
        frame();
}
BENCHMARK(BM_ReferenceGrid)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
