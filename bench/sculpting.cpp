// The sculpting objects' costs on the default lot (448 x 448 samples of 6 units), each beside the terrain's own drag
// step in the same run (its reference: a 240 x 240 unit mound dragged among 20 overlapping ones):
// - one drag step of a control point of a 17 x 17 height grid over 1,200 x 1,200 units: the curves rebuilt, the old
//   and new boxes invalidated, the delta grid rasterised and smoothed, the terrain rebuilt over the grid's
//   rectangle. Goal: within one 60 Hz frame (16 ms).
// - a height map of 1,200 x 1,200 units sampled from a 512 x 512 picture and smoothed (the end of every drag).
//   Goal: under 30 ms.
// - one move step of that height map with its cached grid, the terrain rebuilt over its old and new rectangles.
//   Goal: under 5 ms.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/document/objects/Object.h"
#include "app/document/objects/SceneHost.h"
#include "bench/BenchLot.h"
#include "core/base/ObjectTable.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/io/DataFileSystem.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/resources/Resources.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/grading/HeightGrid.h"
#include "objects/terrain/grading/HeightMap.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"

namespace {

// The ground under a point as the sculpting objects ask for it: the nearest sample, as the program's terrain probe
// finds it.
class NearestSampleGround : public GroundHeightHost
{
public:
    float GroundHeight(const Vec3& point, int mode) override
    {
        return mode == kKeepHeight || !terrain ? point.y : terrain->HeightAt(point);
    }
    Terrain* terrain = nullptr;
};

// The default lot with the ground under a point answered.
struct Lot : TerrainLot
{
    Lot()
    {
        groundInstall.Install(&ground);
        ground.terrain = terrain;
    }
    NearestSampleGround ground;
    ScopedInstall<GroundHeightHost> groundInstall;
};

void BM_ReferenceTerrainDragStep(benchmark::State& state)
{
    Lot lot;
    lot.AddMounds(20);
    lot.Rebuild();
    BenchMound& dragged = *lot.mounds.back();
    float offset = 0.0f;
    for (auto _ : state) {
        lot.DragStep(dragged, offset);
        benchmark::DoNotOptimize(lot.terrain->Heights().data());
    }
}
BENCHMARK(BM_ReferenceTerrainDragStep)->Unit(benchmark::kMillisecond);

void BM_HeightGridPointDragStep(benchmark::State& state)
{
    Lot lot;
    auto* grid = static_cast<HeightGrid*>(ObjectTable::Get().CreateObject(ClassIds::HeightGrid));
    grid->Init(Vec3(1344, 0, 1344), 1200, 1200, 17, 17, 0.3f);
    for (int i = 0; i < grid->GetNumPoints(); ++i)
        grid->SetPoint(i, Vec3(0, static_cast<float>(i % 23) * 4.0f, 0), false);
    grid->Rebuild(HeightGrid::kChanged);
    lot.host.modifiers.push_back(grid);
    lot.Rebuild();
    grid->BeginEdit(1);
    const int point = 8 * 17 + 8;
    float height = 0.0f;
    for (auto _ : state) {
        height = height > 200.0f ? 0.0f : height + 5.0f;
        grid->SetPoint(point, Vec3(0, height, 0), true);
        lot.terrain->UpdateDirtyRegion();
        benchmark::DoNotOptimize(lot.terrain->Heights().data());
    }
    grid->EndEdit();
    state.counters["cells"] =
        static_cast<double>(lot.terrain->GetLastUpdatedRect().Width() * lot.terrain->GetLastUpdatedRect().Height());
}
BENCHMARK(BM_HeightGridPointDragStep)->Unit(benchmark::kMillisecond);

// The height map's scene: a headless device, the data folder and a 512 x 512 picture of soft hills.
struct MapLot : Lot
{
    MapLot()
    {
        Resources::Get().CreateRegistries();
        device = std::make_unique<HeadlessDevice>();
        device->Start();
        picture = std::filesystem::temp_directory_path() / "brellow-bench-hills.bmp";
        Image32 image(512, 512);
        for (uint32_t y = 0; y < 512; ++y)
            for (uint32_t x = 0; x < 512; ++x) {
                const double g = 127.5 + 127.5 * std::sin(x * 0.03) * std::cos(y * 0.021);
                const auto grey = static_cast<uint32_t>(g);
                image.At(x, y) = 0xFF000000u | grey << 16 | grey << 8 | grey;
            }
        ImageCodec::SaveFile(picture.string(), image, ImageFileFormat::Bmp);
        map = static_cast<HeightMap*>(ObjectTable::Get().CreateObject(ClassIds::HeightMap));
        map->Init(picture.string(), Vec3(1344, 0, 1344), 1200, 1200, 48, 0.3f);
        host.modifiers.push_back(map);
        Rebuild();
    }
    ~MapLot()
    {
        ObjectTable::Get().Reset();
        device.reset();
        Resources::Get().DeleteRegistries();
        std::error_code ignored;
        std::filesystem::remove(picture, ignored);
    }
    DataFileSystem files;
    std::unique_ptr<HeadlessDevice> device;
    std::filesystem::path picture;
    HeightMap* map = nullptr;
};

void BM_HeightMapSample512(benchmark::State& state)
{
    MapLot lot;
    for (auto _ : state) {
        lot.map->BuildDeltaGrid();
        benchmark::DoNotOptimize(lot.map->GetDeltaGrid());
    }
    state.counters["builds"] = static_cast<double>(lot.map->GetDeltaGridBuilds());
}
BENCHMARK(BM_HeightMapSample512)->Unit(benchmark::kMillisecond);

void BM_HeightMapMoveStep(benchmark::State& state)
{
    MapLot lot;
    lot.map->BeginEdit(1);
    const int64_t before = lot.map->GetDeltaGridBuilds();
    float offset = 0.0f;
    for (auto _ : state) {
        offset = offset > 50.0f ? 0.0f : offset + 6.0f;
        lot.map->Move(Matrix(), Vec3(1344, 0, 1344), Vec3(offset, 0, 0));
        lot.terrain->UpdateDirtyRegion();
        benchmark::DoNotOptimize(lot.terrain->Heights().data());
    }
    state.counters["resampled"] = static_cast<double>(lot.map->GetDeltaGridBuilds() - before);
    lot.map->EndEdit();
}
BENCHMARK(BM_HeightMapMoveStep)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
