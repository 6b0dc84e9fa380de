// Structures on the default lot (448 x 448 samples) over a relief of mounds, with the bundled textures:
// - a patio of a 200-point outline with two stairs on its edges rebuilt, as a drag release does (the outline laid on
//   the ground and flattened at the top, the faces triangulated, the side band, then both flights built again with
//   their measured height). Goal: under 20 ms. The same patio rebuilt without stairs in the same run is the reference:
//   the counter "ratio" is the time with the stairs over the time without.

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchLot.h"
#include "core/base/ObjectTable.h"
#include "core/io/DataFileSystem.h"
#include "core/math/Matrix.h"
#include "core/text/PathUtils.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/resources/Resources.h"
#include "objects/structures/patios/Patio.h"
#include "objects/structures/patios/PatioStairs.h"

namespace {

void Register()
{
    static const bool registered = [] {
        RegisterBenchObjectClasses();
        Patio::InitClass();
        PatioStairs::InitClass();
        // The repository's data folder (the textures), and a device for the meshes' buffers.
        std::filesystem::current_path(BRELLOW_SOURCE_DIR);
        SetHomeFolder(std::string(BRELLOW_SOURCE_DIR) + "/");
        static DataFileSystem files;
        Resources::Get().CreateRegistries();
        static HeadlessDevice device;
        if (!device.Start())
            std::abort();
        return true;
    }();
    (void)registered;
}

struct Registered
{
    Registered() { Register(); }
};

// A rounded, wavy outline of 200 points around (x, z): a free-form patio as a user might draw it point by point.
Vec3List WavyOutline(float x, float z)
{
    Vec3List points;
    for (int i = 0; i < 200; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / 200.0;
        const double r = 300.0 + 40.0 * std::sin(5.0 * a);
        points.PushBack(Vec3(x + static_cast<float>(r * std::cos(a)), 0.0f, z + static_cast<float>(r * std::sin(a))));
    }
    return points;
}

struct Lot : Registered, TerrainLot
{
    Lot()
    {
        AddMounds(12, 480.0f, 600.0f, 1800.0f, 240.0f);
        Rebuild();
    }
    ~Lot()
    {
        // The stairs first: each leaves its patio.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            ObjectTable::Get().DeleteObject(*it);
    }
    Patio* MakePatio(float x, float z)
    {
        auto* patio = static_cast<Patio*>(ObjectTable::Get().CreateObject(ClassIds::Patio));
        made.push_back(patio);
        const Vec3List outline = WavyOutline(x, z);
        patio->Init(outline, std::vector<float>(static_cast<size_t>(outline.Size()), 0.5f), Patio::kDefaultTexture,
                    6.0f, 4.0f, 36.0f, 15.0f);
        return patio;
    }
    // Stairs of the class's defaults (the height measured) on the patio edge nearest to the point.
    PatioStairs* MakeStairs(Patio& patio, const Vec3& near)
    {
        auto* stairs = static_cast<PatioStairs*>(ObjectTable::Get().CreateObject(ClassIds::PatioStairs));
        made.push_back(stairs);
        stairs->Init(Vec3(), 48.0f, 7.0f, 11.0f, true, 36.0f);
        OutlineAttachment record;
        if (patio.FindNearestEdgePoint(near, near + Vec3(0.0f, 1.0f, 0.0f), record) < OutlineAttachment::kNoHost)
            stairs->AttachTo(record);
        return stairs;
    }
    std::vector<Object*> made;
};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Arg 0: the patio alone (the reference); arg 1: with two stairs.
void BM_PatioRebuild200PointsTwoStairs(benchmark::State& state)
{
    Lot lot;
    Patio* patio = lot.MakePatio(1200.0f, 1200.0f);
    const PatioStairs* a = nullptr;
    if (state.range(0) == 1) {
        a = lot.MakeStairs(*patio, Vec3(1200.0f, 0.0f, 850.0f));
        const PatioStairs* b = lot.MakeStairs(*patio, Vec3(1550.0f, 0.0f, 1200.0f));
        if (!a->HasPatio() || !b->HasPatio() || patio->GetStairs().size() != 2) {
            state.SkipWithError("the stairs did not attach");
            return;
        }
    }
    const int64_t flightsBefore = a ? a->GetBuildCount() : 0;
    static double reference = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        patio->Rebuild();
        benchmark::DoNotOptimize(patio->GetModel());
    }
    const double each = Seconds(std::chrono::steady_clock::now() - start) / static_cast<double>(state.iterations());
    // Each rebuild of the patio builds each flight once.
    if (a)
        state.counters["flights_per_rebuild"] =
            static_cast<double>(a->GetBuildCount() - flightsBefore) / static_cast<double>(state.iterations());
    if (state.range(0) == 0)
        reference = each;
    else if (reference > 0.0)
        state.counters["ratio"] = each / reference;
}
BENCHMARK(BM_PatioRebuild200PointsTwoStairs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
