// Printing to scale and the welcome menu: one tiled page (16 renders of 512 x 512 on the software device, stretched
// onto a PDF page) against one plain rendering of the page picture's size (2048 x 2048) and of one tile, in the same
// run (goal: under 2 s a page); and the welcome menu's 30 ms tick with every seed falling (goal: under 5 ms of work).
// The growth dialog's slider step over 2,000 plants, each regrown (goal: under 50 ms, so the drag stays live), beside
// the same step over no plants; and OK of the materials dialog over 100 selected placed models, the edited list
// given to each as one undo step (goal: under 30 ms), beside the same over one.
// Run it on a display (under Xvfb: `xvfb-run -a build/test/bench/bench_dialogs`).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPrinter>

#include "app/base/App.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Slider.h"
#include "app/dialogs/GrowthDlg.h"
#include "app/dialogs/IntroDlg.h"
#include "app/dialogs/PrintScaleDlg.h"
#include "app/document/DocumentClasses.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/SettingsRenderHost.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/io/DataFileSystem.h"
#include "core/math/Matrix.h"
#include "core/text/PathUtils.h"
#include "engine/resources/Resources.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/RenderHost.h"
#include "engine/soft/SwDevice.h"
#include "bench/BenchLot.h"
#include "catalog/CustomMaterialAction.h"
#include "objects/ObjectClasses.h"
#include "objects/plants/Plant.h"
#include "objects/plants/models/Accessory.h"
#include "platform/settings/MemorySettingsStore.h"
#include "testkit/SoftSceneRunner.h"
#include "tools/ToolClasses.h"

namespace {

void RegisterClasses()
{
    static const bool registered = [] {
        InstallDocumentClasses();
        InstallObjectClasses();
        InstallToolClasses();
        ClassTable::RegisterAll(ClassRegistry::Get());
        return true;
    }();
    (void)registered;
}

// A new landscape (terrain, sky, compass) on the software device, with the settings over a store in memory.
struct Landscape
{
    Landscape()
    {
        RegisterClasses();
        App::Get().ResetForTests();
        // The bundled data beside the build's programs.
        SetHomeFolder(std::string(BRELLOW_BINARY_DIR) + "/");
        files = std::make_unique<DataFileSystem>();
        Resources::Get().CreateRegistries();
        storeInstall.Install(&store);
        settings = std::make_unique<Settings>(store);
        hostInstall.Install(&host);
        UseMemoryWindowOfSize(512, 512);
        static int window = 0;
        device = std::make_unique<SwDevice>();
        ok = device->Init(reinterpret_cast<GfxWindow>(&window), nullptr);
        scene = Scene::Create();
        if (scene)
            scene->NewDocument();
    }
    ~Landscape()
    {
        App::Get().ResetForTests();
        device.reset();
        settings.reset();
        Resources::Get().DeleteRegistries();
        files.reset();
        hostInstall.Restore();
        storeInstall.Restore();
    }

