// The catalog's previews: loading 200 stored 112 x 112 previews into the cache, as the chooser's grid asks for
// them (goal: under 100 ms), then freeing them by the housekeeping. The previews lie in a scratch home folder.
//
// The artwork chooser over a scratch catalog, each beside the plain listing of its folder (the reference):
// - opening on a folder of 2,000 items with their previews: listing, categories, the grid's list sorted (goal:
//   under 100 ms), and on a folder of 20,000 (goal: under 1 s);
// - one tick of the grid's preview timer while 2,000 previews of 112 x 112 load (goal: within its 251 ms budget),
//   and the grid's paint between ticks;
// - opening on a plant catalog of 1,000 records and applying a search (goal: under 200 ms).
//
// One imported model's preview rendered on the software device (goal: under 300 ms): a model of about 3,100
// triangles (a rounded rock of a 30 x 30 grid and eight open boxes) turned and framed, its lightmap baked at quality 2
// over the two ground patches, drawn at 512 x 512, filtered down to 112 x 112 and written. The bake's workers are
// one a core, as the program runs them.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/base/App.h"
#include "app/controls/UISkin.h"
#include "app/document/Settings.h"
#include "catalog/chooser/ArtBrowser.h"
#include "catalog/chooser/ArtThumbnails.h"
#include "core/io/ByteSink.h"
#include "core/io/DataFileSystem.h"
#include "core/io/ResourceInfo.h"
#include "core/text/StringList.h"
#include "core/text/PathUtils.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/preview/PreviewCache.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/soft/SwDevice.h"
#include "testkit/SoftSceneRunner.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/settings/MemorySettingsStore.h"

