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
#include "bench/BenchLot.h"
#include "core/base/ObjectTable.h"
#include "core/geometry/RayQuery.h"
#include "core/math/Matrix.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "objects/terrain/Terrain.h"

namespace {

// The default lot with count overlapping mounds of side x side units, everything applied once.
struct Lot : TerrainLot
{
    Lot(int count, float side)
    {
        AddMounds(count, side);
        Rebuild();
    }
};

void BM_TerrainDragStep(benchmark::State& state)
{
    Lot lot(20, 240.0f);
    BenchMound& dragged = *lot.mounds.back();
    float offset = 0.0f;
    for (auto _ : state) {
        lot.DragStep(dragged, offset);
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
