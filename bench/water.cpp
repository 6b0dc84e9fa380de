// Ponds, streams and their rock edges on the default lot over gently rolling ground:
// - a pond with 1,200 units of outline and a rock edge on every segment rebuilt at an edit's end in the editor.
//   Goal: under 30 ms.
// - a stream's water built again after a terrain change (480 units long, 48 wide). Goal: under 16 ms.
// - a walkthrough frame at 1024 x 768 on the software device with two ponds and a stream, beside the same frame with
//   the water features hidden in the same run. Goal: the difference under 33 ms.
// - the bundled two-nozzle fountain (a bell and a sheet) built with its sprays, ripples and sound as the walkthrough
//   starts (goal under 20 ms), and the two-sheet waterfall likewise (goal under 40 ms).
// - one drag step of a fountain in the editor, its water hidden while dragged. Goal: within one 60 Hz frame; the
//   counter "frame_share" is the step's time over a frame's.
// - a walkthrough frame at 1024 x 768 on the software device with three fountains, a waterfall and a pond, beside the
//   same frame with the fountains and the waterfall hidden. Goal: what they add under 5 ms.
// - a jumping jet's whole arc (up to 2,399 steps, a ray each) built again, on the lot alone and among 1,000 placed
//   models of the bundled set (the arc's own way kept clear, so that it is built in full), for the default jet and for
//   the longest arc gravity lets a jet make under the height limit. Goal: under 5 ms.
// - a stream's water built again over six bridges spanning its course, beside the same stream over bare ground: what
//   the bridges' triangles add to the water's ground probes (counter: triangles tested a build).
// - one walkthrough frame of a jet's water (the rings moved on, the tube displaced). Goal: under 0.1 ms.
// - one drag step of a sprinkler head's radius (the fan built again). Goal: within one 60 Hz frame.
// - 100 sprinkler lines of 50 points draped again after a terrain change. Goal: under 30 ms.
// - a walkthrough frame at 1024 x 768 on the software device with 20 jets and 30 spraying heads (their tubes, models,
//   splashes and mist simulated and drawn), beside the same frame with them hidden. Goal: what they add under 5 ms.
//   The same pair of frames on the hardware device over OpenGL (Mesa's llvmpipe under Xvfb), finished by OpenGL.
//   xvfb-run -a build/bench/bench/bench_water

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWindow>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/SceneGroundHeightHost.h"
#include "bench/BenchLot.h"
#include "engine/render/DrawContext.h"
#include "core/math/Matrix.h"
#include "objects/terrain/Terrain.h"
#include "core/base/FrameClock.h"
#include "core/text/PathUtils.h"
#include "engine/device/FrameworkEffect.h"
#include "engine/device/HwDevice.h"
#include "engine/mesh/Mesh.h"
#include "objects/plants/models/Accessory.h"
#include "objects/plants/models/Column.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "platform/gfx/gl/GlBackend.h"
#include "objects/water/Fountain.h"
#include "objects/water/JumpingJet.h"
#include "objects/water/SprinklerHead.h"
#include "objects/water/SprinklerLine.h"
#include "objects/water/Waterfall.h"
#include "objects/water/Pond.h"
#include "objects/water/RockBorder.h"
#include "objects/water/Stream.h"

