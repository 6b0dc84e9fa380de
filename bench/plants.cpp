// Plants, landscape lights and bird baths over the default lot, each figure beside its reference in the same run.
// - A walkthrough frame at 1024 x 768 on the software device of 500 plants of two models and 20 lights lit at
//   evening (goal: under 33 ms), beside the same 500 models placed as plain placed models and no lights.
// - A change of the growth period regrowing 2,000 plants (goal: under 200 ms).
// - The walkthrough start's part effects of 100 bird baths (the water grids, their masks and the ripples), and
//   their end.

#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "bench/BenchLot.h"
#include "core/math/ViewMatrix.h"
#include "engine/render/DrawContext.h"
#include "objects/plants/Plant.h"
#include "objects/plants/models/Light.h"

namespace {

constexpr const char* kPlantModels[] = {"data\\tree\\Red Maple.ism", "data\\shrub\\Boxwood.ism"};
constexpr const char* kBirdBath = "data\\accessory\\birdbath2.ism";
constexpr int32_t kEvening = 5;

// The program's services on the software device and a new landscape; what is placed is up to each benchmark.
class Garden : public SceneLot
{
public:
    Garden() : SceneLot({.engine = true})
    {
        if (Open())
            scene->Update();
    }
    ~Garden()
    {
        if (scene)
            scene->SetLiveviewRunning(false);
    }
    Garden(const Garden&) = delete;
    Garden& operator=(const Garden&) = delete;

    // count objects of the class on a square grid 48 apart from (300, 300), each made by the maker.
    template <class T, class Make>
    std::vector<T*> Place(int classId, int count, Make make)
    {
        std::vector<T*> made;
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
        for (int i = 0; i < count; ++i) {
            auto* object = dynamic_cast<T*>(App::Get().CreateObject(classId));
            make(*object, i,
                 Vec3(300.0f + 48.0f * static_cast<float>(i % side), 0.0f,
                      300.0f + 48.0f * static_cast<float>(i / side)));
            scene->AddObject(object);
            made.push_back(object);
        }
        scene->CommitChanges(false);
        return made;
    }
    // One walkthrough frame of the whole scene, the picture finished.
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

// 0: the 500 models as plain placed models (the reference); 1: as plants, with 20 lights lit at evening.
void BM_PlantsWalkthroughFrame(benchmark::State& state)
{
    Garden garden;
    if (!garden.ok) {
        state.SkipWithError("no software device");
        return;
    }
    const bool plants = state.range(0) != 0;
    garden.settings->SetTimeOfDay(kEvening);
    garden.scene->SetLiveviewRunning(true);
    std::vector<Object*> placed;
    if (plants) {
        for (Plant* plant : garden.Place<Plant>(ClassIds::Plant, 500, [](Plant&p, int i, const Vec3&where) {
                 p.Init(kPlantModels[i % 2], where, 0.0f);
             }))
            placed.push_back(plant);
        for (Light* light : garden.Place<Light>(ClassIds::Light, 20, [](Light&l, int i, const Vec3&where) {
                 l.Init(Light::kDefaultModel, where + Vec3(24.0f, 0.0f, 24.0f + 200.0f * static_cast<float>(i % 5)),
                        0.0f, Light::kDefaultColor);
             }))
            placed.push_back(light);
    } else {
        for (Accessory* model :
             garden.Place<Accessory>(ClassIds::Accessory, 500, [](Accessory&a, int i, const Vec3&where) {
                 a.Init(kPlantModels[i % 2], where, Vec3(), Vec3(), 0.0f, false, true);
             }))
            placed.push_back(model);
    }
    for (Object* object : placed)
        object->BeginLiveview();
    state.counters["effects_at_start"] = garden.scene->GetEffects().GetCount();
    garden.scene->Update();
    // Warm frames only: the first one loads and prepares what the frames draw.
    garden.Frame();
    for (auto _ : state)
        garden.Frame();
    state.counters["effects"] = garden.scene->GetEffects().GetCount();
}
BENCHMARK(BM_PlantsWalkthroughFrame)->ArgName("plants")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The growth period changed and announced: every one of 2,000 plants regrows.
void BM_PlantGrowthChange(benchmark::State& state)
{
    Garden garden;
    if (!garden.ok) {
        state.SkipWithError("no software device");
        return;
    }
    garden.Place<Plant>(ClassIds::Plant, 2000,
                        [](Plant& p, int i, const Vec3& where) { p.Init(kPlantModels[i % 2], where, 0.0f); });
    int32_t months = 0;
    for (auto _ : state) {
        months = (months + 12) % 240;
        garden.settings->plantGrowth = months;
        garden.scene->NotifyGlobalChange();
    }
}
BENCHMARK(BM_PlantGrowthChange)->Unit(benchmark::kMillisecond);

// The walkthrough's start (1: the part effects of 100 bird baths made) and end (0: cleared) in turn.
void BM_BirdBathPartEffects(benchmark::State& state)
{
    Garden garden;
    if (!garden.ok) {
        state.SkipWithError("no software device");
        return;
    }
    garden.scene->SetLiveviewRunning(true);
    const std::vector<Accessory*> baths =
        garden.Place<Accessory>(ClassIds::Accessory, 100, [](Accessory& a, int, const Vec3& where) {
            a.Init(kBirdBath, where, Vec3(), Vec3(), 0.0f, false, true);
        });
    int64_t pools = 0;
    for (auto _ : state) {
        for (Accessory* bath : baths)
            bath->BeginLiveview();
        state.PauseTiming();
        for (Accessory* bath : baths)
            pools += bath->GetPartEffects().GetCount();
        for (Accessory* bath : baths)
            bath->EndLiveview();
        state.ResumeTiming();
    }
    state.counters["pools_per_start"] = static_cast<double>(pools) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BirdBathPartEffects)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
