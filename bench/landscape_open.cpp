// Opening landscapes of many objects on the software device with the bundled data: the open from memory and the
// first frame's update after it (the terrain built from its modifiers, every model placed on it), then the next
// frame's update apart (the program answers the user again). Goals: placed models open in time near linear in their
// count (8,000 take less than 6 times what 2,000 take, in one run: BM_PlacedModelsRatio); 10,000 objects of every
// class (in turn, BM_OpenEveryClass) open in under 1 s and 100,000 in under 10 s. The landscapes of 10,000 objects
// of one class show what each class costs.
//
// BRELLOW_BENCH_MANY_COUNTS (e.g. "1000") sets the count of the landscapes of one class.

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/document/Scene.h"
#include "bench/BenchLot.h"
#include "platform/process/LargePages.h"
#include "testkit/HostileLandscapes.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct OpenTimes
{
    double open = 0.0;
    double firstUpdate = 0.0;
    double nextUpdate = 0.0;
    // The pages the open and its first update touched for the first time (minor faults; a large page is one).
    long faults = 0;
    bool ok = false;
};

// The process's resident memory now and at its peak, in MB (from /proc/self/status; 0 where there is none).
double ResidentMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + key.size()) / 1024.0;
    return 0.0;
}

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

OpenTimes OpenAndUpdate(SceneLot& lot, const std::string& text)
{
    OpenTimes times;
    const long faults = MinorFaults();
    auto start = Clock::now();
    times.ok = lot.scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "many.qdt");
    times.open = MillisecondsSince(start);
    start = Clock::now();
    lot.scene->Update();
    times.firstUpdate = MillisecondsSince(start);
    times.faults = MinorFaults() - faults;
    start = Clock::now();
    lot.scene->Update();
    times.nextUpdate = MillisecondsSince(start);
    return times;
}

void Report(benchmark::State& state, const OpenTimes& times, size_t bytes, int objects)
{
    state.counters["open_ms"] = times.open;
    state.counters["first_update_ms"] = times.firstUpdate;
    state.counters["next_update_ms"] = times.nextUpdate;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["objects"] = objects;
    state.counters["faults"] = static_cast<double>(times.faults);
}

// count placed models: the open and the first update together are the figure.
void BM_OpenPlacedModels(benchmark::State& state)
{
    SceneLot lot;
    if (!lot.Open()) {
        state.SkipWithError("no software device");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const std::string text = HostileLandscapes::Landscape(HostileLandscapes::PlacedModels(count));
    OpenTimes times;
    for (auto _ : state) {
        times = OpenAndUpdate(lot, text);
        if (!times.ok)
            state.SkipWithError("the landscape does not open");
        state.SetIterationTime((times.open + times.firstUpdate) / 1000.0);
    }
    Report(state, times, text.size(), lot.scene->GetObjects().GetCount());
}
BENCHMARK(BM_OpenPlacedModels)
    ->ArgName("models")
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// 2,000 and 8,000 placed models opened one after the other in each iteration, and the ratio of their times.
void BM_PlacedModelsRatio(benchmark::State& state)
{
    SceneLot lot;
    if (!lot.Open()) {
        state.SkipWithError("no software device");
        return;
    }
    const std::string small = HostileLandscapes::Landscape(HostileLandscapes::PlacedModels(2000));
    const std::string large = HostileLandscapes::Landscape(HostileLandscapes::PlacedModels(8000));
    double smallMs = 0.0, largeMs = 0.0;
    for (auto _ : state) {
        const OpenTimes a = OpenAndUpdate(lot, small);
        const OpenTimes b = OpenAndUpdate(lot, large);
        smallMs += a.open + a.firstUpdate;
        largeMs += b.open + b.firstUpdate;
    }
    state.counters["2000_ms"] = smallMs / static_cast<double>(state.iterations());
    state.counters["8000_ms"] = largeMs / static_cast<double>(state.iterations());
    state.counters["ratio"] = smallMs > 0.0 ? largeMs / smallMs : 0.0;
}
BENCHMARK(BM_PlacedModelsRatio)->Iterations(2)->Unit(benchmark::kMillisecond);

// count objects of one class.
void BM_OpenManyOfClass(benchmark::State& state, const std::string& className, int count)
{
    SceneLot lot;
    if (!lot.Open()) {
        state.SkipWithError("no software device");
        return;
    }
    const std::string text = HostileLandscapes::Landscape(HostileLandscapes::ManyOfClass(className, count));
    OpenTimes times;
    for (auto _ : state) {
        times = OpenAndUpdate(lot, text);
        if (!times.ok)
            state.SkipWithError("the landscape does not open");
        state.SetIterationTime((times.open + times.firstUpdate) / 1000.0);
    }
    Report(state, times, text.size(), lot.scene->GetObjects().GetCount());
}

int ManyCount()
{
    const char* count = std::getenv("BRELLOW_BENCH_MANY_COUNTS");
    return count ? std::atoi(count) : 10000;
}

const bool registered = [] {
    for (const std::string& className : HostileLandscapes::ManyObjectClasses())
        benchmark::RegisterBenchmark(("BM_OpenManyOfClass/" + className + "/" + std::to_string(ManyCount())).c_str(),
                                     BM_OpenManyOfClass, className, ManyCount())
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

// count objects of every class in turn.
void BM_OpenEveryClass(benchmark::State& state)
{
    SceneLot lot;
    if (!lot.Open()) {
        state.SkipWithError("no software device");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const std::string text = HostileLandscapes::Landscape(HostileLandscapes::EveryClass(count));
    // The first open in a fresh process also pays for the heap's first touch of its pages and the first loads of
    // the models and textures; it is reported beside the figure, which is of an open in a program that has held
    // such a landscape before and started a new one.
    const OpenTimes first = OpenAndUpdate(lot, text);
    const double openResident = ResidentMegabytes("VmRSS");
    lot.scene->NewDocument();
    // What the program keeps of the landscape's memory once it has started a new one: resident, and in use.
    const double newResident = ResidentMegabytes("VmRSS");
    const double newHeld = static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
    OpenTimes times;
    for (auto _ : state) {
        times = OpenAndUpdate(lot, text);
        if (!times.ok)
            state.SkipWithError("the landscape does not open");
        state.SetIterationTime((times.open + times.firstUpdate) / 1000.0);
    }
    Report(state, times, text.size(), lot.scene->GetObjects().GetCount());
    state.counters["open_rss_mb"] = openResident;
    state.counters["new_rss_mb"] = newResident;
    state.counters["new_held_mb"] = newHeld;
    state.counters["peak_rss_mb"] = ResidentMegabytes("VmHWM");
    state.counters["first_open_ms"] = first.open + first.firstUpdate;
    state.counters["first_faults"] = static_cast<double>(first.faults);
}
BENCHMARK(BM_OpenEveryClass)
    ->ArgName("objects")
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The program's heap as the program holds it from its start, so that the open's memory is had as it is there.
    HoldHeapInLargePages(kStartHeapReserve);
    return RunBenchmarks(argc, argv);
}
