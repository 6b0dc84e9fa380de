// The grading objects on the default lot (448 x 448 samples):
// - an area grader of a square outline 1,000 units a side re-applied (its box invalidated, the area rebuilt).
//   Goal: under 30 ms.
// - a path grader of 20 points over 3,000 units: its target heights built again and applied. Goal: under 30 ms.
// - a slope across the lot from scratch: its delta grid built and the grown area rebuilt. Goal: under 100 ms.
// - one drag step of the terrain benchmark's 240 x 240 unit mound among 20 on a terrain with one slope, beside the
//   same step without the slope (the reference of the same run). Goal: within one 60 Hz frame (16 ms).

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/document/objects/Object.h"
#include "app/document/objects/SceneHost.h"
#include "bench/BenchLot.h"
#include "core/base/ObjectTable.h"
#include "core/math/Matrix.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/grading/AreaGrader.h"
#include "objects/terrain/grading/PathGrader.h"
#include "objects/terrain/grading/Slope.h"

namespace {

template <class T>
T* Create(int classId)
{
    return static_cast<T*>(ObjectTable::Get().CreateObject(classId));
}

void BM_AreaGraderReapply(benchmark::State& state)
{
    TerrainLot lot;
    AreaGrader* grader = Create<AreaGrader>(ClassIds::AreaGrader);
    grader->Init(Vec3List{{800, 0, 800}, {1800, 0, 800}, {1800, 0, 1800}, {800, 0, 1800}}, {1, 1, 1, 1}, 100, 24, 20,
                 true);
    lot.host.modifiers.push_back(grader);
    lot.Rebuild();
    for (auto _ : state) {
        lot.terrain->InvalidateBox(grader->GetBounds());
        lot.terrain->UpdateDirtyRegion();
        benchmark::DoNotOptimize(lot.terrain->Heights().data());
    }
}
BENCHMARK(BM_AreaGraderReapply)->Unit(benchmark::kMillisecond);

void BM_PathGraderTargetAndApply(benchmark::State& state)
{
    TerrainLot lot;
    // 20 points winding over 3,000 units.
    Vec3List points;
    for (int i = 0; i < 20; ++i) {
        const float t = static_cast<float>(i) / 19.0f;
        points.Add(Vec3(300.0f + 2000.0f * t, 0.0f, 1344.0f + 500.0f * std::sin(6.2831853f * t)));
    }
    PathGrader* grader = Create<PathGrader>(ClassIds::PathGrader);
    grader->Init(points, std::vector<float>(20, 0.0f), std::vector<float>(20, 120.0f), std::vector<float>(20, 10.0f));
    lot.host.modifiers.push_back(grader);
    lot.Rebuild();
    state.counters["length"] = static_cast<double>(grader->GetShape()->GetCurve().length);
    for (auto _ : state) {
        // An edit of the outline drops the target heights; the rebuild makes and applies them again.
        grader->OnShapeChanged();
        lot.terrain->UpdateDirtyRegion();
        benchmark::DoNotOptimize(lot.terrain->Heights().data());
    }
    state.counters["targets"] = static_cast<double>(grader->GetTargetBuilds());
}
BENCHMARK(BM_PathGraderTargetAndApply)->Unit(benchmark::kMillisecond);

void BM_SlopeFromScratch(benchmark::State& state)
{
    TerrainLot lot;
    Slope* slope = Create<Slope>(ClassIds::Slope);
    slope->Init(Vec3(1344, 0, 700), Vec3(1044, 0, 1000), 120);
    lot.host.modifiers.push_back(slope);
    lot.Rebuild();
    for (auto _ : state) {
        slope->Rebuild(3);
        lot.terrain->UpdateDirtyRegion();
        benchmark::DoNotOptimize(lot.terrain->Heights().data());
    }
    state.counters["vertices"] = static_cast<double>(slope->GetLastRampVertices() + slope->GetLastPlateauVertices());
}
BENCHMARK(BM_SlopeFromScratch)->Unit(benchmark::kMillisecond);

// 0: the terrain benchmark's drag step alone (the reference); 1: the same with a slope across the lot.
void BM_DragStepBesideASlope(benchmark::State& state)
{
    TerrainLot lot;
    if (state.range(0) == 1) {
        Slope* slope = Create<Slope>(ClassIds::Slope);
        slope->Init(Vec3(1344, 0, 700), Vec3(1344, 0, 940), 120);
        lot.host.modifiers.push_back(slope);
    }
    lot.AddMounds(20);
    lot.Rebuild();
    BenchMound& dragged = *lot.mounds.back();
    float offset = 0.0f;
    for (auto _ : state) {
        lot.DragStep(dragged, offset);
        benchmark::DoNotOptimize(lot.terrain->Heights().data());
    }
    const GridRect& rect = lot.terrain->GetLastUpdatedRect();
    state.counters["cells"] = static_cast<double>(rect.Width() * rect.Height());
}
BENCHMARK(BM_DragStepBesideASlope)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