namespace {

Vec3List Rectangle(float x, float z, float width, float length)
{
    return Vec3List{Vec3(x, 0, z), Vec3(x, 0, z + length), Vec3(x + width, 0, z + length), Vec3(x + width, 0, z)};
}

// The window's size for the hardware device's back buffer.
class WindowHost : public RenderHost
{
public:
    bool GetWindowScreenRect(GfxWindow, GfxRect& rect) const override
    {
        rect = GfxRect{0, 0, static_cast<int32_t>(SceneLot::kWidth), static_cast<int32_t>(SceneLot::kHeight)};
        return true;
    }
};

// The software device (or the hardware device over OpenGL in a window of the same size), the document's services
// with the effects' classes (sprays, splashes, ripples and sounds are made), and a landscape with two ponds and a
// stream running into one.
struct Lot : SceneLot
{
    explicit Lot(bool hardwareDevice = false)
        : SceneLot({.engine = true}, [] { return std::string(BRELLOW_SOURCE_DIR) + "/"; }), hardware(hardwareDevice)
    {
        groundInstall.Install(&ground);
        if (!(hardware ? OpenHardware() : Open()))
            return;
        Roll(16.0f * 20.0f, 0.01f, 0.008f);
        Settle();
        // A 300 x 300 pond: 1,200 units of outline, rocks on every segment.
        big = AddPond(Rectangle(900, 900, 300, 300));
        small = AddPond(Rectangle(1500, 1000, 200, 160));
        stream = static_cast<Stream*>(App::Get().CreateObject(ClassIds::Stream));
        stream->Init(Vec3List{Vec3(500, 0, 1050), Vec3(700, 0, 1080), Vec3(960, 0, 1050)}, {0, 0, 0}, {48, 48, 48});
        scene->AddObject(stream);
        // Three fountains in and beside the big pond and a waterfall pouring into the small one.
        for (const auto& [model, x, z] : {std::tuple{Fountain::kDefaultModel, 1050.0f, 1050.0f},
                                          std::tuple{"data\\fountain\\tier2.ism", 1300.0f, 900.0f},
                                          std::tuple{"data\\fountain\\bell.ism", 1300.0f, 1150.0f}}) {
            auto* fountain = static_cast<Fountain*>(App::Get().CreateObject(ClassIds::Fountain));
            fountain->Init(model, Vec3(x, 0, z), 0.0f);
            scene->AddObject(fountain);
            fountains.push_back(fountain);
        }
        waterfall = static_cast<Waterfall*>(App::Get().CreateObject(ClassIds::Waterfall));
        waterfall->Init(Waterfall::kDefaultModel, Vec3(1600, 0, 960), 0.0f);
        scene->AddObject(waterfall);
        scene->CommitChanges(false);
        Settle();
    }
    ~Lot()
    {
        if (scene)
            scene->SetLiveviewRunning(false);
        Close();
        hwDevice.reset();
        window.reset();
        if (hardware) {
            FrameworkEffect::ReleasePool();
            if (!previousHome.empty())
                SetHomeFolder(previousHome);
            windowInstall.Restore();
        }
        groundInstall.Restore();
    }
    Lot(const Lot&) = delete;
    Lot& operator=(const Lot&) = delete;
    // The hardware device in a window of the lot's size (Mesa's processor renderer when the machine has no other) and
    // a new landscape; false without a display or OpenGL 3.3.
    bool OpenHardware()
    {
        ok = false;
        if (!QCoreApplication::instance())
            return false;
        windowInstall.Install(&windowHost);
        previousHome = HomeFolder();
        SetHomeFolder(std::string(BRELLOW_SOURCE_DIR) + "/");
        ::setenv("BRELLOW_SOFTWARE_GL", "1", 0);
        GfxSetApiFactory([](GfxBackend) -> GfxApi* { return GlApi::Create(); });
        window = std::make_unique<QWindow>();
        window->resize(static_cast<int>(kWidth), static_cast<int>(kHeight));
        hwDevice = std::make_unique<HwDevice>();
        ok = hwDevice->Init(reinterpret_cast<GfxWindow>(window.get()), nullptr) && hwDevice->Viewport.Width == kWidth;
        if (!ok)
            return false;
        scene = Scene::Create();
        scene->NewDocument();
        terrain = dynamic_cast<Terrain*>(scene->GetTerrain());
        return terrain != nullptr;
    }
    // One frame of the whole window on the lot's device, finished (by OpenGL on the hardware device).
    template <class Draw>
    void DeviceFrame(const Vec3& eye, const Vec3& at, Draw&& draw)
    {
        if (!hwDevice) {
            SceneLot::Frame(eye, at, std::forward<Draw>(draw));
            return;
        }
        ViewMatrix camera;
        camera.LookAt(eye, at, Vec3(0, 1, 0));
        Matrix projection;
        Matrix::SetPerspective(projection, 1.0f, static_cast<float>(kWidth) / kHeight, 6.0f, 30000.0f);
        hwDevice->BeginScene();
        DrawContext context(camera, projection, ScreenRect(0, 0, kWidth, kHeight));
        draw(context);
        context.FlushRenderItems();
        hwDevice->EndScene(context);
        if (QOpenGLContext* gl = QOpenGLContext::currentContext())
            gl->functions()->glFinish();
    }
    Pond* AddPond(const Vec3List& outline)
    {
        auto* pond = static_cast<Pond*>(App::Get().CreateObject(ClassIds::Pond));
        pond->Init(outline, std::vector<float>(static_cast<size_t>(outline.Size()), 0.0f), 24.0f, 18.0f, false,
                   RockBorder::kDefaultTexture, true, 36.0f);
        scene->AddObject(pond);
        return pond;
    }
    void Settle()
    {
        scene->Update();
        scene->Update();
    }
    // One walkthrough frame: the terrain, then (with water) the ponds and the stream, the render list, the picture.
    void Frame(bool withWater)
    {
        SceneLot::Frame(Vec3(700, 160, 700), Vec3(1200, 0, 1100), [&](DrawContext& context) {
            terrain->Draw(context);
            if (withWater)
                for (Object* object : std::vector<Object*>{big, small, stream})
                    object->Draw(context);
        });
    }

