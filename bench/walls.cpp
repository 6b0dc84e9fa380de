// Retaining walls and edgings on the default lot (448 x 448 samples) over a relief of mounds:
// - rebuilding a 200-point wall with cap and cut as one drag step does (the wall being edited: its mesh follows,
//   its cut waits). Goal: under 10 ms.
// - the terrain's rebuild of the area under a cutting wall, beside the same rebuild without the wall in the same
//   run: the counter "ratio" of the pair's second run is its time over the first's.
// - 50 edgings of 20 points each rebuilding after one terrain change, each ground height a vertical pick of the
//   terrain as the scene's walkway pick makes it. Goal: under 50 ms; the counter "pick_share" is the part of the
//   time spent in ground picks.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/document/objects/Object.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/PropList.h"
#include "bench/BenchLot.h"
#include "core/base/ObjectTable.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/RayQuery.h"
#include "core/io/DataFileSystem.h"
#include "core/math/Matrix.h"
#include "core/text/PathUtils.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/resources/Resources.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/walls/Edging.h"
#include "objects/terrain/walls/RetWall.h"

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
        RetWall::InitClass();
        Edging::InitClass();
        // The repository's data folder (the ground and wall textures), and a device for the meshes' buffers.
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

// The walls' classes, the data folder and the device, ready before the lot's terrain is made.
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
    template <class T>
    T* Make(int classId)
    {
        auto* object = static_cast<T*>(ObjectTable::Get().CreateObject(classId));
        made.push_back(object);
        return object;
    }
    // A wall of n points winding across the lot, with its cap, cutting to 24 units.
    RetWall* Wall(int n, bool closed)
    {
        auto* wall = Make<RetWall>(ClassIds::RetWall);
        Vec3List points;
        for (int i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            if (closed)
                points.PushBack(Vec3(1344.0f + 300.0f * std::cos(6.2831853f * t), 0.0f,
                                     1344.0f + 300.0f * std::sin(6.2831853f * t)));
            else
                points.PushBack(Vec3(500.0f + 1700.0f * t, 0.0f, 1344.0f + 200.0f * std::sin(12.0f * t)));
        }
        const auto count = static_cast<size_t>(n);
        wall->Init(points, std::vector<float>(count, 0.0f), closed, std::vector<float>(count, 12.0f),
                   std::vector<float>(count, 60.0f), 24.0f, true, false, false, true, false);
        return wall;
    }
    BenchGround ground;
    ScopedInstall<GroundHeightHost> groundInstall;
    std::vector<Object*> made;
};

void BM_WallDragStep200Points(benchmark::State& state)
{
    Lot lot;
    RetWall* wall = lot.Wall(200, false);
    lot.host.modifiers.push_back(wall);
    wall->BeginEdit(1);
    Matrix moved;
    float offset = 0.0f;
    for (auto _ : state) {
        offset = offset > 50.0f ? 0.0f : offset + 6.0f;
        moved.SetTranslationXYZ(offset, 0.0f, 0.0f);
        wall->SetTransform(moved);
        benchmark::DoNotOptimize(wall->GetModel());
    }
    wall->EndEdit();
    state.counters["ground_picks"] = static_cast<double>(lot.ground.picks) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WallDragStep200Points)->Unit(benchmark::kMillisecond);

// Arg 0: the area without the wall (the reference); arg 1: with the cutting wall among the modifiers.
void BM_TerrainRebuildUnderWall(benchmark::State& state)
{
    Lot lot;
    RetWall* wall = lot.Wall(24, true);
    if (state.range(0) == 1)
        lot.host.modifiers.push_back(wall);
    const Box area = wall->GetBounds();
    static double reference = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        lot.terrain->InvalidateBox(area);
        lot.terrain->UpdateDirtyRegion();
        benchmark::DoNotOptimize(lot.terrain->Heights().data());
    }
    const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(state.iterations());
    if (state.range(0) == 0)
        reference = each;
    else if (reference > 0.0)
        state.counters["ratio"] = each / reference;
}
BENCHMARK(BM_TerrainRebuildUnderWall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FiftyEdgingsAfterATerrainChange(benchmark::State& state)
{
    Lot lot;
    std::vector<Edging*> edgings;
    std::mt19937 random(9);
    std::uniform_real_distribution<float> place(300.0f, 2300.0f);
    for (int e = 0; e < 50; ++e) {
        auto* edging = lot.Make<Edging>(ClassIds::Edging);
        Vec3List points;
        const Vec3 start(place(random), 0.0f, place(random));
        for (int i = 0; i < 20; ++i)
            points.PushBack(start + Vec3(12.0f * static_cast<float>(i), 0.0f, 20.0f * std::sin(0.5f * i)));
        edging->Init(points, std::vector<float>(20, 0.0f), false, std::vector<float>(20, 4.0f),
                     std::vector<float>(20, 6.0f));
        edgings.push_back(edging);
    }
    lot.host.terrainChanged = true;
    lot.ground.spent = {};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (Edging* edging : edgings)
            edging->Update();
    const auto total = std::chrono::steady_clock::now() - start;
    state.counters["pick_share"] =
        std::chrono::duration<double>(lot.ground.spent).count() / std::chrono::duration<double>(total).count();
    state.counters["picks_per_frame"] =
        static_cast<double>(lot.ground.picks) / static_cast<double>(state.iterations() + 1);
}
BENCHMARK(BM_FiftyEdgingsAfterATerrainChange)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
