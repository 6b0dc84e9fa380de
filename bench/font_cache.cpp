// The first frame of a labelled landscape: the font cache fills all 128 slots
// with fresh label texts (plant names, dimension lengths, area labels) in the
// large font, each painted by the text layer into a new texture with its
// transparent background. Goal: under 50 ms for the 128.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "core/base/FrameClock.h"
#include "engine/resources/Resources.h"
#include "engine/text/FontCache.h"
#include "engine/device/HeadlessDevice.h"

namespace {

// The texts of one landscape's labels: each run of the benchmark gets texts
// the cache has not seen.
std::vector<std::string> LabelTexts(int run)
{
    static const char* const kNames[] = {"Japanese Maple", "Red Oak", "Boxwood Hedge", "Flagstone Patio",
                                         "Cedar Deck",     "Pond",    "Lavender",      "Privacy Fence"};
    std::vector<std::string> texts;
    for (int i = 0; i < FontCache::kSlotCount; ++i) {
        const int feet = 3 + (i * 7 + run) % 60;
        const int inches = (i + run) % 12;
        if (i % 2 == 0)
            texts.push_back(std::string(kNames[i % 8]) + " " + std::to_string(run) + "-" + std::to_string(i));
        else
            texts.push_back(std::to_string(feet) + "' " + std::to_string(inches) + "\" #" + std::to_string(run));
    }
    return texts;
}

struct BenchEnvironment
{
    BenchEnvironment()
    {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        application = std::make_unique<QGuiApplication>(argc, argv);
        Resources::Get().CreateRegistries();
        if (!device.Start())
            std::abort();
    }

    int argc = 1;
    char name[32] = "bench_font_cache";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QGuiApplication> application;
    HeadlessDevice device;
};

BenchEnvironment& Environment()
{
    static BenchEnvironment environment;
    return environment;
}

void BM_FillAllSlotsWithFreshLabels(benchmark::State& state)
{
    Environment();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> texts = LabelTexts(run++);
        auto cache = std::make_unique<FontCache>();
        FrameClock::SetFrameStartTime(1000 + static_cast<uint32_t>(run));
        state.ResumeTiming();
        for (const std::string& text : texts) {
            TextExtent size;
            benchmark::DoNotOptimize(cache->TextTexture(text, FontCache::kLargeFont, size));
        }
        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * FontCache::kSlotCount);
}
BENCHMARK(BM_FillAllSlotsWithFreshLabels)->Unit(benchmark::kMillisecond);

// A label drawn every frame: one map lookup once it is cached.
void BM_CachedLabel(benchmark::State& state)
{
    Environment();
    FontCache cache;
    TextExtent size;
    cache.TextTexture("Japanese Maple 12'", FontCache::kLargeFont, size);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.TextTexture("Japanese Maple 12'", FontCache::kLargeFont, size));
}
BENCHMARK(BM_CachedLabel);

} // namespace

BENCHMARK_MAIN();