    bool hardware = false;
    WindowHost windowHost;
    ScopedInstall<RenderHost> windowInstall;
    std::string previousHome;
    std::unique_ptr<QWindow> window;
    std::unique_ptr<HwDevice> hwDevice;
    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> groundInstall;
    Pond* big = nullptr;
    Pond* small = nullptr;
    Stream* stream = nullptr;
    std::vector<Fountain*> fountains;
    Waterfall* waterfall = nullptr;
};

void BM_PondRebuildAtEditEnd(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    for (auto _ : state) {
        lot.big->BeginEdit(2);
        lot.big->EndEdit();
    }
    state.counters["rocks"] = static_cast<double>(lot.big->GetRockCount());
    state.counters["water_cells"] = lot.big->GetWater() ? static_cast<double>(lot.big->GetWater()->VertexCount) : 0;
}
BENCHMARK(BM_PondRebuildAtEditEnd)->Unit(benchmark::kMillisecond);

void BM_StreamWaterAfterTerrainChange(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    for (auto _ : state)
        lot.stream->Rebuild(Region::kRebuildGround);
    state.counters["water_cells"] =
        lot.stream->GetWater() ? static_cast<double>(lot.stream->GetWater()->VertexCount) : 0;
}
BENCHMARK(BM_StreamWaterAfterTerrainChange)->Unit(benchmark::kMillisecond);

// The lot's stream over bridges of the bundled set, made long and wide so that each spans the stream's course: the
// water's ground probes meet the bridges' triangles.
struct StreamOverModelsLot : Lot
{
    explicit StreamOverModelsLot(int bridges)
    {
        if (!ok)
            return;
        for (int i = 0; i < bridges; ++i) {
            const float x = 520.0f + 420.0f * static_cast<float>(i) / static_cast<float>(std::max(bridges - 1, 1));
            const float z =
                x < 700.0f ? 1050.0f + 30.0f * (x - 500.0f) / 200.0f : 1080.0f - 30.0f * (x - 700.0f) / 260.0f;
            auto* bridge = static_cast<Accessory*>(App::Get().CreateObject(ClassIds::Accessory));
            bridge->Init("data\\accessory\\bridge1.ism", Vec3(x, 0, z), Vec3(90, 24, 120), Vec3(), 0, false, false);
            scene->AddObject(bridge);
            models.push_back(bridge);
        }
        scene->CommitChanges(false);
        Settle();
    }
    std::vector<Accessory*> models;
};

// A stream's water built again over 0 or 6 bridges (the probes that meet a model's box test its triangles).
void BM_StreamWaterOverModels(benchmark::State& state)
{
    StreamOverModelsLot lot(static_cast<int>(state.range(0)));
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    const uint32_t tested = Mesh::TrianglesTested;
    int64_t builds = 0;
    for (auto _ : state) {
        lot.stream->Rebuild(Region::kRebuildGround);
        ++builds;
    }
    state.counters["triangles_tested_per_build"] =
        static_cast<double>(Mesh::TrianglesTested - tested) / static_cast<double>(std::max<int64_t>(builds, 1));
    state.counters["water_cells"] =
        lot.stream->GetWater() ? static_cast<double>(lot.stream->GetWater()->VertexCount) : 0;
}
BENCHMARK(BM_StreamWaterOverModels)->ArgName("bridges")->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond);

