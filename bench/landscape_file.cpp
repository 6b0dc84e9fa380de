// The landscape file at the size of a large landscape: 10,000 objects, placed models with the keys of a placed model
// and groups of them (one group for every nine models, every tenth group inside another), saved to memory and
// opened from memory. Goals: the save under 0.5 s, the open under 1 s. The same file with 1,000 of its placed models'
// records of a class this build cannot make (kept as text) opens and saves within 5 % of it.
//
// A landscape ten times that size (100,000 objects, about 25 MB) opened from its file on disk, with the growth of
// the peak resident memory during the open beside the file's size: the open holds the file's bytes once.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/base/App.h"
#include "app/document/DocumentClasses.h"
#include "objects/ObjectClasses.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/Group.h"
#include "app/document/objects/Object.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/io/PropertyStream.h"
#include "platform/settings/MemorySettingsStore.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/app/document/TestPlaced.h"
#include "tests/support/PeakMemory.h"
#include "tools/ToolClasses.h"

namespace {

constexpr int kObjects = 10000;
constexpr int kLargeObjects = 100000;

struct Landscape
{
    explicit Landscape(int objects = kObjects)
    {
        static const bool registered = [] {
            InstallDocumentClasses();
            InstallObjectClasses();
            InstallToolClasses();
            ClassTable::RegisterAll(ClassRegistry::Get());
            TestPlaced::Register();
            return true;
        }();
        (void)registered;
        storeInstall.Install(&store);
        settings = std::make_unique<Settings>(store);
        App::Get().ResetForTests();
        messageBoxesInstall.Install(&messageBoxes);
        scene = Scene::Create();
        scene->NewDocument();
        std::vector<Object*> pending;
        std::vector<Object*> groups;
        int made = 0;
        while (made < objects) {
            auto* placed = static_cast<TestPlaced*>(App::Get().CreateObject(TestPlaced::classId));
            placed->model = "data\\model\\plants\\red maple.ism";
            placed->position =
                Vec3(static_cast<float>(made % 100) * 48.0f, 0.0f, static_cast<float>(made / 100) * 48.0f);
            placed->angle = static_cast<float>(made % 360) * 0.01745f;
            scene->AddObject(placed);
            pending.push_back(placed);
            ++made;
            if (pending.size() == 9 && made < objects) {
                Group* group = Group::Cast(App::Get().CreateObject(ClassIds::Group));
                group->SetMembers(pending);
                scene->AddObject(group);
                pending.clear();
                groups.push_back(group);
                ++made;
                if (groups.size() == 10 && made < objects) {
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
        messageBoxesInstall.Restore();
        App::Get().ResetForTests();
        settings.reset();
        storeInstall.Restore();
    }

    MemorySettingsStore store;
    ScopedInstall<SettingsStore> storeInstall;
    AnsweringMessageBoxes messageBoxes{[](const std::string&, uint32_t, QWidget*) { return App::kIdOk; }};
    ScopedInstall<MessageBoxHost> messageBoxesInstall;
    std::unique_ptr<Settings> settings;
    Scene* scene = nullptr;
};

// The saved landscape; with kept > 0 that many placed models' records (every eighth from the first on) name a class
// that no row of the class table holds, in a name of the same length: the two files have the same size.
std::vector<uint8_t> SavedLandscape(Landscape& landscape, int kept)
{
    std::vector<uint8_t> saved = landscape.scene->SaveToMemory();
    std::string text(saved.begin(), saved.end());
    const std::string made = "[Class]=TestPlaced\n";
    const std::string later = "[Class]=LaterPlace\n";
    int seen = 0;
    int renamed = 0;
    for (size_t at = text.find(made); at != std::string::npos && renamed < kept; at = text.find(made, at + 1))
        if (seen++ % 8 == 0) {
            text.replace(at, later.size(), later);
            ++renamed;
        }
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Both landscapes opened from their files, then saved.
void BM_SaveLandscape(benchmark::State& state)
{
    Landscape landscape;
    const std::vector<uint8_t> file = SavedLandscape(landscape, static_cast<int>(state.range(0)));
    if (!landscape.scene->OpenFromMemory(file.data(), file.size(), "bench.qdt"))
        state.SkipWithError("the landscape did not open");
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> saved = landscape.scene->SaveToMemory();
        bytes = saved.size();
        benchmark::DoNotOptimize(saved.data());
    }
    state.counters["objects"] = landscape.scene->GetObjects().GetCount();
    state.counters["kept"] = static_cast<double>(landscape.scene->GetObjects().CountKeptRecords());
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveLandscape)->ArgName("kept")->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpenLandscape(benchmark::State& state)
{
    Landscape landscape;
    const std::vector<uint8_t> saved = SavedLandscape(landscape, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (!landscape.scene->OpenFromMemory(saved.data(), saved.size(), "bench.qdt"))
            state.SkipWithError("the landscape did not open");
        state.PauseTiming();
        App::Get().RunPendingDeletions();
        state.ResumeTiming();
    }
    state.counters["objects"] = landscape.scene->GetObjects().GetCount();
    state.counters["kept"] = static_cast<double>(landscape.scene->GetObjects().CountKeptRecords());
    state.counters["bytes"] = static_cast<double>(saved.size());
}
BENCHMARK(BM_OpenLandscape)->ArgName("kept")->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpenLandscapeFile(benchmark::State& state)
{
    Landscape landscape(kLargeObjects);
    const std::vector<uint8_t> saved = landscape.scene->SaveToMemory();
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("brellow-bench-" + std::to_string(::getpid()) + ".qdt");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(saved.data()), static_cast<std::streamsize>(saved.size()));
    }
    long peakGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        App::Get().RunPendingDeletions();
        const bool measured = ResetPeakResident();
        const long before = ResidentKb("VmRSS");
        state.ResumeTiming();
        if (!landscape.scene->Open(path.string()))
            state.SkipWithError("the landscape did not open");
        state.PauseTiming();
        if (measured)
            peakGrowth = std::max(peakGrowth, ResidentKb("VmHWM") - before);
        state.ResumeTiming();
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    state.counters["objects"] = landscape.scene->GetObjects().GetCount();
    state.counters["file_MB"] = static_cast<double>(saved.size()) / (1024.0 * 1024.0);
    state.counters["peak_growth_MB"] = static_cast<double>(peakGrowth) / 1024.0;
}
BENCHMARK(BM_OpenLandscapeFile)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
