// The add tools over the default lot with 1,000 placed models on gently rolling ground, seen from straight above
// (one pixel a unit), each figure beside its reference in the same run.
// - One tracking step of the accessory tool's preview (the pick under the cursor and the model's initialisation;
//   goal: under 2 ms), beside the initialisation alone.
// - Rebuilding the rubber preview of a 200-point region and of a 200-point path (goal: under 2 ms each).
// - From the placing click to the new model drawn in the next frame (goal: within one 60 Hz frame beyond the frame
//   itself), beside the next frame without a click; the counters give the preview's edits per object.
// - Switching to each installed add tool (its defaults asked for the side panel, the selection taken, the creation
//   opened) and back to the Move tool (goal: under 30 ms each), beside switching from the Move tool to the Move tool.
// - One tracking step of the overlay's and the picture's previews (goal: under 2 ms each).
// - One tracking step of the window tool's preview over a landscape of 20 houses of 20 corners, as a mouse move makes
//   it (the preview set up from the class's defaults, the cursor's ray through the scene, the window hung on the wall
//   nearest to the point hit over every house, with its trim), beside the accessory tool's step over the same
//   landscape. Goal: within one 60 Hz frame; "frame_share" is the step's time over a frame's.
// - One rubber step of a 200-point pond (the rubber line through its points) and of the height grid (the corner
//   picked, held to its sizes, and the rectangle laid on the ground) (goal: under 2 ms each).

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/SceneQueries.h"
#include "app/document/Settings.h"
#include "app/document/ToolHost.h"
#include "app/document/tools/ToolCommands.h"
#include "bench/BenchLot.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/geometry/RayQuery.h"
#include "core/geometry/SplineCurves.h"
#include "engine/render/DrawContext.h"
#include "objects/plants/models/Accessory.h"
#include "objects/structures/buildings/Building.h"
#include "objects/terrain/Terrain.h"
#include "tools/create/AddAccessoryTool.h"
#include "tools/create/AddPathTool.h"
#include "tools/create/AddRegionTool.h"
#include "tools/create/AddTerrainShapeTools.h"
#include "tools/create/AddWallObjectTool.h"
#include "tools/create/SingleClickTool.h"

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

// The add tools installed, each switched to and back to the Move tool; 0: the Move tool to the Move tool.
void BM_SwitchToEachAddTool(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    const bool add = state.range(0) != 0;
    std::vector<int> tools;
    for (const ToolCommands::ButtonRow& row : ToolCommands::ButtonTable())
        if (ToolCommands::IsAddCommand(row.command) && row.toolClass != 0 &&
            ClassRegistry::Get().FindById(row.toolClass) &&
            static_cast<const ClassTableEntry*>(ClassRegistry::Get().FindById(row.toolClass))->CanCreate())
            tools.push_back(row.toolClass);
    size_t next = 0;
    for (auto _ : state) {
        lot.scene->SetTool(add ? tools[next] : ClassIds::MoveTool);
        lot.scene->SetTool(ClassIds::MoveTool);
        state.PauseTiming();
        lot.NextFrame(false);
        next = (next + 1) % tools.size();
        state.ResumeTiming();
    }
    state.counters["tools"] = static_cast<double>(tools.size());
}
BENCHMARK(BM_SwitchToEachAddTool)->ArgName("add")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One tracking step of a single-click tool's preview: 0 the accessory's (the reference above), 1 the overlay's,
// 2 the picture's.
void BM_PreviewTrackingStep(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    const int tools[] = {ClassIds::AddAccessoryTool, ClassIds::AddOverlayTool, ClassIds::AddPictureTool};
    auto* tool = static_cast<SingleClickTool*>(lot.scene->SetTool(tools[state.range(0)]));
    tool->OnMouseMove(ScreenPoint(1000, 1000));
    if (!tool->GetPreview()) {
        state.SkipWithError("no preview");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        tool->OnMouseMove(ScreenPoint(800 + (step * 37) % 1200, 800 + (step * 53) % 1200));
        ++step;
    }
}
BENCHMARK(BM_PreviewTrackingStep)->ArgName("tool")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One rubber step: 0 the rubber line of a 200-point pond, 1 the height grid's corner following the cursor with its
// rectangle laid on the ground.
void BM_RubberStep(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    const bool grid = state.range(0) != 0;
    Tool* tool = lot.scene->SetTool(grid ? ClassIds::AddHeightGridTool : ClassIds::AddPondTool);
    const int clicks = grid ? 1 : kOutlinePoints;
    for (int i = 0; i < clicks; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / (kOutlinePoints + 1);
        const ScreenPoint at(1350 + static_cast<int>(900.0f * std::cos(angle)),
                             1350 + static_cast<int>(900.0f * std::sin(angle)));
        tool->OnMouseMove(at);
        tool->OnLButtonDown(at);
        tool->OnLButtonUp(at);
    }
    Vec3List line;
    int step = 0;
    for (auto _ : state) {
        const ScreenPoint at(1400 + (step * 37) % 600, 1400 + (step * 53) % 600);
        ++step;
        if (grid) {
            tool->OnMouseMove(at);
            auto* gridTool = static_cast<AddHeightGridTool*>(tool);
            Vec3List corners;
            const Vec3List& points = gridTool->GetPoints();
            for (const Vec3& corner :
                 {points[0], Vec3(points[1].x, 0.0f, points[0].z), points[1], Vec3(points[0].x, 0.0f, points[1].z)})
                corners.PushBack(Vec3(corner.x, GroundHeightAt(corner, 1), corner.z));
            const float sharp[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            SplinePolyline(corners, sharp, line, true, nullptr, 1, 32);
        } else {
            tool->OnMouseMove(at);
            static_cast<AddShapeTool*>(tool)->BuildRubberLine(line);
        }
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_RubberStep)->ArgName("grid")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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

// Twenty houses of twenty corners on gently rolling ground.
struct HouseLot : SceneLot
{
    HouseLot() : SceneLot({.tools = true})
    {
        toolHostInstall.Install(&toolHost);
        if (!Open())
            return;
        Roll(120.0f, 0.01f, 0.008f);
        scene->Update();
        for (int i = 0; i < 20; ++i) {
            auto* house = static_cast<Building*>(App::Get().CreateObject(ClassIds::Building));
            house->Init(TwentyCorners(200.0f + 560.0f * static_cast<float>(i % 4), 200.0f + 500.0f * (i / 4.0f)),
                        120.0f, 0.0f, 40.0f, Building::kDefaultRoofTexture, Building::kDefaultWallTexture,
                        Building::kDefaultTrimColor);
            scene->AddObject(house);
        }
        scene->CommitChanges(false);
        scene->Update();
        scene->SetTool(ClassIds::MoveTool);
    }
    ~HouseLot()
    {
        Close();
        toolHostInstall.Restore();
    }

    TopDownHost toolHost;
    ScopedInstall<ToolHost> toolHostInstall;
};

// 1: one tracking step of the window tool; 0: the accessory tool's, over the same houses.
void BM_WindowTrackingStep20Houses(benchmark::State& state)
{
    HouseLot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    const bool window = state.range(0) != 0;
    Tool* tool = lot.scene->SetTool(window ? ClassIds::AddWindowTool : ClassIds::AddAccessoryTool);
    tool->OnMouseMove(ScreenPoint(600, 600));
    if (window && !static_cast<AddWallObjectTool*>(tool)->IsPreviewAttached()) {
        state.SkipWithError("the preview hangs on no house");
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
BENCHMARK(BM_WindowTrackingStep20Houses)->ArgName("window")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
