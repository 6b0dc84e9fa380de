// The terrain's costs on the default lot (448 x 448 samples):
// - one drag step of a 240 x 240 unit modifier among 20 overlapping ones: its old and new boxes invalidated, the
//   dirty area grown over every modifier it touches, the base restored, the modifiers re-applied, the tiles
//   re-levelled and the samples re-shaded. Goal: under 5 ms.
// - the whole grid re-applied with 50 modifiers. Goal: under 50 ms.
// - a pick from a random screen point of a perspective view over a relief. Goal: under 20 us.
// - the 1024 x 1024 lightmap's texels ("ShadowQuality" 3), on the builder's worker threads and on one thread.

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/document/objects/Object.h"
#include "app/document/objects/SceneHost.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "core/geometry/RayQuery.h"
#include "core/math/Matrix.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "objects/ObjectClasses.h"
#include "objects/terrain/Terrain.h"

namespace {

// A ground-shaping object: a smooth mound over its box, added to the samples.
class BenchMound : public Object
{
public:
    explicit BenchMound(const ObjectHandle& ownHandle) : Object(ownHandle) {}
    const Box& GetBounds() override { return bounds; }
    Matrix GetTransform() override { return Matrix(); }
    void SetTransform(const Matrix&) override {}
    int ModifiesTerrain() const override { return 1; }
    void ApplyToTerrain(int16_t* heights) override
    {
        GridRect rect;
        if (!terrain || !terrain->WorldBoxToCellRect(bounds, rect))
            return;
        const float w = static_cast<float>(rect.Width()), h = static_cast<float>(rect.Height());
        for (int z = rect.top; z < rect.bottom; ++z)
            for (int x = rect.left; x < rect.right; ++x) {
                const float u = (static_cast<float>(x - rect.left) + 0.5f) / w;
                const float v = (static_cast<float>(z - rect.top) + 0.5f) / h;
                const float bump = std::sin(3.14159f * u) * std::sin(3.14159f * v);
                int16_t& sample = heights[z * terrain->GetWidth() + x];
                sample = static_cast<int16_t>(sample + static_cast<int16_t>(height * bump));
            }
    }
    Box bounds;
    float height = 160.0f;
    Terrain* terrain = nullptr;
};

// The scene as the terrain sees it: its modifiers in update order.
class BenchHost : public SceneHost
{
public:
    Object* GetTerrain() const override { return terrain; }
    void GetObjectsInUpdateOrder(std::vector<Object*>& out) const override
    {
        out.assign(modifiers.begin(), modifiers.end());
    }
    Terrain* terrain = nullptr;
    std::vector<Object*> modifiers;
};

Terrain* MakeTerrain()
{
    static const bool registered = [] {
        InstallObjectClasses();
        ClassTable::RegisterAll(ClassRegistry::Get());
        return true;
    }();
    (void)registered;
    ObjectTable::Get().Reset();
    return static_cast<Terrain*>(ObjectTable::Get().CreateObject(ClassIds::Terrain));
}

struct Lot
{
    Lot(int count, float side)
    {
        install.Install(&host);
        terrain = MakeTerrain();
        host.terrain = terrain;
        std::mt19937 random(5);
        std::uniform_real_distribution<float> place(900.0f, 1500.0f);
        for (int i = 0; i < count; ++i) {
            auto mound = std::make_unique<BenchMound>(ObjectHandle());
            const Vec3 corner(place(random), 0.0f, place(random));
            mound->bounds = Box(corner, corner + Vec3(side, 0.0f, side));
            mound->terrain = terrain;
            host.modifiers.push_back(mound.get());
            mounds.push_back(std::move(mound));
        }
        terrain->InvalidateCells();
        terrain->UpdateDirtyRegion();
    }
    BenchHost host;
    ScopedInstall<SceneHost> install;
    Terrain* terrain = nullptr;
    std::vector<std::unique_ptr<BenchMound>> mounds;
};

void BM_TerrainDragStep(benchmark::State& state)
{
    Lot lot(20, 240.0f);
    BenchMound& dragged = *lot.mounds.back();
    float offset = 0.0f;
    for (auto _ : state) {
        lot.terrain->InvalidateBox(dragged.bounds);
        offset = offset > 50.0f ? 0.0f : offset + 6.0f;
        dragged.bounds = Box(Vec3(1100.0f + offset, 0.0f, 1100.0f), Vec3(1340.0f + offset, 0.0f, 1340.0f));
        lot.terrain->InvalidateBox(dragged.bounds);
        lot.terrain->UpdateDirtyRegion();
        benchmark::DoNotOptimize(lot.terrain->Heights().data());
    }
}
BENCHMARK(BM_TerrainDragStep)->Unit(benchmark::kMillisecond);

void BM_TerrainWholeRebuild(benchmark::State& state)
{
    Lot lot(50, 400.0f);
    for (auto _ : state) {
        lot.terrain->InvalidateCells();
        lot.terrain->UpdateDirtyRegion();
        benchmark::DoNotOptimize(lot.terrain->Heights().data());
    }
}
BENCHMARK(BM_TerrainWholeRebuild)->Unit(benchmark::kMillisecond);

void BM_TerrainPick(benchmark::State& state)
{
    Lot lot(50, 400.0f);
    // A perspective view from the lot's edge at eye height over the relief; rays through random screen points.
    Matrix view;
    Matrix::SetLookAt(view, Vec3(1344, 160, -200), Vec3(1344, 0, 1344), Vec3(0, 1, 0));
    Matrix projection;
    Matrix::SetPerspective(projection, 1.0f, 4.0f / 3.0f, 6.0f, 30000.0f);
    Matrix inverse = view * projection;
    inverse.Invert();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> screen(-1.0f, 1.0f);
    std::vector<std::pair<Vec3, Vec3>> rays(10000);
    for (auto& [start, end] : rays) {
        const float x = screen(random), y = screen(random) * 0.5f - 0.5f;
        start = Vec3(x, y, 0.0f).TransformCoord(inverse);
        end = Vec3(x, y, 1.0f).TransformCoord(inverse);
    }
    size_t next = 0;
    int hits = 0;
    for (auto _ : state) {
        const auto& [start, end] = rays[next];
        next = (next + 1) % rays.size();
        RayQuery query(start, end, RayQuery::kTerrain | RayQuery::kWantNormal);
        lot.terrain->HitTest(query);
        hits += query.HasHit() ? 1 : 0;
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_TerrainPick)->Unit(benchmark::kMicrosecond);

void BM_TerrainLightmap1024(benchmark::State& state)
{
    Lot lot(50, 400.0f);
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        LightmapBuilder builder(3, Vec3(0.3f, -1.0f, 0.2f), Vec3(0.3f, 0.3f, 0.3f), Vec3(0.7f, 0.7f, 0.7f));
        builder.SetThreadCount(threads);
        builder.CreateGrid(Box(Vec3(0, -100, 0), Vec3(2688, 200, 2688)));
        builder.SetPass(3);
        benchmark::DoNotOptimize(lot.terrain->BakeLightmapTexels(builder, Terrain::LightmapSizeFor(3)).data());
    }
}
// 0: a worker a core; 1: one thread.
BENCHMARK(BM_TerrainLightmap1024)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
