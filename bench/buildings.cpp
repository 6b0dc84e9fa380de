// Houses on the default lot (448 x 448 samples) over a relief of mounds, with the bundled textures:
// - rebuilding a house of 20 corners with four gable walls, as each drag release and every terrain change does
//   (the outline laid on the ground, the walls, trim, roof from the skeleton, overhang, fascia and floor). Goal:
//   under 20 ms.
// - the houses' share of one tracking step of a wall object's preview over a landscape of 20 houses: the nearest
//   wall of every house to the cursor's vertical segment, then the placement on the wall found. Goal: well within
//   one 60 Hz frame (16.7 ms); the counter "frame_share" is the step's time over a frame's.
// - a house of 20 corners rebuilt without its roof (pitch 0) in the same run, the reference the roof's cost is
//   read against: the counter "ratio" of the roofed rebuild is its time over the flat one's.

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchLot.h"
#include "core/base/ObjectTable.h"
#include "core/io/DataFileSystem.h"
#include "core/math/Matrix.h"
#include "core/text/PathUtils.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/resources/Resources.h"
#include "objects/structures/buildings/Building.h"

namespace {

void Register()
{
    static const bool registered = [] {
        RegisterBenchObjectClasses();
        Building::InitClass();
        // The repository's data folder (the textures), and a device for the meshes' buffers.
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

// Twenty corners: a plan of rectangular wings with a few steps, placed at (x, z).
Vec3List TwentyCorners(float x, float z)
{
    const float at[20][2] = {{0, 120},   {120, 120}, {120, 0},   {300, 0},   {300, 96},  {420, 96},  {420, 216},
                             {540, 216}, {540, 360}, {420, 360}, {420, 480}, {276, 480}, {276, 384}, {156, 384},
                             {156, 480}, {36, 480},  {36, 336},  {-60, 336}, {-60, 216}, {0, 216}};
    Vec3List points;
    for (const auto& p : at)
        points.PushBack(Vec3(x + p[0], 0.0f, z + p[1]));
    return points;
}

struct Lot : Registered, TerrainLot
{
    Lot()
    {
        AddMounds(12, 480.0f, 600.0f, 1800.0f, 240.0f);
        Rebuild();
    }
    ~Lot()
    {
        for (Object* object : made)
            ObjectTable::Get().DeleteObject(object);
    }
    Building* House(float x, float z, float pitch, bool gables)
    {
        auto* house = static_cast<Building*>(ObjectTable::Get().CreateObject(ClassIds::Building));
        made.push_back(house);
        house->Init(TwentyCorners(x, z), 120.0f, 0.0f, pitch, Building::kDefaultRoofTexture,
                    Building::kDefaultWallTexture, Building::kDefaultTrimColor);
        if (gables) {
            std::vector<float> values(20, 0.0f);
            for (int wall : {0, 6, 10, 16})
                values[static_cast<size_t>(wall)] = 1.0f;
            house->GetShape()->SetChannelInfo(0, 0.0f, 1.0f, &values, true);
            house->Rebuild();
        }
        return house;
    }
    std::vector<Object*> made;
};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Arg 0: pitch 0, no roof (the reference); arg 1: pitch 40 with four gables.
void BM_HouseRebuild20Corners(benchmark::State& state)
{
    Lot lot;
    Building* house = lot.House(1000.0f, 1000.0f, state.range(0) == 1 ? 40.0f : 0.0f, state.range(0) == 1);
    if (state.range(0) == 1 && !house->LastBuildSucceeded()) {
        state.SkipWithError("the roof was not built");
        return;
    }
    static double reference = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        house->Rebuild();
        benchmark::DoNotOptimize(house->GetModel());
    }
    const double each = Seconds(std::chrono::steady_clock::now() - start) / static_cast<double>(state.iterations());
    if (state.range(0) == 0)
        reference = each;
    else if (reference > 0.0)
        state.counters["ratio"] = each / reference;
}
BENCHMARK(BM_HouseRebuild20Corners)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WallPreviewStep20Houses(benchmark::State& state)
{
    Lot lot;
    std::vector<Building*> houses;
    for (int i = 0; i < 20; ++i)
        houses.push_back(
            lot.House(200.0f + 560.0f * static_cast<float>(i % 4), 200.0f + 500.0f * (i / 4.0f), 40.0f, i % 2 == 0));
    float t = 0.0f;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        t = t > 2000.0f ? 0.0f : t + 7.0f;
        const Vec3 cursor(200.0f + t, 0.0f, 300.0f + 0.5f * t);
        float best = Building::kNoWall;
        Building* nearest = nullptr;
        int32_t bestId = 0;
        float bestDist = 0.0f;
        for (Building* house : houses) {
            int32_t pointId = 0;
            float dist = 0.0f;
            const float d = house->FindNearestEdgePoint(cursor, cursor + Vec3(0.0f, 1.0f, 0.0f), pointId, dist);
            if (d < best) {
                best = d;
                nearest = house;
                bestId = pointId;
                bestDist = dist;
            }
        }
        Matrix placed;
        if (nearest)
            nearest->GetAttachmentTransform(placed, bestId, bestDist, 36.0f, 1.0f, 1.0f);
        benchmark::DoNotOptimize(placed);
    }
    const double each = Seconds(std::chrono::steady_clock::now() - start) / static_cast<double>(state.iterations());
    state.counters["frame_share"] = each * 60.0;
}
BENCHMARK(BM_WallPreviewStep20Houses)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
