// Hedges on the default lot (448 x 448 samples) over a relief of mounds:
// - rebuilding a 20-point hedge 1,200 long at LeafDensity 50 as one drag step does (a new transform: it lies down
//   on the ground again and builds everything anew). Goal: under 10 ms.
// - 50 hedges of 20 points each rebuilding after one terrain change, each ground height a vertical pick of the
//   terrain as the scene's walkway pick makes it. Goal: under 100 ms. Arg 0 builds them without leaves (LeafDensity
//   0), the reference; with arg 50 the counter "leaf_share" is the part of the time the leaves add, and
//   "pick_share" the part spent in ground picks.

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/document/objects/Object.h"
#include "bench/BenchLot.h"
#include "core/base/ObjectTable.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/RayQuery.h"
#include "core/io/DataFileSystem.h"
#include "core/math/Matrix.h"
#include "core/text/PathUtils.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/resources/Resources.h"
#include "objects/plants/hedges/Hedge.h"
#include "objects/terrain/Terrain.h"

namespace {

// Ground heights as the scene answers them: a vertical pick through the terrain, timed.
class BenchGround : public GroundHeightHost
{
public:
    float GroundHeight(const Vec3& point, int mode) override
    {
        if (mode < 1 || mode > 3)
            return point.y;
        const auto start = std::chrono::steady_clock::now();
        RayQuery query(Vec3(point.x, 1200.0f, point.z), Vec3(point.x, -1200.0f, point.z), RayQuery::kTerrain, {}, {},
                       nullptr, RayQuery::kPurposeGround);
        if (terrain)
            terrain->HitTest(query);
        const float height = query.HasHit() ? query.hitPoint.y : 0.0f;
        spent += std::chrono::steady_clock::now() - start;
        ++picks;
        return height;
    }
    Terrain* terrain = nullptr;
    std::chrono::steady_clock::duration spent{};
    int64_t picks = 0;
};

void Register()
{
    static const bool registered = [] {
        RegisterBenchObjectClasses();
        Hedge::InitClass();
        // The repository's data folder (the hedge pictures), and a device for the meshes' buffers.
        std::filesystem::current_path(BRELLOW_SOURCE_DIR);
        SetHomeFolder(std::string(BRELLOW_SOURCE_DIR) + "/");
        static DataFileSystem files;
        Resources::Get().CreateRegistries();
        static HeadlessDevice device;
        if (!device.Start())
            std::abort();
        return true;
    }();
    (void)registered;
}

struct Registered
{
    Registered() { Register(); }
};

// The default lot over a relief of 12 mounds, with the ground picks timed.
struct Lot : Registered, TerrainLot
{
    Lot()
    {
        groundInstall.Install(&ground);
        ground.terrain = terrain;
        AddMounds(12, 480.0f, 600.0f, 1800.0f, 960.0f);
        Rebuild();
    }
    ~Lot()
    {
        for (Object* object : made)
            ObjectTable::Get().DeleteObject(object);
    }
    // A hedge of 20 points winding over the length from the start.
    Hedge* MakeHedge(const Vec3& start, float length, float density)
    {
        auto* hedge = static_cast<Hedge*>(ObjectTable::Get().CreateObject(ClassIds::Hedge));
        made.push_back(hedge);
        Vec3List points;
        for (int i = 0; i < 20; ++i) {
            const float t = static_cast<float>(i) / 19.0f;
            points.PushBack(start + Vec3(length * t * 0.97f, 0.0f, 40.0f * std::sin(9.0f * t)));
        }
        hedge->Init(points, std::vector<float>(20, 0.0f), std::vector<float>(20, 36.0f), std::vector<float>(20, 48.0f),
                    density, 25.0f);
        return hedge;
    }
    BenchGround ground;
    ScopedInstall<GroundHeightHost> groundInstall;
    std::vector<Object*> made;
};

void BM_HedgeDragStep20Points(benchmark::State& state)
{
    Lot lot;
    Hedge* hedge = lot.MakeHedge(Vec3(700.0f, 0.0f, 1300.0f), 1200.0f, 50.0f);
    Matrix moved;
    float offset = 0.0f;
    for (auto _ : state) {
        offset = offset > 50.0f ? 0.0f : offset + 6.0f;
        moved.SetTranslationXYZ(offset, 0.0f, 0.0f);
        hedge->SetTransform(moved);
        benchmark::DoNotOptimize(hedge->GetModel());
    }
    state.counters["sections"] = hedge->GetGeometry().sections;
    state.counters["leaves"] = static_cast<double>(hedge->GetGeometry().leaves.size() / 3);
}
BENCHMARK(BM_HedgeDragStep20Points)->Unit(benchmark::kMillisecond);

// Arg: the leaf density of every hedge (0, the reference without leaves, then 50).
void BM_FiftyHedgesAfterATerrainChange(benchmark::State& state)
{
    Lot lot;
    std::vector<Hedge*> hedges;
    std::mt19937 random(9);
    std::uniform_real_distribution<float> place(300.0f, 1800.0f);
    for (int e = 0; e < 50; ++e)
        hedges.push_back(
            lot.MakeHedge(Vec3(place(random), 0.0f, place(random)), 400.0f, static_cast<float>(state.range(0))));
    lot.host.terrainChanged = true;
    lot.ground.spent = {};
    static double reference = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (Hedge* hedge : hedges)
            hedge->Update();
    const auto total = std::chrono::steady_clock::now() - start;
    const double each = std::chrono::duration<double>(total).count() / static_cast<double>(state.iterations());
    if (state.range(0) == 0)
        reference = each;
    else if (reference > 0.0)
        state.counters["leaf_share"] = (each - reference) / each;
    state.counters["pick_share"] =
        std::chrono::duration<double>(lot.ground.spent).count() / std::chrono::duration<double>(total).count();
}
BENCHMARK(BM_FiftyHedgesAfterATerrainChange)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
