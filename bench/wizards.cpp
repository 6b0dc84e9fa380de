// The wizards: the Landscape Wizard's Finish on a 500' x 500' lot with the bundled styles, the terrain's rebuild
// included (goal: under 2 s), beside a new landscape sized to the same terrain and rebuilt alone; the House Wizard's
// paste of a style of 200 objects and the frame that builds them (goal: under 200 ms), beside the program's own Paste
// of the same block; and one drag
// step of the lot map's house icon, moved and painted (goal: within one 60 Hz frame, 16 ms), beside painting the
// map's lawn alone.
// Run it on a display (under Xvfb: `xvfb-run -a build/test/bench/bench_wizards`).

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "app/base/App.h"
#include "app/controls/UISkin.h"
#include "app/document/DocumentClasses.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/SettingsRenderHost.h"
#include "app/document/objects/SceneObjectList.h"
#include "catalog/wizards/LandscapeWizard.h"
#include "catalog/wizards/StyleWizards.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/io/ByteSink.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "core/text/PathUtils.h"
#include "core/text/TextUtils.h"
#include "engine/device/RenderHost.h"
#include "engine/resources/Resources.h"
#include "engine/soft/SwDevice.h"
#include "objects/ObjectClasses.h"
#include "objects/structures/buildings/Building.h"
#include "objects/terrain/Terrain.h"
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

// One file of the data folder served from memory (the bench's large style).
class OneFileSource : public FileSource
{
public:
    std::unique_ptr<MemoryDataStream> Open(std::string_view wanted, bool) override
    {
        if (!EqualsNoCase(wanted, name))
            return nullptr;
        auto stream = std::make_unique<MemoryDataStream>();
        if (!stream->SetData(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())))
            return nullptr;
        return stream;
    }
    bool Exists(std::string_view wanted) override { return EqualsNoCase(wanted, name); }
    void ListFiles(int, std::string_view, StringList&) override {}
    std::string name;
    std::string bytes;
};

// A new landscape on the software device over the build's data, with the settings over a store in memory.
struct Landscape
{
    Landscape()
    {
        RegisterClasses();
        App::Get().ResetForTests();
        SetHomeFolder(std::string(BRELLOW_BINARY_DIR) + "/");
        files = std::make_unique<DataFileSystem>();
        auto owned = std::make_unique<OneFileSource>();
        style = owned.get();
        files->AddSource(std::move(owned));
        Resources::Get().CreateRegistries();
        storeInstall.Install(&store);
        settings = std::make_unique<Settings>(store);
        hostInstall.Install(&host);
        UseMemoryWindowOfSize(512, 512);
        static int window = 0;
        device = std::make_unique<SwDevice>();
        ok = device->Init(reinterpret_cast<GfxWindow>(&window), nullptr);
        skin = std::make_unique<UISkin>();
        scene = Scene::Create();
        if (scene)
            scene->NewDocument();
        ok = ok && scene;
    }
    ~Landscape()
    {
        App::Get().ResetForTests();
        skin.reset();
        device.reset();
        settings.reset();
        Resources::Get().DeleteRegistries();
        files.reset();
        hostInstall.Restore();
        storeInstall.Restore();
    }
    // Frames until the terrain has caught up.
    void Settle()
    {
        scene->Update();
        scene->Update();
    }

    std::unique_ptr<DataFileSystem> files;
    OneFileSource* style = nullptr;
    MemorySettingsStore store;
    ScopedInstall<SettingsStore> storeInstall;
    std::unique_ptr<Settings> settings;
    SettingsRenderHost host;
    ScopedInstall<RenderHost> hostInstall;
    std::unique_ptr<SwDevice> device;
    std::unique_ptr<UISkin> skin;
    Scene* scene = nullptr;
    bool ok = false;
};

// The Landscape Wizard on its completion page for a 500' x 500' lot with the default styles.
struct Wizard
{
    explicit Wizard(int lot)
    {
        pages.AddTo(frame);
        frame.Start();
        frame.OnNext();
        pages.lotSize.SetIndices(lot, lot);
        for (int i = 0; i < 5; ++i)
            frame.OnNext();
    }
    WizardDlg frame{WizardDlg::kTemplateId, nullptr, LandscapeWizard::kHelpTopic};
    LandscapeWizardPages pages;
};

