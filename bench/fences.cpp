// Fences on the default lot over gently rolling ground:
// - rebuilding a stepped fence of 100 spans with two gates, as the release of a drag does (the outline laid on the
//   ground again, the openings cut, every span's posts, caps, rails and boards merged into its mesh, the pick model,
//   and the gates placed again). Goal: under 10 ms. Arg 0 is the same fence following the slope, the reference;
//   with arg 1 the counter "step_share" is the part of the time the steps add (the highest ground under each span).
// - one tracking step of the gate tool over a landscape of 20 fences (the pick through the scene, the preview set
//   up again and snapped into the nearest fence). Goal: within one 60 Hz frame; "frame_share" is its part of one.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/ToolHost.h"
#include "bench/BenchLot.h"
#include "core/geometry/RayQuery.h"
#include "objects/structures/fences/Fence.h"
#include "objects/structures/fences/FenceGate.h"
#include "tools/create/AddFenceTools.h"

namespace {

// The view from straight above: the client point (x, y) looks down on the world point (x, ·, y); picks go through
// the scene as the view's do.
class TopDownHost : public ToolHost
{
public:
    bool PickPoint(const ScreenPoint& point, Vec3& out, uint32_t mode) override
    {
        Scene* scene = Scene::Get();
        if (!scene)
            return false;
        const Vec3 from(static_cast<float>(point.x), 20000.0f, static_cast<float>(point.y));
        RayQuery query(from, Vec3(from.x, -20000.0f, from.z), mode);
        scene->Pick(query);
        if (!query.HasHit())
            return false;
        out = query.hitPoint;
        return true;
    }
    bool ScreenToRay(const ScreenPoint& point, Vec3& nearPoint, Vec3& farPoint) override
    {
        nearPoint = Vec3(static_cast<float>(point.x), 20000.0f, static_cast<float>(point.y));
        farPoint = Vec3(nearPoint.x, -20000.0f, nearPoint.z);
        return true;
    }
    bool ProjectToScreen(const Vec3& world, ScreenPoint& out) override
    {
        out = ScreenPoint(static_cast<int32_t>(std::lround(world.x)), static_cast<int32_t>(std::lround(world.z)));
        return true;
    }
};

// A serpentine of rows rows, each of spans spans of 96 along x, 200 apart along z, from (x, z).
Vec3List Serpentine(float x, float z, int rows, int spans)
{
    Vec3List points;
    const float length = 96.0f * static_cast<float>(spans);
    for (int r = 0; r < rows; ++r) {
        const float rz = z + 200.0f * static_cast<float>(r);
        const bool back = r % 2 != 0;
        points.PushBack(Vec3(back ? x + length : x, 0.0f, rz));
        points.PushBack(Vec3(back ? x : x + length, 0.0f, rz));
    }
    return points;
}

struct Lot : SceneLot
{
    Lot() : SceneLot({.tools = true})
    {
        toolHostInstall.Install(&toolHost);
        if (!Open())
            return;
        Roll(120.0f, 0.01f, 0.008f);
        scene->Update();
    }
    ~Lot()
    {
        Close();
        toolHostInstall.Restore();
    }
    Fence* AddFence(const Vec3List& points, bool stepped)
    {
        auto* fence = static_cast<Fence*>(App::Get().CreateObject(ClassIds::Fence));
        fence->Init(points, Fence::kDefaultTexture, Fence::kDefaultStyle, 0.0f, stepped, false);
        scene->AddObject(fence);
        return fence;
    }
    FenceGate* AddGate(const Vec3& near, const char* model)
    {
        auto* gate = static_cast<FenceGate*>(App::Get().CreateObject(ClassIds::FenceGate));
        gate->Init(model, 0.0f, 0.0f, false);
        gate->SnapToNearestFence(near);
        scene->AddObject(gate);
        return gate;
    }

    TopDownHost toolHost;
    ScopedInstall<ToolHost> toolHostInstall;
};

// Arg: 0 the fence follows the slope (the reference), 1 it is stepped.
void BM_SteppedFenceOf100SpansWithTwoGatesRebuilds(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    // Ten rows of ten spans: 100 spans and the openings of a gate and a double gate.
    Fence* fence = lot.AddFence(Serpentine(300.0f, 300.0f, 10, 10), state.range(0) != 0);
    lot.scene->CommitChanges(false);
    lot.AddGate(Vec3(700.0f, 0.0f, 310.0f), FenceGate::kDefaultModel);
    lot.AddGate(Vec3(900.0f, 0.0f, 910.0f), "data\\deck_fence\\gate\\gate3.ism");
    lot.scene->CommitChanges(false);
    lot.scene->Update();
    static double reference = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fence->Rebuild();
        benchmark::DoNotOptimize(fence->GetModel());
    }
    const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(state.iterations());
    if (state.range(0) == 0)
        reference = each;
    else if (reference > 0.0)
        state.counters["step_share"] = (each - reference) / each;
    state.counters["spans"] = static_cast<double>(fence->GetLayout().spans.size());
    state.counters["gates"] = static_cast<double>(fence->GetGates().size());
    if (fence->GetGates().size() != 2)
        state.SkipWithError("the gates stand in no fence");
}
BENCHMARK(BM_SteppedFenceOf100SpansWithTwoGatesRebuilds)
    ->ArgName("stepped")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_GateTrackingStep20Fences(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    for (int i = 0; i < 20; ++i)
        lot.AddFence(Serpentine(200.0f + 560.0f * static_cast<float>(i % 4), 200.0f + 480.0f * (i / 4.0f), 2, 5),
                     false);
    lot.scene->CommitChanges(false);
    lot.scene->Update();
    auto* tool = static_cast<AddFenceGateTool*>(lot.scene->SetTool(ClassIds::AddFenceGateTool));
    tool->OnMouseMove(ScreenPoint(600, 600));
    if (!tool->IsPreviewAttached()) {
        state.SkipWithError("the preview stands in no fence");
        return;
    }
    int step = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        tool->OnMouseMove(ScreenPoint(200 + (step * 37) % 2200, 200 + (step * 53) % 2200));
        ++step;
    }
    const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(state.iterations());
    state.counters["frame_share"] = each * 60.0;
    lot.scene->SetTool(ClassIds::MoveTool);
}
BENCHMARK(BM_GateTrackingStep20Fences)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
