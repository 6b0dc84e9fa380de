// The tree and shrub designers over the default lot, each figure beside its reference in the same run.
// - Growing the default tree, as the add tool does at every cursor move (goal: within one 60 Hz frame, 16 ms, on
//   one core), beside placing the catalogue's maple as a plant at the same point.
// - Growing the largest tree the panel allows (60 branches, 60 segments, 16 sides, 99 clusters a branch).
// - A frame at 1024 x 768 on the software device of 20 default trees swaying in the wind, beside the same frame of
//   20 catalogue trees.

#include <cmath>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "bench/BenchLot.h"
#include "core/math/ViewMatrix.h"
#include "engine/model/Model.h"
#include "engine/render/DrawContext.h"
#include "objects/plants/Plant.h"
#include "objects/plants/designers/TreeEditor.h"

namespace {

constexpr const char* kCatalogueTree = "data\\tree\\Red Maple.ism";

class Lot : public SceneLot
{
public:
    Lot() : SceneLot({.engine = true})
    {
        if (Open())
            scene->Update();
    }
    Lot(const Lot&) = delete;
    Lot& operator=(const Lot&) = delete;

    void Frame()
    {
        ViewMatrix camera;
        camera.LookAt(Vec3(900, 260, -200), Vec3(900, 0, 900), Vec3(0, 1, 0));
        Matrix projection;
        Matrix::SetPerspective(projection, 1.0f, static_cast<float>(kWidth) / kHeight, 6.0f, 30000.0f);
        device->BeginScene();
        DrawContext context(camera, projection, ScreenRect(0, 0, kWidth, kHeight));
        context.eye = Vec3(900, 260, -200);
        scene->DrawScene(context);
        device->EndScene(context);
        device->WaitForFrame();
    }
};

// 0: the catalogue's maple placed as a plant at the cursor's point (the reference); 1: the default tree grown there.
void BM_DesignerCursorMove(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    const bool designer = state.range(0) != 0;
    auto* tree = static_cast<TreeEditor*>(App::Get().CreateObject(ClassIds::TreeEditor));
    auto* plant = static_cast<Plant*>(App::Get().CreateObject(ClassIds::Plant));
    // Warm: the files are read once.
    tree->Place(Vec3(900, 0, 900));
    plant->Init(kCatalogueTree, Vec3(900, 0, 900), 0.0f);
    float x = 900.0f;
    for (auto _ : state) {
        x = x > 1500.0f ? 900.0f : x + 6.0f;
        if (designer)
            tree->Place(Vec3(x, 0, 900));
        else
            plant->Init(kCatalogueTree, Vec3(x, 0, 900), 0.0f);
    }
    state.counters["triangles"] = tree->GetTriangleCount();
}
BENCHMARK(BM_DesignerCursorMove)->ArgName("designer")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The largest tree the panel allows, grown again and again.
void BM_DesignerLargestTree(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    auto* tree = static_cast<TreeEditor*>(App::Get().CreateObject(ClassIds::TreeEditor));
    for (const auto& [id, value] : std::vector<std::pair<int, const char*>>{{5, "1200"},
                                                                            {9, "60"},
                                                                            {10, "16"},
                                                                            {14, "60"},
                                                                            {16, "1200"},
                                                                            {17, "24"},
                                                                            {34, "99"},
                                                                            {35, "99"},
                                                                            {36, "99"},
                                                                            {37, "99"},
                                                                            {47, "300"},
                                                                            {49, "300"}})
        tree->SetPropertyText(id, value, nullptr);
    tree->Place(Vec3(900, 0, 900));
    for (auto _ : state)
        tree->Place(Vec3(900, 0, 900));
    state.counters["triangles"] = tree->GetTriangleCount();
}
BENCHMARK(BM_DesignerLargestTree)->Unit(benchmark::kMillisecond);

// 0: 20 catalogue trees (the reference); 1: 20 default designed trees, both swaying in the wind.
void BM_DesignerSwayingFrame(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    const bool designers = state.range(0) != 0;
    Model::WindAmount = 2;
    for (int i = 0; i < 20; ++i) {
        const Vec3 at(600.0f + 150.0f * static_cast<float>(i % 5), 0.0f, 600.0f + 150.0f * static_cast<float>(i / 5));
        if (designers) {
            auto* tree = static_cast<TreeEditor*>(App::Get().CreateObject(ClassIds::TreeEditor));
            tree->Place(at);
            lot.scene->AddObject(tree);
        } else {
            auto* plant = static_cast<Plant*>(App::Get().CreateObject(ClassIds::Plant));
            plant->Init(kCatalogueTree, at, 0.0f);
            lot.scene->AddObject(plant);
        }
    }
    lot.scene->CommitChanges(false);
    lot.scene->Update();
    lot.Frame();
    for (auto _ : state)
        lot.Frame();
    Model::WindAmount = 0;
}
BENCHMARK(BM_DesignerSwayingFrame)->ArgName("designers")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
