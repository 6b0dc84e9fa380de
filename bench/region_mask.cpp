// A region's mask as the region renders it after an edit: a 500-point outline
// (a wavy closed curve over a 120 x 120 lot, so the mask is 512 x 512) filled
// with 4 smoothing passes, the lower levels rebuilt and every level's frame
// cleared. The same without smoothing is what a drag step costs.

#include "core/math/Box.h"
#include "core/math/Vec3List.h"
#include "engine/draw/RegionMask.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "engine/device/HeadlessDevice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace {

struct BenchMask
{
    BenchMask()
    {
        Resources::Get().CreateRegistries();
        if (!device.Start())
            std::abort();
        // A hardware-class device: full-size masks with their mip levels rebuilt.
        device.LowMemory = false;
        for (int i = 0; i < 500; ++i) {
            const float a = static_cast<float>(i) * 6.2831853f / 500.0f;
            const float r = 50.0f + 8.0f * std::sin(a * 7.0f) + 3.0f * std::cos(a * 23.0f);
            outline.PushBack(Vec3(60.0f + r * std::cos(a), 0.0f, 60.0f + r * std::sin(a)));
            bounds.Extend(outline.Back());
        }
        CreateRegionMaskTexture(mask);
    }

    HeadlessDevice device;
    Vec3List outline;
    Box bounds;
    Texture* mask = nullptr;
};

BenchMask& Mask()
{
    static BenchMask mask;
    return mask;
}

void BM_RegionMask(benchmark::State& state)
{
    BenchMask& bench = Mask();
    const int passes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        RenderRegionMask(bench.mask, bench.outline, bench.bounds, passes);
        benchmark::DoNotOptimize(bench.mask->Width);
    }
    state.counters["side"] = bench.mask->Width;
}
BENCHMARK(BM_RegionMask)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
