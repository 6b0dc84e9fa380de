// Hostile outline records of every class with an outline (and the height grid's control points), each in a landscape
// of its own on the software device with the bundled data: a claim of 65,536 points with none listed, 65,536 points
// listed at one place, 65,536 on a circle over the lot, four points at +-1e30, and 65,536 points that jump about the
// lot. The figure is the open, the first frame's update and the save together (goal: each under 1 s); the counters
// give each part and the points the save wrote.

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/document/Scene.h"
#include "bench/BenchLot.h"
#include "testkit/HostileLandscapes.h"

namespace {

using Clock = std::chrono::steady_clock;
using HostileLandscapes::OutlineCase;
using HostileLandscapes::OutlineClass;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The "P%d" lines of a saved landscape.
int SavedPoints(const std::vector<uint8_t>& bytes)
{
    int count = 0;
    bool lineStart = true;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (lineStart && bytes[i] == 'P' && bytes[i + 1] >= '0' && bytes[i + 1] <= '9')
            ++count;
        lineStart = bytes[i] == '\n';
    }
    return count;
}

void BM_OutlineRecord(benchmark::State& state, OutlineClass kind, OutlineCase outline)
{
    SceneLot lot;
    if (!lot.Open()) {
        state.SkipWithError("no software device");
        return;
    }
    const std::string text = HostileLandscapes::Landscape(HostileLandscapes::OutlineRecord(kind, outline));
    double open = 0.0, update = 0.0, save = 0.0;
    int saved = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!lot.scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "outline.qdt"))
            state.SkipWithError("the landscape does not open");
        open = MillisecondsSince(start);
        start = Clock::now();
        lot.scene->Update();
        update = MillisecondsSince(start);
        start = Clock::now();
        const std::vector<uint8_t> bytes = lot.scene->SaveToMemory();
        save = MillisecondsSince(start);
        saved = SavedPoints(bytes);
        state.SetIterationTime((open + update + save) / 1000.0);
    }
    state.counters["open_ms"] = open;
    state.counters["update_ms"] = update;
    state.counters["save_ms"] = save;
    state.counters["saved_points"] = saved;
    state.counters["bytes"] = static_cast<double>(text.size());
}

const bool registered = [] {
    for (OutlineClass kind : HostileLandscapes::AllOutlineClasses())
        for (OutlineCase outline : {OutlineCase::ClaimWithoutPoints, OutlineCase::Coincident, OutlineCase::Circle,
                                    OutlineCase::FarOut, OutlineCase::Scattered})
            benchmark::RegisterBenchmark((std::string("BM_OutlineRecord/") + HostileLandscapes::ClassName(kind) + "/" +
                                          HostileLandscapes::CaseName(outline))
                                             .c_str(),
                                         BM_OutlineRecord, kind, outline)
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
