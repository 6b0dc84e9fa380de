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
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/RayQuery.h"
#include "core/io/DataFileSystem.h"
#include "core/math/Matrix.h"
#include "core/text/PathUtils.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/resources/Resources.h"
#include "objects/ObjectClasses.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/walls/Edging.h"
#include "objects/terrain/walls/RetWall.h"

namespace {

// A smooth mound over its box, added to the samples.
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
    float height = 960.0f;
    Terrain* terrain = nullptr;
};

// The scene as the terrain and the walls see it.
class BenchHost : public SceneHost
{
public:
    Object* GetTerrain() const override { return terrain; }
    bool IsTerrainChanged() const override { return terrainChanged; }
    void GetObjectsInUpdateOrder(std::vector<Object*>& out) const override
    {
        out.assign(modifiers.begin(), modifiers.end());
    }
    Terrain* terrain = nullptr;
    std::vector<Object*> modifiers;
    bool terrainChanged = false;
};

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
        InstallObjectClasses();
        ClassTable::RegisterAll(ClassRegistry::Get());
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

struct Lot
{
    Lot()
    {
        Register();
        install.Install(&host);
        groundInstall.Install(&ground);
        ObjectTable::Get().Reset();
        terrain = static_cast<Terrain*>(ObjectTable::Get().CreateObject(ClassIds::Terrain));
        host.terrain = terrain;
        ground.terrain = terrain;
        std::mt19937 random(5);
        std::uniform_real_distribution<float> place(600.0f, 1800.0f);
        for (int i = 0; i < 12; ++i) {
            auto mound = std::make_unique<BenchMound>(ObjectHandle());
            const Vec3 corner(place(random), 0.0f, place(random));
            mound->bounds = Box(corner, corner + Vec3(480.0f, 0.0f, 480.0f));
            mound->terrain = terrain;
            host.modifiers.push_back(mound.get());
            mounds.push_back(std::move(mound));
        }
        terrain->InvalidateCells();
        terrain->UpdateDirtyRegion();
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
    BenchHost host;
    ScopedInstall<SceneHost> install;
    BenchGround ground;
    ScopedInstall<GroundHeightHost> groundInstall;
    Terrain* terrain = nullptr;
    std::vector<std::unique_ptr<BenchMound>> mounds;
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
