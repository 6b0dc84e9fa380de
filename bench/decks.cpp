// Decks on the default lot (448 x 448 samples) over a relief of mounds, with the bundled textures and post caps:
// - rebuilding a railed deck of 12 corners with two stairs, as a drag release does (the outline laid on the ground,
//   boards, underside, rim, corner posts with caps, railings opened at the stairs, support posts, then both stairs
//   built again). Goal: under 10 ms. The same deck without railings or stairs is the reference in the same run: the
//   counter "ratio" is the railed rebuild's time over it.
// - building a deck of 5,000 x 5,000 inches (about 10,000 support posts). Goal: under 1 s, no mesh past 65,535
//   vertices; the counters give the support posts' share of the frame and the largest mesh.
// - rebuilding a damaged record's deck of 65,536 railed points, as opening it does. Goal: under 1 s.
// - one tracking step of the stairs' preview over a landscape of 20 decks: the preview set up again from its
//   numbers, the nearest edge of every deck to the cursor's vertical segment, the placement there and the flight
//   built. Goal: within one 60 Hz frame; the counter "frame_share" is the step's time over a frame's.

#include <algorithm>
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
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/resources/Resources.h"
#include "objects/structures/decks/Deck.h"
#include "objects/structures/decks/DeckStairs.h"

namespace {

void Register()
{
    static const bool registered = [] {
        RegisterBenchObjectClasses();
        Deck::InitClass();
        DeckStairs::InitClass();
        // The repository's data folder (the textures and caps), and a device for the meshes' buffers.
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

// Twelve corners: an L-shaped deck with a notch, placed at (x, z).
Vec3List TwelveCorners(float x, float z)
{
    const float at[12][2] = {{0, 0},     {240, 0},   {240, 96},  {336, 96}, {336, 240}, {192, 240},
                             {192, 192}, {144, 192}, {144, 240}, {48, 240}, {48, 144},  {0, 144}};
    Vec3List points;
    for (const auto& p : at)
        points.PushBack(Vec3(x + p[0], 0.0f, z + p[1]));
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
        for (Object* object : made)
            ObjectTable::Get().DeleteObject(object);
    }
    Deck* MakeDeck(const Vec3List& points, bool railings)
    {
        auto* deck = static_cast<Deck*>(ObjectTable::Get().CreateObject(ClassIds::Deck));
        made.push_back(deck);
        deck->Init(points, Deck::kDefaultTexture, 36.0f, 30.0f, 1, railings);
        return deck;
    }
    DeckStairs* Hang(Deck* deck, const Vec3& near)
    {
        auto* stairs = static_cast<DeckStairs*>(ObjectTable::Get().CreateObject(ClassIds::DeckStairs));
        made.push_back(stairs);
        stairs->Init(36.0f, 7.0f, 11.0f, true, 36.0f, true, true);
        OutlineAttachment record;
        deck->FindNearestEdgePoint(near, near + Vec3(0.0f, 1.0f, 0.0f), record);
        stairs->AttachTo(record);
        return stairs;
    }
    std::vector<Object*> made;
};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Arg 0: no railings and no stairs (the reference); arg 1: railed everywhere with two stairs.
void BM_DeckRebuild12Corners(benchmark::State& state)
{
    Lot lot;
    const bool railed = state.range(0) == 1;
    Deck* deck = lot.MakeDeck(TwelveCorners(1000.0f, 1000.0f), railed);
    if (railed) {
        lot.Hang(deck, Vec3(1120.0f, 0.0f, 990.0f));
        lot.Hang(deck, Vec3(1346.0f, 0.0f, 1160.0f));
    }
    static double reference = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        deck->RequestRebuild();
        deck->Rebuild();
        benchmark::DoNotOptimize(deck->GetModel());
    }
    const double each = Seconds(std::chrono::steady_clock::now() - start) / static_cast<double>(state.iterations());
    if (!railed)
        reference = each;
    else if (reference > 0.0)
        state.counters["ratio"] = each / reference;
    state.counters["stairs"] = static_cast<double>(deck->GetStairs().size());
}
BENCHMARK(BM_DeckRebuild12Corners)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Deck5000Square(benchmark::State& state)
{
    Lot lot;
    const Vec3List square{Vec3(-1400.0f, 0.0f, -1400.0f), Vec3(3600.0f, 0.0f, -1400.0f), Vec3(3600.0f, 0.0f, 3600.0f),
                          Vec3(-1400.0f, 0.0f, 3600.0f)};
    Deck* deck = lot.MakeDeck(square, true);
    for (auto _ : state) {
        deck->RequestRebuild();
        deck->Rebuild();
        benchmark::DoNotOptimize(deck->GetModel());
    }
    std::vector<Mesh*> meshes;
    deck->GetModel()->CollectMeshes(meshes);
    int largest = 0;
    long total = 0;
    for (Mesh* mesh : meshes) {
        largest = std::max(largest, mesh->VertexCount);
        total += mesh->VertexCount;
    }
    state.counters["largest_mesh"] = largest;
    // Each support post is a box of 24 vertices; the railings and rim are a small part of the rest.
    state.counters["posts_about"] = static_cast<double>(total) / 24.0;
}
BENCHMARK(BM_Deck5000Square)->Unit(benchmark::kMillisecond)->Iterations(3);

// A damaged record's outline of 65,536 points, railed everywhere (its rebuild is what opening the record costs).
void BM_Deck65536Points(benchmark::State& state)
{
    Lot lot;
    Vec3List points;
    for (int i = 0; i < 65536; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 65536.0f;
        points.PushBack(Vec3(1400.0f + 600.0f * std::cos(a), 0.0f, 1400.0f + 600.0f * std::sin(a)));
    }
    Deck* deck = lot.MakeDeck(points, true);
    for (auto _ : state) {
        deck->RequestRebuild();
        deck->Rebuild();
        benchmark::DoNotOptimize(deck->GetModel());
    }
}
BENCHMARK(BM_Deck65536Points)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StairsPreviewStep20Decks(benchmark::State& state)
{
    Lot lot;
    std::vector<Deck*> decks;
    for (int i = 0; i < 20; ++i)
        decks.push_back(lot.MakeDeck(
            TwelveCorners(200.0f + 560.0f * static_cast<float>(i % 4), 200.0f + 500.0f * (i / 4.0f)), i % 2 == 0));
    auto* preview = static_cast<DeckStairs*>(ObjectTable::Get().CreateObject(ClassIds::DeckStairs));
    lot.made.push_back(preview);
    float t = 0.0f;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        t = t > 2000.0f ? 0.0f : t + 7.0f;
        const Vec3 cursor(200.0f + t, 0.0f, 300.0f + 0.5f * t);
        preview->Init(36.0f, 7.0f, 11.0f, true, 36.0f, true, true);
        float best = Deck::kNoEdge;
        OutlineAttachment nearest;
        for (Deck* deck : decks) {
            OutlineAttachment record;
            const float d = deck->FindNearestEdgePoint(cursor, cursor + Vec3(0.0f, 1.0f, 0.0f), record);
            if (d < best) {
                best = d;
                nearest = record;
            }
        }
        preview->AttachTo(nearest);
        benchmark::DoNotOptimize(preview->GetModel());
    }
    const double each = Seconds(std::chrono::steady_clock::now() - start) / static_cast<double>(state.iterations());
    state.counters["frame_share"] = each * 60.0;
}
BENCHMARK(BM_StairsPreviewStep20Decks)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
