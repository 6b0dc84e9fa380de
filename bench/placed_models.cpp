// Placed models over the default lot: 1,000 accessories and columns of the bundled set (with every model's custom
// materials snapshot) on gently rolling ground, each figure beside its reference in the same run.
// - A perspective frame at 1024 x 768 on the software device with the models (goal: under 33 ms), and the drag frame
//   that draws the unselected models as boxes (goal: under 16 ms), beside the terrain-only frame.
// - A hover pick under the mouse over the models (goal: under 1 ms), with the pick index and asking every model.
// - Every model re-placed after a terrain change (goal: under 100 ms).
// - Loading 5,000 accessories with custom materials, beside 5,000 plain ones.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/ScenePickIndex.h"
#include "bench/BenchLot.h"
#include "core/geometry/RayQuery.h"
#include "engine/model/Model.h"
#include "engine/render/DrawContext.h"
#include "objects/plants/models/Accessory.h"
#include "objects/plants/models/Column.h"
#include "objects/terrain/Terrain.h"

namespace {

constexpr int kModels = 1000;

const char* const kFiles[] = {
    "data\\accessory\\bridge1.ism",  "data\\accessory\\bench1.ism",   "data\\accessory\\birdbath1.ism",
    "data\\accessory\\planter1.ism", "data\\accessory\\sundial1.ism", "data\\accessory\\arbour1.ism",
    "data\\column\\column6.ism",     "data\\column\\post1.ism",       "data\\column\\pier1.ism"};

// 5,000, or fewer for a quick check under a memory checker (BRELLOW_BENCH_LOAD_COUNT).
int LoadCount()
{
    const char* count = std::getenv("BRELLOW_BENCH_LOAD_COUNT");
    return count ? std::atoi(count) : 5000;
}

// The software device, the document's services and a new landscape with 1,000 models.
struct Lot : SceneLot
{
    Lot()
    {
        if (!Open())
            return;
        Roll();
        scene->Update();
        std::mt19937 random(44);
        std::uniform_real_distribution<float> across(300.0f, 2400.0f);
        std::uniform_real_distribution<float> turn(-180.0f, 180.0f);
        for (int i = 0; i < kModels; ++i) {
            const char* file = kFiles[i % std::size(kFiles)];
            const bool column = std::string(file).find("column") != std::string::npos;
            auto* model =
                static_cast<Accessory*>(App::Get().CreateObject(column ? ClassIds::Column : ClassIds::Accessory));
            model->Init(file, Vec3(across(random), 0, across(random)), Vec3(), Vec3(0, turn(random), 0), 0, i % 3 == 0,
                        true);
            CustomMaterialList list;
            model->GetCustomMaterials(list);
            scene->AddObject(model);
            models.push_back(model);
        }
        scene->CommitChanges(false);
        scene->Update();
    }
    // Gently rolling ground, told to the terrain's tiles.
    void Roll(float phase = 0.0f) { SceneLot::Roll(16.0f * 30.0f, 0.02f, 0.015f, phase); }
    // One frame: the terrain, then (with models) every model, the render list, the picture finished.
    void Frame(bool withModels)
    {
        SceneLot::Frame(Vec3(1300, 500, -300), Vec3(1350, 0, 1300), [&](DrawContext& context) {
            terrain->Draw(context);
            if (withModels)
                for (Accessory* model : models)
                    model->Draw(context);
        });
    }

    std::vector<Accessory*> models;
};

// 0: the terrain alone (the reference); 1: with the models; 2: the drag frame (unselected models as boxes).
void BM_PlacedModelsFrame(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    const int mode = static_cast<int>(state.range(0));
    lot.settings->drawingFlags = mode == 2 ? Settings::kDrawBoxesOnly : 0;
    // Warm frames only: the first one loads and prepares what the frames draw.
    lot.Frame(mode != 0);
    for (auto _ : state)
        lot.Frame(mode != 0);
    int64_t triangles = 0;
    if (mode == 1)
        for (Accessory* model : lot.models)
            triangles += model->GetModel()->CountTriangles();
    state.counters["model_triangles"] = static_cast<double>(triangles);
    lot.settings->drawingFlags = 0;
}
BENCHMARK(BM_PlacedModelsFrame)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The pick under the mouse over the models: rays from the camera through points over the lot, with the pick index
// (1) and asking every model (0).
void BM_PlacedModelsHoverPick(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    std::vector<Object*> order(lot.models.begin(), lot.models.end());
    ScenePickIndex index;
    index.Build(order);
    const bool indexed = state.range(0) != 0;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(300.0f, 2400.0f);
    const Vec3 eye(1300, 500, -300);
    std::vector<uint32_t> positions;
    int hits = 0;
    for (auto _ : state) {
        const Vec3 target(across(random), 0.0f, across(random));
        RayQuery query(eye, eye + (target - eye) * 1.5f, RayQuery::kEverything, {}, {}, nullptr,
                       RayQuery::kPurposeSelection);
        if (indexed && index.Collect(query, positions)) {
            for (uint32_t position : positions)
                order[position]->HitTest(query);
        } else {
            for (Object* object : order)
                object->HitTest(query);
        }
        hits += query.hitObject != nullptr;
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_PlacedModelsHoverPick)->ArgName("indexed")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Every model re-placed after the ground changed, as the frame with the terrain's changed flag does.
void BM_PlacedModelsReplace(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    for (auto _ : state) {
        lot.scene->terrainChanged = true;
        for (Accessory* model : lot.models)
            model->Update();
    }
    lot.scene->terrainChanged = false;
}
BENCHMARK(BM_PlacedModelsReplace)->Unit(benchmark::kMillisecond);

// Opening a landscape of 5,000 accessories with custom materials (1), beside 5,000 without (0).
void BM_PlacedModelsLoad(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    const bool custom = state.range(0) != 0;
    for (Accessory* model : lot.models)
        lot.scene->DeleteObject(model, true);
    lot.models.clear();
    for (int i = 0; i < LoadCount(); ++i) {
        auto* model = static_cast<Accessory*>(App::Get().CreateObject(ClassIds::Accessory));
        model->Init(kFiles[i % 6],
                    Vec3(300.0f + static_cast<float>(i % 70) * 30, 0, 300.0f + static_cast<float>(i / 70) * 30), Vec3(),
                    Vec3(), 0, false, true);
        if (custom) {
            CustomMaterialList list;
            model->GetCustomMaterials(list);
            list.records[0].useColor = 1;
            list.records[0].color = 0xFF336699u;
            model->SetCustomMaterials(list);
        }
        lot.scene->AddObject(model);
    }
    lot.scene->CommitChanges(false);
    const std::vector<uint8_t> file = lot.scene->SaveToMemory();
    for (auto _ : state) {
        if (!lot.scene->OpenFromMemory(file.data(), file.size(), "models.qdt"))
            state.SkipWithError("the landscape does not open");
    }
    state.counters["bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_PlacedModelsLoad)->ArgName("custom")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
