// The lightmap bake of a reference scene: a house-sized set of about 20,000 triangles (a rolling ground, a house
// of subdivided walls and roof slopes, 600 crates and ten vertex-lit shrubs), four lamps and the sun with
// shadows. One iteration bakes a fresh copy of the scene at the quality of the first argument with the worker
// threads of the second (0: one per core). The counters are those of the bake's log line.
//
// "ManyTexels" bakes the test kit's scene of many texels (a terrain-like grid and 300 walls, each a chart whose
// light varies texel by texel) at quality 3 on 1, 2, 4 and 8 threads; "texels" counts the lit texels of its
// sheets.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "engine/EngineClasses.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/effects/LightEffect.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "testkit/LightmapScenes.h"

namespace {

// Times the lightmap bake of in-memory models on a headless device. MeshData gathers vertices and
// indices and turns them into meshes, BenchScene hangs those meshes under a model's root, and a
// LightmapBuilder then bakes the model with four shared lamps and a sun direction. Engine set-up
// and lamps are made once, on the first call of Scene(), and serve both benchmarks, while the
// model and the builder are made anew in each iteration. Only the call to Build is timed; building
// the scene, reading the results and tearing down happen with the timer paused.
struct MeshData
{
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;

    // A grid of columns x rows cells from origin along the two edges, uv 0..1, normals from the surface.
    void AddGrid(const Vec3& origin, const Vec3& along, const Vec3& across, int columns, int rows, float bump)
    {
        // Indices are relative to the whole mesh, so a grid added to existing data starts at the
        // current vertex count. They are 16 bits wide, so one MeshData must stay within 65,536
        // vertices; the ground, at 51 x 51 = 2,601, is well below that.
        const auto first = static_cast<uint16_t>(vertices.size());
        Vec3 normal = across.Cross(along);
        normal.NormalizeVec3();
        // Both loops run to the count inclusive, because n cells need n + 1 vertices. Neighbouring
        // cells of a grid share their vertices, but separate grids share none, even where their
        // edges meet.
        for (int r = 0; r <= rows; ++r) {
            for (int c = 0; c <= columns; ++c) {
                const float s = static_cast<float>(c) / columns, t = static_cast<float>(r) / rows;
                // With bump 0 the height and the tilt below both vanish, leaving a flat grid with
                // one normal; walls, roof and crates are made so.
                const float h = bump * std::sin(s * 9.0f) * std::cos(t * 7.0f);
                Vec3 n = normal + Vec3(std::cos(s * 9.0f), 0, std::sin(t * 7.0f)) * (bump * 0.3f);
                n.NormalizeVec3();
                vertices.push_back(MeshVertex(origin + along * s + across * t + normal * h, n, s, t));
            }
        }
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                // Vertices lie row by row, columns + 1 to a row, so b is the vertex one row
                // further on than a. With 8 columns and first 0, the cell at row 1, column 2 has a
                // = 11 and b = 20, giving the triangles 11, 20, 12 and 12, 20, 21. Both wind from
                // across towards along, the order of the cross product above, so faces and normals
                // agree.
                const auto a = static_cast<uint16_t>(first + r * (columns + 1) + c);
                const auto b = static_cast<uint16_t>(a + columns + 1);
                for (uint16_t i : {a, b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1), b,
                                   static_cast<uint16_t>(b + 1)})
                    indices.push_back(i);
            }
        }
    }
    // Each box adds 24 vertices and 36 indices, as its six faces share no corners and each keeps
    // its own normal. Opposite faces pass the same two edges in swapped order, which reverses both
    // normal and winding.
    void AddBox(const Vec3& at, float size)
    {
        const Vec3 x(size, 0, 0), y(0, size, 0), z(0, 0, size);
        AddGrid(at + y, z, x, 1, 1, 0); // top
        AddGrid(at, x, z, 1, 1, 0);     // bottom
        AddGrid(at, y, z, 1, 1, 0);     // -x
        AddGrid(at + x, z, y, 1, 1, 0); // +x
        AddGrid(at, x, y, 1, 1, 0);     // -z
        AddGrid(at + z, y, x, 1, 1, 0); // +z
    }
    Mesh* Make(bool vertexLit) const
    {
        // The cast gives the null argument the type of a character pointer, which settles the
        // choice of constructor.
        const Material material(Color4(0.7f, 0.7f, 0.7f, 1.0f), static_cast<const char*>(nullptr), 0, 0);
        return new Mesh(vertices.data(), indices.data(), 0, static_cast<int32_t>(vertices.size()),
                        static_cast<int32_t>(indices.size()), material, vertexLit);
    }
};