// 0: the water features hidden (the reference); 1: drawn, rippling.
void BM_WalkthroughFrameWithWater(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    lot.scene->SetLiveviewRunning(true);
    for (Object* object : std::vector<Object*>{lot.big, lot.small, lot.stream})
        object->BeginLiveview();
    for (Object* object : std::vector<Object*>{lot.big, lot.small, lot.stream})
        object->PrepareLiveview();
    const bool water = state.range(0) != 0;
    lot.Frame(water);
    for (auto _ : state)
        lot.Frame(water);
    lot.scene->SetLiveviewRunning(false);
}
BENCHMARK(BM_WalkthroughFrameWithWater)->ArgName("water")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arg 0: the two-nozzle fountain; arg 1: the two-sheet waterfall; each built as the walkthrough starts.
void BM_WaterFeatureBuildAtWalkthroughStart(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    Accessory* feature = state.range(0) == 0 ? static_cast<Accessory*>(lot.fountains[1]) : lot.waterfall;
    lot.scene->SetLiveviewRunning(true);
    feature->BeginLiveview();
    for (auto _ : state) {
        if (state.range(0) == 0)
            lot.fountains[1]->RebuildWater();
        else
            lot.waterfall->RebuildSheets();
    }
    state.counters["surfaces"] = state.range(0) == 0 ? static_cast<double>(lot.fountains[1]->GetAnimatedWater().size())
                                                     : static_cast<double>(lot.waterfall->GetSheetCount());
    feature->EndLiveview();
    lot.scene->SetLiveviewRunning(false);
}
BENCHMARK(BM_WaterFeatureBuildAtWalkthroughStart)->ArgName("waterfall")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One step of a drag: the fountain moved a little and the scene updated, its water hidden while the drag lasts.
void BM_FountainDragStep(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    Fountain* fountain = lot.fountains[0];
    fountain->BeginEdit(1);
    float dx = 2.0f;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        dx = -dx;
        fountain->Move(Matrix(), fountain->GetPosition() + Vec3(dx, 0, 0), Vec3(dx, 0, 0));
        lot.scene->Update();
    }
    const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(state.iterations());
    state.counters["frame_share"] = each * 60.0;
    fountain->EndEdit();
}
BENCHMARK(BM_FountainDragStep)->Unit(benchmark::kMillisecond);

// 0: the fountains and the waterfall hidden (the reference); 1: drawn, moving and spraying, with the pond.
void BM_WalkthroughFrameWithFountains(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    std::vector<Object*> features;
    features.reserve(lot.fountains.size() + 1);
    features.insert(features.end(), lot.fountains.begin(), lot.fountains.end());
    features.push_back(lot.waterfall);
    lot.scene->SetLiveviewRunning(true);
    for (Object* object : std::vector<Object*>{lot.big, lot.small, lot.stream})
        object->BeginLiveview();
    for (Object* object : features)
        object->BeginLiveview();
    const bool shown = state.range(0) != 0;
    const auto frame = [&] {
        lot.SceneLot::Frame(Vec3(1000, 140, 700), Vec3(1350, 0, 1050), [&](DrawContext& context) {
            lot.terrain->Draw(context);
            for (Object* object : std::vector<Object*>{lot.big, lot.small, lot.stream})
                object->Draw(context);
            if (shown)
                for (Object* object : features)
                    object->Draw(context);
        });
    };
    frame();
    for (auto _ : state)
        frame();
    for (Object* object : features)
        object->EndLiveview();
    lot.scene->SetLiveviewRunning(false);
}
BENCHMARK(BM_WalkthroughFrameWithFountains)->ArgName("features")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The jets and heads of the lot's far side: 20 jets in rows aimed along +z and 30 heads watering quarters and halves.
struct SprinklerLot : Lot
{
    explicit SprinklerLot(bool hardwareDevice = false) : Lot(hardwareDevice)
    {
        if (!ok)
            return;
        for (int i = 0; i < 20; ++i) {
            auto* jet = static_cast<JumpingJet*>(App::Get().CreateObject(ClassIds::JumpingJet));
            jet->Init(
                Vec3(700.0f + 40.0f * static_cast<float>(i % 10), 0, 1400.0f + 200.0f * static_cast<float>(i / 10)),
                60.0f, 0.0f, 1.0f, 1.0f, 0.0f, 50.0f);
            scene->AddObject(jet);
            jets.push_back(jet);
        }
        for (int i = 0; i < 30; ++i) {
            auto* head = static_cast<SprinklerHead*>(App::Get().CreateObject(ClassIds::SprinklerHead));
            head->Init(
                Vec3(600.0f + 80.0f * static_cast<float>(i % 10), 0, 1900.0f + 120.0f * static_cast<float>(i / 10)),
                i % 2 ? 90.0f : 180.0f, 120.0f, 0.0f, true);
            scene->AddObject(head);
            heads.push_back(head);
        }
        scene->CommitChanges(false);
        Settle();
    }
    std::vector<JumpingJet*> jets;
    std::vector<SprinklerHead*> heads;
};