    std::unique_ptr<DataFileSystem> files;
    MemorySettingsStore store;
    ScopedInstall<SettingsStore> storeInstall;
    std::unique_ptr<Settings> settings;
    SettingsRenderHost host;
    ScopedInstall<RenderHost> hostInstall;
    std::unique_ptr<SwDevice> device;
    Scene* scene = nullptr;
    bool ok = false;
};

void BM_TiledPage(benchmark::State& state)
{
    Landscape landscape;
    if (!landscape.ok || !landscape.scene) {
        state.SkipWithError("no software device or scene");
        return;
    }
    // One page: the terrain's box at a scale that fits it on a letter page.
    landscape.settings->printScaleWorld = 2700.0f / 7.5f;
    landscape.settings->printScalePaper = 1.0f;
    const std::filesystem::path pdf = std::filesystem::temp_directory_path() / "brellow-bench-page.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(300);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    PrintScaleDlg dialog(nullptr, printer);
    if (dialog.CurrentPages().Count() != 1) {
        state.SkipWithError("the landscape does not fit one page");
        return;
    }
    for (auto _ : state) {
        if (dialog.Print() != PrintScaleDlg::Outcome::Printed) {
            state.SkipWithError("the page was not printed");
            break;
        }
    }
    std::error_code ignored;
    std::filesystem::remove(pdf, ignored);
}
BENCHMARK(BM_TiledPage)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainRendering(benchmark::State& state)
{
    Landscape landscape;
    if (!landscape.ok || !landscape.scene) {
        state.SkipWithError("no software device or scene");
        return;
    }
    const auto side = static_cast<uint32_t>(state.range(0));
    ViewMatrix view;
    view.LookAt(Vec3(1344, 3000, 1344), Vec3(1344, 0, 1344), Vec3(0, 0, 1));
    Matrix projection;
    Matrix::SetOrtho(projection, 1400.0f, 1.0f, 6.0f, 30000.0f);
    for (auto _ : state) {
        auto picture = landscape.device->RenderToImage(view, nullptr, side, side, 0xFF000000u, projection, nullptr);
        benchmark::DoNotOptimize(picture);
        if (!picture) {
            state.SkipWithError("the device rendered nothing");
            break;
        }
    }
}
BENCHMARK(BM_PlainRendering)->ArgName("side")->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(3);

// Time that moves 30 ms a tick; every seed awake after the first ticks.
class TickClock : public IntroDlg::Clock
{
public:
    uint32_t NowMs() override { return now; }
    uint32_t now = 100000;
};

void BM_WelcomeMenuTick(benchmark::State& state)
{
    RegisterClasses();
    MemorySettingsStore store;
    ScopedInstall<SettingsStore> storeInstall(&store);
    Settings settings(store);
    TickClock clock;
    IntroDlg dialog(nullptr, "", &clock);
    dialog.show();
    QCoreApplication::processEvents();
    // Past every seed's first sleep.
    clock.now += 6100;
    dialog.Tick(QPoint(200, 200));
    for (auto _ : state) {
        clock.now += IntroDlg::kTickMs;
        dialog.Tick(QPoint(200, 200));
    }
}
BENCHMARK(BM_WelcomeMenuTick)->Unit(benchmark::kMicrosecond);

// A new landscape on the software device with count objects of the class on a square grid 48 apart, each made by
// the maker.
class PlacedLot : public SceneLot
{
public:
    PlacedLot() : SceneLot({.engine = true})
    {
        if (Open())
            scene->Update();
    }
    template <class T, class Make>
    std::vector<Object*> Place(int classId, int count, Make make)
    {
        std::vector<Object*> made;
        const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count)))));
        for (int i = 0; i < count; ++i) {
            auto* object = dynamic_cast<T*>(App::Get().CreateObject(classId));
            make(*object, i,
                 Vec3(300.0f + 48.0f * static_cast<float>(i % side), 0.0f,
                      300.0f + 48.0f * static_cast<float>(i / side)));
            scene->AddObject(object);
            made.push_back(object);
        }
        scene->CommitChanges(false);
        return made;
    }
};

// One step of the growth slider as the user drags it: the position, the slider's scroll message, the plants
// regrown (0 or 2,000 of them).
void BM_GrowthSliderStep(benchmark::State& state)
{
    PlacedLot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    const auto plants = static_cast<int>(state.range(0));
    lot.Place<Plant>(ClassIds::Plant, plants, [](Plant& p, int i, const Vec3& where) {
        p.Init(i % 2 ? "data\\shrub\\Boxwood.ism" : "data\\tree\\Red Maple.ism", where, 0.0f);
    });
    GrowthDlg dialog(nullptr);
    auto* slider = static_cast<Slider*>(dialog.Control(GrowthDlg::kSliderId));
    int position = 0;
    for (auto _ : state) {
        position = position % GrowthDlg::kLastPosition + 1;
        slider->SetPos(position);
        dialog.ReadControls();
    }
    dialog.reject();
}

// OK of the materials dialog over the selected benches (1 or 100): their lists merged, the action made and performed.
void BM_MaterialsDialogOk(benchmark::State& state)
{
    PlacedLot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    const std::vector<Object*> benches = lot.Place<Accessory>(
        ClassIds::Accessory, static_cast<int>(state.range(0)), [](Accessory& a, int, const Vec3& where) {
            a.Init("data\\accessory\\bench1.ism", where, Vec3(), Vec3(), 0.0f, false, true);
        });
    uint32_t color = 0xFF102030u;
    for (auto _ : state) {
        CustomMaterialList list;
        CollectCustomMaterials(benches, list);
        list.records.front().useColor = 1;
        list.records.front().color = color++;
        App::Get().AddUndoAction(std::make_unique<CustomMaterialAction>(benches, list));
    }
    App::Get().ClearUndo();
}

} // namespace

BENCHMARK(BM_GrowthSliderStep)->ArgName("plants")->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaterialsDialogOk)->ArgName("models")->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
