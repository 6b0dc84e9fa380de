// From the walkthrough settings' OK to the first walkthrough frame, on the software device at 1024 x 768 over the
// whole garden (a new landscape on gently rolling ground, two ponds with rock edges and a stream, 1,000 placed models
// and 500 plants): Scene::StartLiveview as the OK runs it (every object's walkthrough passes, the settling steps, the
// lighting baked at the default shadow quality, the walkthrough tool), then one frame drawn and finished. The
// walkthrough is stopped between runs, untimed. In the same run, as the reference: one walkthrough frame of the same
// garden (so the start's figure reads as so many frames). Goal: none (reported).
//   build/bench/bench/bench_walkthrough_start

#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "app/document/Scene.h"
#include "app/document/SceneGroundHeightHost.h"
#include "app/document/SceneLightmapHost.h"
#include "app/document/Settings.h"
#include "bench/BenchLot.h"
#include "engine/lightmap/LightmapHost.h"
#include "engine/render/DrawContext.h"
#include "testkit/SoftSceneRunner.h"
#include "tests/objects/garden/GardenScene.h"

namespace {

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;

// The garden planted on a new landscape, outside the walkthrough, with the services the start needs: the ground
// under the objects, the lighting's bake and the walkthrough tool's class.
class StartLot : public SceneLot
{
public:
    StartLot() : SceneLot({.engine = true, .tools = true}, [] { return std::string(BRELLOW_SOURCE_DIR) + "/"; })
    {
        groundInstall.Install(&ground);
        lightmapInstall.Install(&lightmaps);
        UseMemoryWindowOfSize(kWidth, kHeight);
        if (!Open() || device->Viewport.Width != kWidth) {
            ok = false;
            return;
        }
        // The walk in the window: the memory backend has no screen to switch.
        settings->liveviewFullScreen = false;
        PlantGarden(*scene, *terrain, GardenPlanting{.walkthrough = false});
    }
    ~StartLot()
    {
        if (scene)
            scene->StopLiveview();
        Close();
        lightmapInstall.Restore();
        groundInstall.Restore();
    }
    void Frame()
    {
        SceneLot::Frame(kGardenEye, kGardenLookAt, [&](DrawContext& context) { scene->DrawScene(context); });
    }

    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> groundInstall;
    SceneLightmapHost lightmaps;
    ScopedInstall<LightmapHost> lightmapInstall;
};

void BM_OkToFirstWalkthroughFrame(benchmark::State& state)
{
    StartLot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    for (auto _ : state) {
        if (!lot.scene->StartLiveview()) {
            state.SkipWithError("the walkthrough did not start");
            return;
        }
        lot.Frame();
        state.PauseTiming();
        lot.scene->StopLiveview();
        lot.scene->Update();
        state.ResumeTiming();
    }
    state.counters["shadow_quality"] = lot.settings->shadowQuality;
}
BENCHMARK(BM_OkToFirstWalkthroughFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: one walkthrough frame of the same garden, warm.
void BM_GardenWalkthroughFrame(benchmark::State& state)
{
    StartLot lot;
    if (!lot.ok || !lot.scene->StartLiveview()) {
        state.SkipWithError("no walkthrough on the software device");
        return;
    }
    for (int i = 0; i < 3; ++i)
        lot.Frame();
    for (auto _ : state)
        lot.Frame();
}
BENCHMARK(BM_GardenWalkthroughFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
