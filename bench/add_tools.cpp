// The add tools over the default lot with 1,000 placed models on gently rolling ground, seen from straight above
// (one pixel a unit), each figure beside its reference in the same run.
// - One tracking step of the accessory tool's preview (the pick under the cursor and the model's initialisation;
//   goal: under 2 ms), beside the initialisation alone.
// - Rebuilding the rubber preview of a 200-point region and of a 200-point path (goal: under 2 ms each).
// - From the placing click to the new model drawn in the next frame (goal: within one 60 Hz frame beyond the frame
//   itself), beside the next frame without a click; the counters give the preview's edits per object.

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/ToolHost.h"
#include "bench/BenchLot.h"
#include "core/geometry/RayQuery.h"
#include "engine/render/DrawContext.h"
#include "objects/plants/models/Accessory.h"
#include "objects/terrain/Terrain.h"
#include "tools/create/AddAccessoryTool.h"
#include "tools/create/AddPathTool.h"
#include "tools/create/AddRegionTool.h"

namespace {

constexpr int kModels = 1000;
constexpr int kOutlinePoints = 200;

const char* const kFiles[] = {"data\\accessory\\bridge1.ism", "data\\accessory\\bench1.ism",
                              "data\\accessory\\birdbath1.ism", "data\\accessory\\planter1.ism"};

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
    bool ProjectToScreen(const Vec3& world, ScreenPoint& out) override
    {
        out = ScreenPoint(static_cast<int32_t>(std::lround(world.x)), static_cast<int32_t>(std::lround(world.z)));
        return true;
    }
};

struct Lot : SceneLot
{
    Lot() : SceneLot({.tools = true})
    {
        toolHostInstall.Install(&toolHost);
        if (!Open())
            return;
        Roll(480.0f, 0.02f, 0.015f);
        scene->Update();
        std::mt19937 random(52);
        std::uniform_real_distribution<float> across(300.0f, 2400.0f);
        for (int i = 0; i < kModels; ++i) {
            auto* model = static_cast<Accessory*>(App::Get().CreateObject(ClassIds::Accessory));
            model->Init(kFiles[i % std::size(kFiles)], Vec3(across(random), 0, across(random)), Vec3(), Vec3(), 0,
                        false, true);
            scene->AddObject(model);
        }
        scene->CommitChanges(false);
        scene->Update();
        scene->SetTool(ClassIds::MoveTool);
    }
    ~Lot()
    {
        Close();
        toolHostInstall.Restore();
    }
    // The start of a frame as the main loop runs it, and (with render) its picture from above.
    void NextFrame(bool render = true)
    {
        App::Get().RunPendingDeletions();
        App::Get().GetDeferredRequests().Deliver();
        scene->Update();
        if (render)
            Frame(Vec3(1300, 3000, 1300), Vec3(1300, 0, 1301),
                  [&](DrawContext& context) { scene->DrawScene(context); });
    }

    TopDownHost toolHost;
    ScopedInstall<ToolHost> toolHostInstall;
};

// 1: one tracking step (pick and initialisation); 0: the initialisation alone, at the same points.
void BM_AccessoryTrackingStep(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    auto* tool = static_cast<AddAccessoryTool*>(lot.scene->SetTool(ClassIds::AddAccessoryTool));
    tool->OnMouseMove(ScreenPoint(1000, 1000));
    auto* preview = dynamic_cast<Accessory*>(tool->GetPreview());
    if (!preview) {
        state.SkipWithError("no preview");
        return;
    }
    const bool track = state.range(0) != 0;
    int step = 0;
    for (auto _ : state) {
        const ScreenPoint at(800 + (step * 37) % 1200, 800 + (step * 53) % 1200);
        if (track)
            tool->OnMouseMove(at);
        else
            tool->InitObject(Vec3(static_cast<float>(at.x), 0.0f, static_cast<float>(at.y)));
        ++step;
    }
}
BENCHMARK(BM_AccessoryTrackingStep)->ArgName("track")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The rubber preview of 200 points on a circle: 0 a region's line, 1 a path's edges and centre line.
void BM_RubberPreview200(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    const bool path = state.range(0) != 0;
    Tool* tool = lot.scene->SetTool(path ? ClassIds::AddPathTool : ClassIds::AddRegionTool);
    for (int i = 0; i < kOutlinePoints; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / (kOutlinePoints + 1);
        const ScreenPoint at(1350 + static_cast<int>(900.0f * std::cos(angle)),
                             1350 + static_cast<int>(900.0f * std::sin(angle)));
        tool->OnMouseMove(at);
        tool->OnLButtonDown(at);
        tool->OnLButtonUp(at);
    }
    Vec3List line;
    int count = 0;
    for (auto _ : state) {
        if (path) {
            auto* pathTool = static_cast<AddPathTool*>(tool);
            pathTool->UpdatePreview();
            count = pathTool->GetPoints().Size();
        } else {
            auto* regionTool = static_cast<AddRegionTool*>(tool);
            regionTool->BuildRubberLine(line);
            count = regionTool->GetPoints().Size();
        }
        benchmark::DoNotOptimize(line);
    }
    state.counters["points"] = count;
}
BENCHMARK(BM_RubberPreview200)->ArgName("path")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 1: the placing click and the next frame until the new model is drawn; 0: the next frame alone. With render 0 the
// frames are the update without the picture (the click's own share).
void BM_ClickToDrawn(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    const bool click = state.range(0) != 0;
    const bool render = state.range(1) != 0;
    int step = 0;
    int placed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const ScreenPoint at(900 + (step * 41) % 900, 900 + (step * 29) % 900);
        ++step;
        auto* tool = static_cast<AddAccessoryTool*>(lot.scene->SetTool(ClassIds::AddAccessoryTool));
        tool->OnMouseMove(at);
        lot.NextFrame();
        state.ResumeTiming();
        if (click) {
            tool->OnLButtonDown(at);
            tool->OnLButtonUp(at);
        }
        lot.NextFrame(render);
        state.PauseTiming();
        if (click && lot.scene->GetToolClassId() == ClassIds::MoveTool)
            ++placed;
        lot.scene->SetTool(ClassIds::MoveTool);
        state.ResumeTiming();
    }
    state.counters["placed"] = placed;
}
BENCHMARK(BM_ClickToDrawn)
    ->ArgNames({"click", "render"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
