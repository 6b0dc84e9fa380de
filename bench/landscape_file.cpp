// The landscape file at the size of a large landscape: 10,000 objects, placed models with the keys of a placed model
// and groups of them (one group for every nine models, every tenth group inside another), saved to memory and
// opened from memory. Goals: the save under 0.5 s, the open under 1 s.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/base/App.h"
#include "app/document/DocumentClasses.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/Group.h"
#include "app/document/objects/Object.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/io/PropertyStream.h"
#include "platform/settings/MemorySettingsStore.h"
#include "tests/app/document/TestPlaced.h"

namespace {

constexpr int kObjects = 10000;

struct Landscape
{
    Landscape()
    {
        static const bool registered = [] {
            InstallDocumentClasses();
            ClassTable::RegisterAll(ClassRegistry::Get());
            TestPlaced::Register();
            return true;
        }();
        (void)registered;
        storeInstall.Install(&store);
        settings = std::make_unique<Settings>(store);
        App::Get().ResetForTests();
        scene = Scene::Create();
        scene->NewDocument();
        std::vector<Object*> pending;
        std::vector<Object*> groups;
        int made = 0;
        while (made < kObjects) {
            auto* placed = static_cast<TestPlaced*>(App::Get().CreateObject(TestPlaced::classId));
            placed->model = "data\\model\\plants\\red maple.ism";
            placed->position =
                Vec3(static_cast<float>(made % 100) * 48.0f, 0.0f, static_cast<float>(made / 100) * 48.0f);
            placed->angle = static_cast<float>(made % 360) * 0.01745f;
            scene->AddObject(placed);
            pending.push_back(placed);
            ++made;
            if (pending.size() == 9 && made < kObjects) {
                Group* group = Group::Cast(App::Get().CreateObject(ClassIds::Group));
                group->SetMembers(pending);
                scene->AddObject(group);
                pending.clear();
                groups.push_back(group);
                ++made;
                if (groups.size() == 10 && made < kObjects) {
                    Group* outer = Group::Cast(App::Get().CreateObject(ClassIds::Group));
                    outer->SetMembers({groups[0], groups[1]});
                    scene->AddObject(outer);
                    groups.clear();
                    ++made;
                }
            }
        }
        scene->CommitChanges(false);
    }
    ~Landscape()
    {
        App::Get().ResetForTests();
        settings.reset();
        storeInstall.Restore();
    }

    MemorySettingsStore store;
    ScopedInstall<SettingsStore> storeInstall;
    std::unique_ptr<Settings> settings;
    Scene* scene = nullptr;
};

void BM_SaveLandscape(benchmark::State& state)
{
    Landscape landscape;
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> saved = landscape.scene->SaveToMemory();
        bytes = saved.size();
        benchmark::DoNotOptimize(saved.data());
    }
    state.counters["objects"] = landscape.scene->GetObjects().GetCount();
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveLandscape)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenLandscape(benchmark::State& state)
{
    Landscape landscape;
    const std::vector<uint8_t> saved = landscape.scene->SaveToMemory();
    for (auto _ : state) {
        if (!landscape.scene->OpenFromMemory(saved.data(), saved.size(), "bench.qdt"))
            state.SkipWithError("the landscape did not open");
        state.PauseTiming();
        App::Get().RunPendingDeletions();
        state.ResumeTiming();
    }
    state.counters["objects"] = landscape.scene->GetObjects().GetCount();
}
BENCHMARK(BM_OpenLandscape)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