struct BenchScene
{
    BenchScene()
    {
        InstallEngineClasses();
        ClassTable::RegisterAll(ClassRegistry::Get());
        Resources::Get().CreateRegistries();
        if (!device.Start())
            std::abort();
        // The two bits of i choose the signs of x and z: lamp 0 stands at (-14, -10), lamp 1 at
        // (14, -10), lamp 2 at (-14, 10) and lamp 3 at (14, 10). All four are outside the house
        // walls, which span 10 units either way in x and 8 in z, and at half their height of 6.
        for (int i = 0; i < 4; ++i) {
            auto* lamp = static_cast<LightEffect*>(ObjectTable::Get().CreateObject(ClassIds::LightEffect));
            if (!lamp)
                std::abort();
            lamp->lightType = LightEffect::kPoint;
            lamp->position = Vec3(i % 2 ? 14.0f : -14.0f, 3.0f, i / 2 ? 10.0f : -10.0f);
            lamp->Color = Vec3(1.0f, 0.85f, 0.6f);
            lamp->NearDist = 3.0f;
            lamp->FarDist = 15.0f;
            lamps.push_back(lamp);
        }
    }

    // A fresh model of the scene (its meshes made anew, so every bake starts unlit).
    std::unique_ptr<Model> Make(int32_t& triangles)
    {
        auto model = std::make_unique<Model>("bench_lightmap_scene");
        model->MakeEmpty();
        auto* root = model->root.get();
        // Three indices make one triangle, so the count comes from the data itself. It adds up
        // over the calls, which is why the caller's variable is set to zero before the first one.
        auto add = [&](const MeshData& data, bool vertexLit) {
            auto* node = new ModelNode("part", model.get());
            node->AddMesh(data.Make(vertexLit));
            root->AddChild(node);
            triangles += static_cast<int32_t>(data.indices.size() / 3);
        };
        triangles = 0;
        // The ground: 100 x 100 units, 5,000 triangles.
        MeshData ground;
        ground.AddGrid(Vec3(-50, 0, -50), Vec3(0, 0, 100), Vec3(100, 0, 0), 50, 50, 0.4f);
        add(ground, false);
        // The house: four walls of 20 x 8 cells and two roof slopes of 20 x 10, 2,880 triangles.
        MeshData house;
        house.AddGrid(Vec3(-10, 0, -8), Vec3(0, 6, 0), Vec3(20, 0, 0), 8, 20, 0);
        house.AddGrid(Vec3(10, 0, 8), Vec3(0, 6, 0), Vec3(-20, 0, 0), 8, 20, 0);
        house.AddGrid(Vec3(-10, 0, 8), Vec3(0, 6, 0), Vec3(0, 0, -16), 8, 20, 0);
        house.AddGrid(Vec3(10, 0, -8), Vec3(0, 6, 0), Vec3(0, 0, 16), 8, 20, 0);
        // The slopes start at height 6, one unit outside the walls on every side, and rise by 5
        // over 9 units of depth, so both end in the same ridge at y = 11, z = 0.
        house.AddGrid(Vec3(-11, 6, -9), Vec3(0, 5, 9), Vec3(22, 0, 0), 10, 20, 0);
        house.AddGrid(Vec3(11, 6, 9), Vec3(0, 5, -9), Vec3(-22, 0, 0), 10, 20, 0);
        add(house, false);
        // 600 crates in twelve meshes of fifty, 7,200 triangles.
        for (int m = 0; m < 12; ++m) {
            MeshData crates;
            for (int i = 0; i < 50; ++i) {
                // The running number k, 0 to 599, places a crate independently of its mesh: 30 to
                // a row, 3 units apart in x. Rows 0 to 9 are 3 units apart and later ones use 4.2,
                // so row 9 lies at z = -18, row 10 at -3 and row 19 at 34.8. Sizes cycle through
                // 1.0, 1.3 and 1.6, below the spacing, so crates do not overlap.
                const int k = m * 50 + i;
                crates.AddBox(Vec3(-45.0f + (k % 30) * 3.0f, 0.0f, -45.0f + (k / 30) * (k / 30 < 10 ? 3.0f : 4.2f)),
                              1.0f + 0.3f * (k % 3));
            }
            add(crates, false);
        }
        // Ten vertex-lit shrubs of 492 triangles.
        for (int s = 0; s < 10; ++s) {
            MeshData shrub;
            shrub.AddGrid(Vec3(20.0f + 2.5f * s, 0.5f, 20.0f), Vec3(0, 2, 0), Vec3(2, 0, 0.5f), 6, 41, 0.5f);
            add(shrub, true);
        }
        return model;
    }

    HeadlessDevice device;
    // Plain pointers to objects made by the object table; every builder gets this same list, so
    // the lamps have to outlast all bakes.
    std::vector<LightEffect*> lamps;
};

BenchScene& Scene()
{
    // Built on the first call and kept until the process ends, so the registries and the device
    // are set up only once however many benchmarks run.
    static BenchScene scene;
    return scene;
}