// The first jet's arc, aimed along +z from (700, 1400): the way the placed models keep clear of.
constexpr float kArcX = 700.0f;
constexpr float kArcFromZ = 1350.0f;
constexpr float kArcToZ = 2450.0f;
constexpr int kPlacedModels = 1000;

const char* const kPlacedFiles[] = {"data\\accessory\\bench1.ism",   "data\\accessory\\birdbath1.ism",
                                    "data\\accessory\\planter1.ism", "data\\accessory\\sundial1.ism",
                                    "data\\accessory\\arbour1.ism",  "data\\column\\column6.ism",
                                    "data\\column\\post1.ism",       "data\\column\\pier1.ism"};

// The sprinkler lot with 1,000 placed models of the bundled set spread over it (always the same), none within 60 units
// of the first jet's way.
struct PlacedModelLot : SprinklerLot
{
    PlacedModelLot()
    {
        if (!ok)
            return;
        std::mt19937 random(44);
        std::uniform_real_distribution<float> across(300.0f, 2400.0f);
        std::uniform_real_distribution<float> turn(-180.0f, 180.0f);
        for (int i = 0; i < kPlacedModels;) {
            const Vec3 at(across(random), 0.0f, across(random));
            if (std::fabs(at.x - kArcX) < 60.0f && at.z > kArcFromZ && at.z < kArcToZ)
                continue;
            const char* file = kPlacedFiles[static_cast<size_t>(i) % std::size(kPlacedFiles)];
            const bool column = std::string(file).find("column") != std::string::npos;
            auto* model =
                static_cast<Accessory*>(App::Get().CreateObject(column ? ClassIds::Column : ClassIds::Accessory));
            model->Init(file, at, Vec3(), Vec3(0, turn(random), 0), 0, i % 3 == 0, true);
            scene->AddObject(model);
            ++i;
        }
        scene->CommitChanges(false);
        Settle();
    }
};

