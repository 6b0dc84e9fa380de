// The walkthrough's wildlife on the default lot with five 200-wide ponds:
// - one frame of 16 birds, 6 butterflies and 30 fish (their updates and the fish's look-ahead rays, the ponds'
//   own step of their fish included). Goal: under 1 ms.
// - 200 perches offered as the walkthrough starts (twelve corridor rays each). Goal: under 100 ms.
// - the walkthrough frame at 1024 x 768 on the software device with the wildlife of amount 3, beside the same frame
//   without it (amount 0) in the same run. Goal: the difference under 3 ms.
//   build/bench/bench/bench_wildlife

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/base/App.h"
#include "app/document/PerchList.h"
#include "app/document/Scene.h"
#include "app/document/SceneGroundHeightHost.h"
#include "bench/BenchLot.h"
#include "core/base/FrameClock.h"
#include "core/base/ObjectTable.h"
#include "engine/render/DrawContext.h"
#include "objects/terrain/Terrain.h"
#include "objects/walkthrough/Bird.h"
#include "objects/walkthrough/Butterfly.h"
#include "objects/walkthrough/Fish.h"
#include "objects/walkthrough/PondWildlife.h"
#include "objects/water/Pond.h"
#include "objects/water/RockBorder.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The software device, the document's services and a landscape with five ponds, its walkthrough started with the
// wildlife amount of the lot (3: 16 birds, 6 butterflies, 6 fish a pond).
struct Lot : SceneLot
{
    explicit Lot(int32_t amount) : SceneLot({}, [] { return std::string(BRELLOW_SOURCE_DIR) + "/"; })
    {
        groundInstall.Install(&ground);
        if (!Open())
            return;
        Roll(16.0f * 10.0f, 0.01f, 0.008f);
        scene->Update();
        for (int i = 0; i < 5; ++i) {
            const float x = 700.0f + static_cast<float>(i % 3) * 400.0f;
            const float z = 700.0f + static_cast<float>(i / 3) * 400.0f;
            auto* pond = static_cast<Pond*>(App::Get().CreateObject(ClassIds::Pond));
            pond->Init(Vec3List{Vec3(x, 0, z), Vec3(x, 0, z + 200), Vec3(x + 200, 0, z + 200), Vec3(x + 200, 0, z)},
                       std::vector<float>(4, 0.0f), 36.0f, 18.0f, false, RockBorder::kDefaultTexture, true, 36.0f);
            scene->AddObject(pond);
            ponds.push_back(pond);
        }
        scene->CommitChanges(false);
        scene->Update();
        scene->Update();
        settings->wildlifeAmount = amount;
        settings->SetTimeOfDay(1);
        started = scene->StartLiveview();
        FrameClock::SetTimeStep(kFrame);
        // A perch by every pond, so that the birds come in.
        for (Pond* pond : ponds)
            Bird::AddPerch(pond->GetBounds().Center() + Vec3(0, 0, 110));
    }
    ~Lot()
    {
        if (scene)
            scene->StopLiveview();
        Close();
        groundInstall.Restore();
    }
    template <class T>
    std::vector<T*> All(int classId)
    {
        std::vector<T*> out;
        const SceneObjectList& list = scene->GetObjects();
        for (int i = 0; i < list.GetCount(); ++i)
            if (Object* object = list.GetUpdateObject(i); object && object->IsKindOf(classId))
                out.push_back(static_cast<T*>(object));
        return out;
    }
    // One frame of the wildlife: every actor's update, then each pond's own step of its fish.
    void Step()
    {
        FrameClock::SetRunningTime(FrameClock::GetRunningTime() + kFrame);
        for (Object* actor : actors)
            actor->Update();
        for (Pond* pond : ponds)
            if (PondLife* life = pond->GetWildlife())
                life->Step();
    }

    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> groundInstall;
    std::vector<Pond*> ponds;
    std::vector<Object*> actors;
    bool started = false;
};

void BM_WildlifeFrame(benchmark::State& state)
{
    Lot lot(3);
    if (!lot.ok || !lot.started) {
        state.SkipWithError("no software device or no walkthrough");
        return;
    }
    lot.actors = lot.All<Object>(ClassIds::Actor);
    // The birds on their way in.
    for (Bird* bird : lot.All<Bird>(ClassIds::Bird))
        bird->StartArrival();
    lot.Step();
    for (auto _ : state)
        lot.Step();
    state.counters["birds"] = static_cast<double>(lot.All<Bird>(ClassIds::Bird).size());
    state.counters["butterflies"] = static_cast<double>(lot.All<Butterfly>(ClassIds::Butterfly).size());
    state.counters["fish"] = static_cast<double>(lot.All<Fish>(ClassIds::Fish).size());
}
BENCHMARK(BM_WildlifeFrame)->Unit(benchmark::kMillisecond);

void BM_OfferPerches(benchmark::State& state)
{
    Lot lot(0);
    if (!lot.ok || !lot.started) {
        state.SkipWithError("no software device or no walkthrough");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i)
            Bird::AddPerch(
                Vec3(400.0f + static_cast<float>(i % 20) * 60.0f, 0.0f, 400.0f + static_cast<float>(i / 20) * 90.0f));
    }
    PerchList* list = lot.scene->GetPerchList();
    state.counters["offered"] =
        list ? static_cast<double>(list->GetCount()) / static_cast<double>(state.iterations()) : 0.0;
}
BENCHMARK(BM_OfferPerches)->Unit(benchmark::kMillisecond);

// Arg: the wildlife amount (0 the reference, 3 the full wildlife), drawn and stepped as the walkthrough does.
void BM_WalkthroughFrameWithWildlife(benchmark::State& state)
{
    Lot lot(static_cast<int32_t>(state.range(0)));
    if (!lot.ok || !lot.started) {
        state.SkipWithError("no software device or no walkthrough");
        return;
    }
    lot.actors = lot.All<Object>(ClassIds::Actor);
    for (Bird* bird : lot.All<Bird>(ClassIds::Bird))
        bird->StartArrival();
    const auto frame = [&] {
        FrameClock::SetRunningTime(FrameClock::GetRunningTime() + kFrame);
        for (Object* actor : lot.actors)
            actor->Update();
        lot.SceneLot::Frame(Vec3(600, 160, 600), Vec3(1100, 0, 1000), [&](DrawContext& context) {
            lot.terrain->Draw(context);
            for (Pond* pond : lot.ponds)
                pond->Draw(context);
            for (Object* actor : lot.actors)
                if (!actor->IsKindOf(ClassIds::Fish))
                    actor->Draw(context);
        });
    };
    frame();
    for (auto _ : state)
        frame();
    state.counters["actors"] = static_cast<double>(lot.actors.size());
}
BENCHMARK(BM_WalkthroughFrameWithWildlife)->ArgName("amount")->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