void BM_LandscapeFinish(benchmark::State& state)
{
    Landscape landscape;
    if (!landscape.ok) {
        state.SkipWithError("no software device or scene");
        return;
    }
    Wizard wizard(6);
    if (wizard.frame.GetActivePageIndex() != 6) {
        state.SkipWithError("the wizard did not reach its last page");
        return;
    }
    for (auto _ : state) {
        wizard.pages.complete.OnWizardFinish();
        landscape.Settle();
    }
    state.counters["objects"] = landscape.scene->GetObjects().GetCount();
}
BENCHMARK(BM_LandscapeFinish)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: a new landscape whose terrain takes the same size and is rebuilt.
void BM_NewLandscapeOfTheSameTerrain(benchmark::State& state)
{
    Landscape landscape;
    if (!landscape.ok) {
        state.SkipWithError("no software device or scene");
        return;
    }
    for (auto _ : state) {
        landscape.scene->NewDocument();
        landscape.settings->terrainSize = 5952.0f;
        if (auto* terrain = dynamic_cast<Terrain*>(landscape.scene->GetTerrain())) {
            terrain->SetSize(5952.0f, landscape.settings->terrainRes);
            terrain->InvalidateCells();
        }
        landscape.Settle();
    }
}
BENCHMARK(BM_NewLandscapeOfTheSameTerrain)->Unit(benchmark::kMillisecond)->Iterations(3);

// A style of 200 objects: a house and 199 small sheds in rows around it, as the program saves them.
std::string LargeStyle(Scene& scene)
{
    (void)scene;
    SceneObjectList list;
    for (int i = 0; i < 200; ++i) {
        auto* house = static_cast<Building*>(App::Get().CreateObject(ClassIds::Building));
        const float x = static_cast<float>(i % 20) * 150.0f;
        const float z = static_cast<float>(i / 20) * 150.0f;
        const float side = i == 0 ? 480.0f : 96.0f;
        Vec3List outline;
        for (const Vec3& p : {Vec3(x, 0, z), Vec3(x + side, 0, z), Vec3(x + side, 0, z + side), Vec3(x, 0, z + side)})
            outline.PushBack(p);
        house->Init(outline, 96.0f, 0.0f, 30.0f, Building::kDefaultRoofTexture, Building::kDefaultWallTexture,
                    Building::kDefaultTrimColor);
        list.Add(house);
    }
    ByteSink sink;
    PropertyStream stream(&sink);
    stream.WriteFileVersion(202);
    list.Save(stream);
    list.DeleteAll();
    return std::string(sink.bytes.begin(), sink.bytes.end());
}

void PasteBench(benchmark::State& state, bool throughWizard)
{
    Landscape landscape;
    if (!landscape.ok) {
        state.SkipWithError("no software device or scene");
        return;
    }
    landscape.style->name = "data\\building\\style\\bench.sty";
    landscape.style->bytes = LargeStyle(*landscape.scene);
    for (auto _ : state) {
        if (throughWizard)
            StyleWizard::PasteStyle(StyleWizard::House(), landscape.style->name);
        else
            landscape.scene->PasteFromMemory(reinterpret_cast<const uint8_t*>(landscape.style->bytes.data()),
                                             landscape.style->bytes.size());
        // The next frame builds the pasted houses.
        landscape.scene->Update();
        state.PauseTiming();
        const int count = landscape.scene->GetObjects().GetCount();
        App::Get().Undo();
        landscape.scene->CommitChanges(true);
        state.ResumeTiming();
        state.counters["objects"] = count;
    }
}

void BM_HouseWizardPaste200(benchmark::State& state)
{
    PasteBench(state, true);
}
BENCHMARK(BM_HouseWizardPaste200)->Unit(benchmark::kMillisecond)->Iterations(10);

// The reference: the program's own Paste of the same block.
void BM_PasteOfTheSameBlock(benchmark::State& state)
{
    PasteBench(state, false);
}
BENCHMARK(BM_PasteOfTheSameBlock)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MapDragStep(benchmark::State& state)
{
    Landscape landscape;
    if (!landscape.ok) {
        state.SkipWithError("no software device or scene");
        return;
    }
    Wizard wizard(3);
    LotMapCtrl* map = wizard.pages.positions.GetMap();
    if (!map || map->House().Empty()) {
        state.SkipWithError("no house icon");
        return;
    }
    QImage target(map->size(), QImage::Format_RGB32);
    const QPoint start = map->House().pos;
    map->Press(start);
    int step = 0;
    for (auto _ : state) {
        map->MoveTo(start + QPoint(step % 40 - 20, (step / 40) % 20 - 10));
        map->render(&target);
        ++step;
    }
    map->Release();
}
BENCHMARK(BM_MapDragStep)->Unit(benchmark::kMillisecond);

// The reference: the map's lawn painted alone over the map's size.
void BM_MapLawnAlone(benchmark::State& state)
{
    const QImage lawn(QStringLiteral(":/brellow/bitmaps/2124.png"));
    QImage target(260, 260, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.fillRect(target.rect(), QBrush(lawn));
    }
}
BENCHMARK(BM_MapLawnAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
