// The ground under an outline: SplinePolyline of a closed 100-point outline laid on the ground in mode 3 (the
// terrain and every object) over a scene of 1,000 objects, as an outline rebuilds on every drag step. Each
// generated point is one vertical probe through the scene. Goal: under 5 ms. Beside it, the pick under the mouse
// over the same scene. Each runs with the scene's pick index (the boxes say their pick stays in their box) and
// without it (every ray asks every object).

#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/base/App.h"
#include "app/document/DocumentClasses.h"
#include "app/document/Scene.h"
#include "app/document/SceneGroundHeightHost.h"
#include "app/document/SceneQueries.h"
#include "app/document/objects/Object.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/RayQuery.h"
#include "core/geometry/SplineCurves.h"
#include "core/math/Vec3List.h"
#include "tools/ToolClasses.h"

namespace {

constexpr int kSide = 32; // 32 x 32 = 1,024 objects: 1,023 boxes and the terrain
constexpr float kSpacing = 100.0f;
constexpr int kOutlinePoints = 100;

// Whether the boxes say their pick stays inside their box (the scene's pick index then passes over the boxes a
// probe misses), or every probe asks every box.
bool boxesBounded = true;

// A placed box, as a model object answers a probe (its box first).
class BenchBox : public Object
{
public:
    explicit BenchBox(const ObjectHandle& ownHandle) : Object(ownHandle) {}

    bool IsPickBoundedByBox() const override { return boxesBounded; }
    const Box& GetBounds() override { return bounds; }
    Matrix GetTransform() override { return Matrix(); }
    void SetTransform(const Matrix&) override {}
    void HitTest(RayQuery& query) override
    {
        if (!query.Accepts(this) || !query.bounds.Intersects(bounds))
            return;
        Vec3 point;
        if (IntersectRayBox(bounds, query.start, query.dir, query.length, &point))
            query.RecordHit(this, point, Vec3(0, 1, 0), (point - query.start).Length(), 0, 0);
    }

    Box bounds;
};

// Gently rolling ground over the whole lot.
class BenchTerrain : public BenchBox
{
public:
    explicit BenchTerrain(const ObjectHandle& ownHandle) : BenchBox(ownHandle)
    {
        bounds = Box(Vec3(-2000, -100, -2000), Vec3(8000, 100, 8000));
    }

    bool IsTerrain() const override { return true; }
    // The terrain hits anywhere under its grid, whatever its box says.
    bool IsPickBoundedByBox() const override { return false; }
    void HitTest(RayQuery& query) override
    {
        if (!query.Accepts(this))
            return;
        const float height = 20.0f * std::sin(query.start.x * 0.01f) * std::cos(query.start.z * 0.01f);
        const Vec3 point(query.start.x, height, query.start.z);
        query.RecordHit(this, point, Vec3(0, 1, 0), (point - query.start).Length(), -1, 0);
    }
};

int boxClassId = 0;
int terrainClassId = 0;

void RegisterClasses()
{
    static const bool registered = [] {
        InstallDocumentClasses();
        InstallToolClasses();
        ClassTable::RegisterAll(ClassRegistry::Get());
        static ClassTableEntry box("BenchBox", boxClassId, CreateInstance<BenchBox>);
        box.SetClassId(ClassRegistry::Get().Register(&box));
        static ClassTableEntry terrain("BenchTerrain", terrainClassId, CreateInstance<BenchTerrain>);
        terrain.SetClassId(ClassRegistry::Get().Register(&terrain));
        return true;
    }();
    (void)registered;
}

// The scene: the terrain and 1,023 boxes on a square lattice.
Scene* BuildScene(bool bounded)
{
    RegisterClasses();
    boxesBounded = bounded;
    Object::BoundsChanged();
    App& app = App::Get();
    app.ResetForTests();
    Scene* scene = Scene::Create();
    scene->AddObject(static_cast<Object*>(app.CreateObject(terrainClassId)));
    for (int i = 1; i < kSide * kSide; ++i) {
        auto* box = static_cast<BenchBox*>(app.CreateObject(boxClassId));
        const Vec3 centre((i % kSide + 0.5f) * kSpacing, 0.0f, (i / kSide + 0.5f) * kSpacing);
        box->bounds = Box(centre - Vec3(20, 0, 20), centre + Vec3(20, 40, 20));
        scene->AddObject(box);
    }
    scene->CommitChanges(false);
    return scene;
}

void BM_SplinePolylineOnGround(benchmark::State& state)
{
    Scene* scene = BuildScene(state.range(1) != 0);
    App& app = App::Get();
    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> install(&ground);

    // A closed outline around the middle of the objects, wavy so its curve crosses boxes and open ground.
    Vec3List outline;
    const float middle = kSide * kSpacing * 0.5f;
    for (int i = 0; i < kOutlinePoints; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / kOutlinePoints;
        const float radius = 1000.0f + 150.0f * std::sin(angle * 7.0f);
        outline.PushBack(Vec3(middle + radius * std::cos(angle), 0.0f, middle + radius * std::sin(angle)));
    }
    const int steps = static_cast<int>(state.range(0));
    Vec3List curve;
    for (auto _ : state) {
        curve.Clear();
        SplinePolyline(outline, nullptr, curve, true, nullptr, GroundHeightHost::kEverything, steps);
        benchmark::DoNotOptimize(curve.Data());
    }
    int onBoxes = 0;
    for (const Vec3& p : curve)
        onBoxes += p.y >= 39.0f ? 1 : 0;
    state.counters["points"] = static_cast<double>(curve.Size());
    state.counters["objects"] = static_cast<double>(scene->GetObjects().GetCount());
    state.counters["on_boxes"] = onBoxes;
    if (curve.Size() != kOutlinePoints * steps || onBoxes == 0)
        state.SkipWithError("the curve does not lie on the ground and the boxes");
    app.ResetForTests();
}
// 8 and 32 points per segment (32 is what the band edges and the slope arrows use); the boxes bounded (1: the pick
// index answers) or not (0: every probe asks every object, the pass without an index).
BENCHMARK(BM_SplinePolylineOnGround)
    ->ArgsProduct({{8, 32}, {1, 0}})
    ->ArgNames({"steps", "indexed"})
    ->Unit(benchmark::kMillisecond);

// The pick under the mouse: 1,000 rays from a camera above one corner of the lot down to points across it, each
// cast through the scene (one long slanted segment over many cells of the index).
void BM_PickUnderTheMouse(benchmark::State& state)
{
    Scene* scene = BuildScene(state.range(0) != 0);
    const float size = kSide * kSpacing;
    const Vec3 eye(-500.0f, 1500.0f, -500.0f);
    std::vector<Vec3> targets;
    for (int i = 0; i < 1000; ++i) {
        const float u = static_cast<float>(i % 40) / 40.0f;
        const float v = static_cast<float>(i / 40) / 25.0f;
        targets.emplace_back(u * size, -10.0f, v * size);
    }
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Vec3& target : targets) {
            const Vec3 end = eye + (target - eye) * 1.5f;
            Object* object = nullptr;
            hits += CastSceneRay(eye, end, nullptr, nullptr, &object, nullptr, nullptr, 0, 0,
                                 RayQuery::kPurposeSelection, {})
                        ? 1
                        : 0;
            benchmark::DoNotOptimize(object);
        }
    }
    state.counters["objects"] = static_cast<double>(scene->GetObjects().GetCount());
    state.counters["hits"] = hits;
    App::Get().ResetForTests();
}
BENCHMARK(BM_PickUnderTheMouse)->Arg(1)->Arg(0)->ArgName("indexed")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