void BM_Bake(benchmark::State& state)
{
    const auto quality = static_cast<int32_t>(state.range(0));
    const auto threads = static_cast<int32_t>(state.range(1));
    BenchScene& scene = Scene();
    int32_t triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Model> model = scene.Make(triangles);
        auto builder = std::make_unique<LightmapBuilder>(quality, Vec3(0.4f, -1.0f, 0.3f).Normalized(),
                                                         Vec3(0.35f, 0.35f, 0.4f), Vec3(0.9f, 0.85f, 0.8f));
        builder->SetThreadCount(threads);
        builder->SetLights(scene.lamps);
        state.ResumeTiming();
        if (!builder->Build("bench", model.get()))
            state.SkipWithError("the bake was cancelled");
        state.PauseTiming();
        // Counters are assigned, not summed, so the report shows the values of the last iteration.
        state.counters["triangles"] = triangles;
        state.counters["chart_tris"] = builder->GetChartTris();
        state.counters["points"] = builder->GetPoints();
        state.counters["casters"] = builder->GetCasters();
        state.counters["sheets"] = static_cast<double>(builder->GetSheets().size());
        // A request of 0 is reported as the core count, so 0 on an eight-core machine shows 8. The
        // standard library may return 0 when it cannot tell, hence the lower bound of 1.
        state.counters["threads"] =
            threads > 0 ? threads : static_cast<double>(std::max(1u, std::thread::hardware_concurrency()));
        // Left to the end of the loop body, both would be destroyed after the timer resumes and
        // their teardown would count as bake time. The builder goes first, as it was handed a bare
        // pointer to the model.
        builder.reset();
        model.reset();
        state.ResumeTiming();
    }
}
// Wall-clock time is the figure, since the main thread's CPU time would miss the work of the other
// threads. The runs with one thread are the reference for the same qualities at one thread per
// core.
BENCHMARK(BM_Bake)
    ->ArgNames({"quality", "threads"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({2, 1})
    ->Args({3, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// A fresh model of the many-texel scene.
std::unique_ptr<Model> ManyTexelModel(int32_t& triangles)
{
    // The scene's data is generated once, on the first call, and only the meshes and the model are
    // made anew for each bake.
    static const LightmapScene scene = ManyTexelLightmapScene(300, 200.0f);
    auto model = std::make_unique<Model>("bench_lightmap_texels");
    model->MakeEmpty();
    triangles = 0;
    const Material material(Color4(0.7f, 0.7f, 0.7f, 1.0f), static_cast<const char*>(nullptr), 0, 0);
    for (const LightmapSceneMesh& mesh : scene.meshes) {
        auto* node = new ModelNode("part", model.get());
        node->AddMesh(new Mesh(mesh.vertices.data(), mesh.indices.data(), 0, static_cast<int32_t>(mesh.vertices.size()),
                               static_cast<int32_t>(mesh.indices.size()), material, false));
        model->root->AddChild(node);
        triangles += static_cast<int32_t>(mesh.indices.size() / 3);
    }
    return model;
}

void BM_BakeManyTexels(benchmark::State& state)
{
    const auto threads = static_cast<int32_t>(state.range(0));
    // Besides the lamps, this call provides the registries and the device, so it has to come
    // before the first model is made.
    BenchScene& scene = Scene();
    int32_t triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Model> model = ManyTexelModel(triangles);
        auto builder = std::make_unique<LightmapBuilder>(3, Vec3(0.4f, -1.0f, 0.3f).Normalized(),
                                                         Vec3(0.35f, 0.35f, 0.4f), Vec3(0.9f, 0.85f, 0.8f));
        builder->SetThreadCount(threads);
        builder->SetLights(scene.lamps);
        state.ResumeTiming();
        if (!builder->Build("bench", model.get()))
            state.SkipWithError("the bake was cancelled");
        state.PauseTiming();
        int64_t texels = 0;
        for (Texture* sheet : builder->GetSheets()) {
            TextureLock lock(*sheet, 1);
            for (uint32_t y = 0; y < LightmapBuilder::kSheetSize; ++y) {
                // The pitch is the distance between rows in bytes, so the row address is computed
                // on a byte pointer and only then read as 32-bit texels.
                const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lock.Bits()) +
                                                                    static_cast<size_t>(y) * lock.Pitch());
                for (int32_t x = 0; x < LightmapBuilder::kSheetSize; ++x)
                    texels += row[x] != LightmapBuilder::kUnlitTexel;
            }
        }
        state.counters["triangles"] = triangles;
        state.counters["chart_tris"] = builder->GetChartTris();
        state.counters["texels"] = static_cast<double>(texels);
        state.counters["sheets"] = static_cast<double>(builder->GetSheets().size());
        state.counters["threads"] = threads;
        builder.reset();
        model.reset();
        state.ResumeTiming();
    }
}
// The quality is fixed at 3 and the scene stays the same, so the four runs differ only in their
// thread count and their wall-clock times show how the bake scales.
BENCHMARK(BM_BakeManyTexels)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace

BENCHMARK_MAIN();