namespace {

constexpr int kPreviews = 200;

void BM_Load200StoredPreviews(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "brellow-previews-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path root = pattern;
    std::filesystem::create_directories(root / "data/default");
    std::filesystem::create_directories(root / "data/plant/preview");
    for (int i = 0; i < kPreviews; ++i) {
        std::vector<uint8_t> bytes;
        ImageCodec::Encode(Image32(112, 112, 0xFF000000u | static_cast<uint32_t>(i * 997)), ImageFileFormat::Bmp,
                           bytes);
        std::ofstream out(root / ("data/plant/preview/preview_plant" + std::to_string(i) + ".bmp"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(root);
    {
        DataFileSystem files;
        PreviewCache cache;
        for (auto _ : state) {
            std::vector<std::unique_ptr<PreviewRef>> refs;
            for (int i = 0; i < kPreviews; ++i)
                refs.push_back(cache.GetPreview("data\\plant\\plant" + std::to_string(i) + ".ism"));
            benchmark::DoNotOptimize(refs.back()->GetData());
            state.PauseTiming();
            refs.clear();
            cache.UnloadUnused(0);
            state.ResumeTiming();
        }
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
}

// A scratch home folder with the pictures and the default model the rendering reads.
std::filesystem::path MakeScratchHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "brellow-render-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return {};
    const std::filesystem::path root = pattern;
    const auto write = [&root](const std::string& relative, const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories((root / relative).parent_path());
        std::ofstream out(root / relative, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    const auto picture = [&write](const std::string& relative, uint32_t w, uint32_t argb) {
        Image32 image(w, w, argb);
        for (uint32_t y = 0; y < w; ++y)
            for (uint32_t x = 0; x < w; ++x)
                image.At(x, y) = argb ^ (((x * 7 + y * 13) % 32) * 0x00010101u);
        std::vector<uint8_t> bytes;
        ImageCodec::Encode(image, ImageFileFormat::Jpg, bytes);
        write(relative, bytes);
    };
    picture("data/default/default.jpg", 64, 0xFF808080u);
    picture("data/default/default_near_detail.jpg", 64, 0xFF808080u);
    picture("data/default/default_white.jpg", 16, 0xFFFFFFFFu);
    picture("data/terrain/terrain5.jpg", 256, 0xFF407030u);
    picture("data/models/imported/rock.jpg", 128, 0xFF9A8C7Au);
    return root;
}

// Adds a grid of columns x rows cells over origin along the two edges, raised by bump along its normal.
void AddGrid(std::vector<MeshVertex>& vertices, std::vector<uint16_t>& indices, const Vec3& origin, const Vec3& along,
             const Vec3& across, int columns, int rows, float bump)
{
    const auto first = static_cast<uint16_t>(vertices.size());
    Vec3 normal = across.Cross(along);
    normal.NormalizeVec3();
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            const float s = static_cast<float>(c) / static_cast<float>(columns);
            const float t = static_cast<float>(r) / static_cast<float>(rows);
            const float h = bump * std::sin(s * 3.14159f) * std::sin(t * 3.14159f) * (1.0f + 0.2f * std::sin(s * 17));
            vertices.push_back(MeshVertex(origin + along * s + across * t + normal * h, normal, s, t));
        }
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const auto a = static_cast<uint16_t>(first + r * (columns + 1) + c);
            const auto b = static_cast<uint16_t>(a + columns + 1);
            for (const uint16_t i :
                 {a, b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1), b, static_cast<uint16_t>(b + 1)})
                indices.push_back(i);
        }
    }
}

// The imported model: a rock of a bumped grid and eight boxes around it, written as an ".ism" file.
void WriteImportedModel(const std::filesystem::path& file)
{
    Model model("bench model");
    model.MakeEmpty();
    auto* root = new ModelNode("root", &model);
    const Material stone(Color4(1, 1, 1, 1), "data\\models\\imported\\rock.jpg", 0, 0);
    {
        std::vector<MeshVertex> vertices;
        std::vector<uint16_t> indices;
        AddGrid(vertices, indices, Vec3(-60, 0, -60), Vec3(120, 0, 0), Vec3(0, 0, 120), 30, 30, 45.0f);
        root->AddMesh(new Mesh(vertices.data(), indices.data(), 0, static_cast<int32_t>(vertices.size()),
                               static_cast<int32_t>(indices.size()), stone, false));
    }
    for (int k = 0; k < 8; ++k) {
        std::vector<MeshVertex> vertices;
        std::vector<uint16_t> indices;
        const float angle = static_cast<float>(k) * 0.785f;
        const Vec3 at(80 * std::cos(angle), 0, 80 * std::sin(angle));
        const float side = 12.0f + 2.0f * static_cast<float>(k);
        const Vec3 x(side, 0, 0), y(0, side, 0), z(0, 0, side);
        AddGrid(vertices, indices, at + y, z, x, 4, 4, 0);
        AddGrid(vertices, indices, at, y, z, 4, 4, 0);
        AddGrid(vertices, indices, at + x, z, y, 4, 4, 0);
        AddGrid(vertices, indices, at, x, y, 4, 4, 0);
        AddGrid(vertices, indices, at + z, y, x, 4, 4, 0);
        root->AddMesh(new Mesh(vertices.data(), indices.data(), 0, static_cast<int32_t>(vertices.size()),
                               static_cast<int32_t>(indices.size()), stone, false));
    }
    model.SetRootNode(std::unique_ptr<ModelNode>(root));
    ByteSink sink;
    model.Write(sink);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(sink.bytes.data()), static_cast<std::streamsize>(sink.bytes.size()));
}

void BM_RenderModelPreview512(benchmark::State& state)
{
    const std::filesystem::path root = MakeScratchHome();
    if (root.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(root);
    {
        DataFileSystem files([root] { return root.string() + "/"; });
        UseMemoryWindowOfSize(512, 512);
        Resources::Get().CreateRegistries();
        auto device = std::make_unique<SwDevice>();
        static int window = 0;
        if (!device->Init(reinterpret_cast<GfxWindow>(&window), nullptr)) {
            state.SkipWithError("the software device did not start");
        } else {
            WriteImportedModel(root / "data/default/default.ism");
            WriteImportedModel(root / "data/models/imported/rock.ism");
            const char* item = "data\\models\\imported\\rock.ism";
            Model* model = Resources::GetModelInstance(item, "bench");
            PreviewCache cache;
            const int32_t triangles = model->CountTriangles();
            for (auto _ : state) {
                std::unique_ptr<DibSection> preview = cache.RenderPreview(item, true, model);
                benchmark::DoNotOptimize(preview.get());
                if (!preview)
                    state.SkipWithError("no preview");
            }
            state.counters["triangles"] = static_cast<double>(triangles);
            ResourceRegistry* models = Resources::Get().GetRegistry(Resources::RegistryKind::Models);
            for (size_t slot = 0; models && slot < models->SlotCount(); ++slot)
                if (Resource* m = models->At(slot))
                    m->Unload();
        }
        device.reset();
        Resources::Get().DeleteRegistries();
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
}

void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A scratch home with a catalog folder "data/cat/" of count models named item0 ... and a preview of each (side x
// side), or the plant folder "data/plant/" of count plants with their resource information; the settings, the data
// files, the registries, the skin and the resource information over it, for as long as it lives.
class ScratchCatalog
{
public:
    ScratchCatalog(int count, uint32_t side, bool plants)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brellow-chooser-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        root = pattern;
        std::filesystem::create_directories(root / "data/default");
        const std::string folder = plants ? "data/plant/" : "data/cat/";
        std::vector<uint8_t> preview;
        ImageCodec::Encode(Image32(side, side, 0xFF3A6B2Cu), ImageFileFormat::Bmp, preview);
        std::string info = "File\tCategories\tBotanical name\tZones\tMature age\tMature height\n";
        const char* types[] = {"Trees", "Shrubs", "Perennials", "Annuals"};
        for (int i = 0; i < count; ++i) {
            const std::string title = (plants && i % 100 == 7 ? "Red Maple " : "item") + std::to_string(i);
            WriteBytes(root / (folder + title + ".ism"), {});
            WriteBytes(root / (folder + "preview/preview_" + title + ".bmp"), preview);
            info += title + ".ism\t\"" + types[i % 4] + "\"\tPlanta " + std::to_string(i) + "\t\"" +
                    std::to_string(1 + i % 11) + "," + std::to_string(1 + (i + 3) % 11) + "\"\t10\t120\n";
        }
        if (plants)
            WriteBytes(root / (folder + "plant.inf"), std::vector<uint8_t>(info.begin(), info.end()));
        previous = std::filesystem::current_path();
        std::filesystem::current_path(root);
        storeInstall.Install(&store);
        settings = std::make_unique<Settings>(store);
        files = std::make_unique<DataFileSystem>([this] { return root.string() + "/"; });
        Resources::Get().CreateRegistries();
        skin = std::make_unique<UISkin>();
        auto resourceInfo = std::make_unique<ResourceInfo>();
        resourceInfo->LoadAll();
        App::Get().SetResourceInfo(std::move(resourceInfo));
        ArtBrowser::ResetRunState();
        ok = true;
    }
    ~ScratchCatalog()
    {
        if (!ok)
            return;
        App::Get().SetResourceInfo(nullptr);
        skin.reset();
        Resources::Get().DeleteRegistries();
        files.reset();
        settings.reset();
        storeInstall.Restore();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(root);
    }
    ScratchCatalog(const ScratchCatalog&) = delete;
    ScratchCatalog& operator=(const ScratchCatalog&) = delete;

    bool ok = false;
    std::filesystem::path root;
    std::filesystem::path previous;
    MemorySettingsStore store;
    ScopedInstall<SettingsStore> storeInstall;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<UISkin> skin;
};

// 0: the folder and its previews listed, nothing more (the reference); 1: the chooser opened on it.
void BM_ChooserOpensOnAFolder(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    const bool chooser = state.range(1) != 0;
    ScratchCatalog catalog(count, 4, false);
    if (!catalog.ok) {
        state.SkipWithError("no scratch catalog");
        return;
    }
    size_t shown = 0;
    for (auto _ : state) {
        if (chooser) {
            ArtBrowser browser(nullptr, FileKindModel, "", {"data\\cat\\"}, "Things", 77);
            shown = browser.GetThumbnails()->GetPaths().size();
        } else {
            StringList items;
            StringList previews;
            catalog.files->ListFiles(FileKindModel, MakeAbsolutePath("data\\cat\\"), items);
            catalog.files->ListFiles(FileKindPicture, MakeAbsolutePath("data\\cat\\preview\\"), previews);
            shown = previews.size();
        }
        benchmark::DoNotOptimize(shown);
    }
    state.counters["shown"] = static_cast<double>(shown);
}

// One tick of the preview timer on a grid of 2,000 items whose 112 x 112 previews are not yet in the cache.
void BM_ChooserPreviewTick(benchmark::State& state)
{
    ScratchCatalog catalog(2000, 112, false);
    if (!catalog.ok) {
        state.SkipWithError("no scratch catalog");
        return;
    }
    ArtBrowser browser(nullptr, FileKindModel, "", {"data\\cat\\"}, "Things", 77);
    ArtThumbnails* grid = browser.GetThumbnails();
    size_t loaded = 0;
    int ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        grid->Refresh();
        App::GetPreviewCache().UnloadUnused(0);
        state.ResumeTiming();
        grid->Tick();
        loaded += grid->GetLoadedCount();
        ++ticks;
    }
    state.counters["previews_per_tick"] = static_cast<double>(loaded) / std::max(1, ticks);
}

// The grid painted with its previews in, between two ticks (its background of cell frames cached).
void BM_ChooserGridPaint(benchmark::State& state)
{
    ScratchCatalog catalog(2000, 112, false);
    if (!catalog.ok) {
        state.SkipWithError("no scratch catalog");
        return;
    }
    ArtBrowser browser(nullptr, FileKindModel, "", {"data\\cat\\"}, "Things", 77);
    browser.resize(700, 550);
    browser.show();
    QCoreApplication::processEvents();
    ArtThumbnails* grid = browser.GetThumbnails();
    grid->Tick();
    for (auto _ : state)
        benchmark::DoNotOptimize(grid->Render());
}

// 0: the plant folder listed (the reference); 1: the chooser opened on 1,000 plants and a search applied.
void BM_ChooserPlantSearch(benchmark::State& state)
{
    const bool chooser = state.range(0) != 0;
    ScratchCatalog catalog(1000, 4, true);
    if (!catalog.ok) {
        state.SkipWithError("no scratch catalog");
        return;
    }
    PlantSearch search;
    search.nameText = "maple";
    search.zones = {false, false, true, true, false, false, false, false, false, false, false};
    catalog.settings->SetPlantSearch(search);
    size_t found = 0;
    for (auto _ : state) {
        if (chooser) {
            ArtBrowser browser(nullptr, FileKindModel, "", {"data\\plant\\"}, "Plants", 78);
            browser.SetCategory(ArtBrowser::kSearch);
            found = browser.GetThumbnails()->GetPaths().size();
        } else {
            StringList items;
            catalog.files->ListFiles(FileKindModel, MakeAbsolutePath("data\\plant\\"), items);
            found = items.size();
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
}

} // namespace

BENCHMARK(BM_Load200StoredPreviews)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderModelPreview512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChooserOpensOnAFolder)
    ->ArgNames({"items", "chooser"})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooserPreviewTick)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ChooserGridPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooserPlantSearch)->ArgName("chooser")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The chooser's windows are made but never shown: no display is needed.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
