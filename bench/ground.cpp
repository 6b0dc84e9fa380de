// The ground covers' costs on the default lot (448 x 448 samples):
// - the height profile of a region whose outline has 500 points and is 2,000 units wide, smoothed with 8 passes
//   (goal: under 30 ms) and with 1 pass, as while it is dragged (goal: under 8 ms), its rows on 1 thread (the
//   reference: the whole grid searched at once) and on 2, 4 and 8; the wall time, the process's processor time and
//   the wall time against the same smoothing's one thread in this run.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/document/objects/SceneHost.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "objects/ObjectClasses.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/ground/Region.h"

namespace {

class BenchHost : public SceneHost
{
public:
    Object* GetTerrain() const override { return terrain; }
    Terrain* terrain = nullptr;
};

struct Lot
{
    Lot()
    {
        static const bool registered = [] {
            InstallObjectClasses();
            ClassTable::RegisterAll(ClassRegistry::Get());
            return true;
        }();
        (void)registered;
        install.Install(&host);
        ObjectTable::Get().Reset();
        terrain = static_cast<Terrain*>(ObjectTable::Get().CreateObject(ClassIds::Terrain));
        host.terrain = terrain;
        region = static_cast<Region*>(ObjectTable::Get().CreateObject(ClassIds::Region));
        // 500 points about a circle 2,000 units across, its radius wavering so that no two spans are alike.
        Vec3List outline;
        for (int i = 0; i < 500; ++i) {
            const float a = static_cast<float>(i) * 6.2831853f / 500.0f;
            const float r = 1000.0f - 40.0f * std::sin(7.0f * a);
            outline.PushBack(Vec3(1344.0f + r * std::cos(a), 0.0f, 1344.0f + r * std::sin(a)));
        }
        region->Init(outline, std::vector<float>(500, 0.0f), 36.0f);
        region->SetPropertyText(Region::kPropHeight, "24", nullptr);
    }
    BenchHost host;
    ScopedInstall<SceneHost> install;
    Terrain* terrain = nullptr;
    Region* region = nullptr;
};

void BM_RegionProfile(benchmark::State& state)
{
    // The one-thread wall time of each smoothing, for the ratios.
    static std::map<int64_t, double> oneThread;
    Lot lot;
    const bool dragged = state.range(0) == 1;
    const int32_t threads = static_cast<int32_t>(state.range(1));
    Region::SetProfileThreads(threads);
    if (dragged)
        lot.region->Object::BeginEdit(0);
    // Warm: the pool's threads started and the scratch grown.
    lot.region->BuildTerrainDeltas();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        lot.region->BuildTerrainDeltas();
        benchmark::DoNotOptimize(lot.region->GetUnsmoothedDeltas().data());
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() /
                        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    if (threads == 1)
        oneThread[state.range(0)] = wall;
    if (oneThread.count(state.range(0)) != 0)
        state.counters["vs_1_thread"] = wall / oneThread[state.range(0)];
    state.counters["passes"] = lot.region->GetLastProfilePasses();
    state.counters["cells"] = static_cast<double>(lot.region->GetUnsmoothedDeltas().size());
    if (dragged)
        lot.region->Object::EndEdit();
    Region::SetProfileThreads(0);
}
BENCHMARK(BM_RegionProfile)
    ->ArgNames({"dragged", "threads"})
    ->ArgsProduct({{0, 1}, {1, 2, 4, 8}})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