// range(0): 0 the lot alone, 1 with 1,000 placed models; range(1): 0 the default jet (60 degrees, flow 50), 1 the
// longest arc (85 degrees, flow 118: up near the height limit and down again).
void BM_JumpingJetArc(benchmark::State& state)
{
    std::unique_ptr<SprinklerLot> lot =
        state.range(0) != 0 ? std::make_unique<PlacedModelLot>() : std::make_unique<SprinklerLot>();
    if (!lot->ok) {
        state.SkipWithError("no software device");
        return;
    }
    JumpingJet* jet = lot->jets[0];
    if (state.range(1) != 0) {
        jet->SetPropertyText(JumpingJet::kPropAngle, "85", nullptr);
        jet->SetPropertyText(JumpingJet::kPropFlowRate, "118", nullptr);
    }
    jet->RebuildJet();
    for (auto _ : state)
        jet->RebuildJet();
    state.counters["steps"] = static_cast<double>(jet->GetArc().Size());
    state.counters["models"] = static_cast<double>(lot->scene->GetObjects().GetCount());
}
BENCHMARK(BM_JumpingJetArc)
    ->ArgNames({"models", "longest"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_JumpingJetWaterFrame(benchmark::State& state)
{
    SprinklerLot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    JumpingJet* jet = lot.jets[0];
    lot.scene->SetLiveviewRunning(true);
    jet->PrepareLiveview();
    float time = FrameClock::GetRunningTime();
    for (auto _ : state) {
        time += 1.0f / 60.0f;
        FrameClock::SetRunningTime(time);
        jet->Update();
    }
    state.counters["rings"] = static_cast<double>(jet->GetRingCount());
    jet->EndLiveview();
    lot.scene->SetLiveviewRunning(false);
}
BENCHMARK(BM_JumpingJetWaterFrame)->Unit(benchmark::kMicrosecond);

void BM_SprinklerRadiusDragStep(benchmark::State& state)
{
    SprinklerLot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    SprinklerHead* head = lot.heads[0];
    float radius = 120.0f;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        radius = radius >= 400.0f ? 40.0f : radius + 7.0f;
        head->SetPropertyText(SprinklerHead::kPropRadius, std::to_string(radius), nullptr);
        head->Update();
    }
    const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(state.iterations());
    state.counters["frame_share"] = each * 60.0;
}
BENCHMARK(BM_SprinklerRadiusDragStep)->Unit(benchmark::kMillisecond);

void BM_SprinklerLinesRedrape(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    std::vector<SprinklerLine*> lines;
    for (int i = 0; i < 100; ++i) {
        Vec3List points;
        for (int k = 0; k < 50; ++k)
            points.PushBack(Vec3(300.0f + 40.0f * static_cast<float>(k), 0,
                                 200.0f + 20.0f * static_cast<float>(i) + (k % 2 ? 6.0f : 0.0f)));
        auto* line = static_cast<SprinklerLine*>(App::Get().CreateObject(ClassIds::SprinklerLine));
        line->Init(points, std::vector<float>(50, 0.0f), SprinklerLine::kDefaultColor);
        lot.scene->AddObject(line);
        lines.push_back(line);
    }
    lot.scene->CommitChanges(false);
    for (auto _ : state)
        for (SprinklerLine* line : lines)
            line->UpdateCurve();
}
BENCHMARK(BM_SprinklerLinesRedrape)->Unit(benchmark::kMillisecond);

// range(0): 0 the jets and heads hidden (the reference); 1 drawn, the jets running and the heads spraying, their
// effects simulated and drawn. range(1): 0 the software device, 1 the hardware device. range(2): 1 the walker turned
// round, the jets and heads behind (still running and spraying), against the same view without them.
void BM_WalkthroughFrameWithJetsAndHeads(benchmark::State& state)
{
    SprinklerLot lot(state.range(1) != 0);
    if (!lot.ok) {
        state.SkipWithError(state.range(1) != 0 ? "no OpenGL 3.3 hardware device" : "no software device");
        return;
    }
    std::vector<Object*> features(lot.jets.begin(), lot.jets.end());
    features.insert(features.end(), lot.heads.begin(), lot.heads.end());
    lot.scene->SetLiveviewRunning(true);
    for (Object* object : features) {
        object->BeginLiveview();
        object->PrepareLiveview();
    }
    const bool shown = state.range(0) != 0;
    float time = FrameClock::GetRunningTime();
    const auto frame = [&] {
        time += 1.0f / 30.0f;
        FrameClock::SetRunningTime(time);
        if (shown) {
            for (JumpingJet* jet : lot.jets)
                jet->Update();
            lot.scene->GetEffects().Simulate();
        }
        const Vec3 eye(1000, 160, 1200);
        const Vec3 at = state.range(2) != 0 ? Vec3(1000, 0, 500) : Vec3(1000, 0, 1900);
        lot.DeviceFrame(eye, at, [&](DrawContext& context) {
            lot.terrain->Draw(context);
            if (shown) {
                for (Object* object : features)
                    object->Draw(context);
                lot.scene->GetEffects().Draw(context);
            }
        });
    };
    // Warm frames only: the first ones load what the frames draw and fill the air with water.
    for (int i = 0; i < 30; ++i)
        frame();
    for (auto _ : state)
        frame();
    state.counters["effects"] = static_cast<double>(lot.scene->GetEffects().GetCount());
    for (Object* object : features)
        object->EndLiveview();
    lot.scene->SetLiveviewRunning(false);
}
BENCHMARK(BM_WalkthroughFrameWithJetsAndHeads)
    ->ArgNames({"shown", "hardware", "behind"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The GUI application before any OpenGL context; without a display the hardware device's benchmarks report an
    // error instead of aborting the program.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::unique_ptr<QGuiApplication> gui;
    static int guiArgc = 1;
    static char guiName[] = "bench_water";
    static char* guiArgv[] = {guiName, nullptr};
    if ((display && *display) || (wayland && *wayland) || (platform && *platform))
        gui = std::make_unique<QGuiApplication>(guiArgc, guiArgv);
    return RunBenchmarks(argc, argv);
}
