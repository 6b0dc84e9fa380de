// The Model Import Wizard on a ".3ds" file of 100,352 faces (four objects of one 113 x 113 vertex grid each, written
// by our chunk writer): Finish, from the second import through the turned and sized model baked and written as
// ".ism" to its rendered catalog preview (goal: under 2 s), beside the import of the same file alone; and one size
// edit and one rotation edit of the rotation and size page with the preview drawn again (goal: within one 60 Hz
// frame, 16 ms), beside drawing the preview alone. The home folder is a scratch folder with the build's
// "data/default"; the software device draws.
// Run it on a display or offscreen (`QT_QPA_PLATFORM=offscreen build/test/bench/bench_model_import_wizard`).

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/base/App.h"
#include "app/base/MessageBoxHost.h"
#include "app/controls/CameraView.h"
#include "app/controls/Edit.h"
#include "app/controls/UISkin.h"
#include "app/dialogs/FileDialogs.h"
#include "app/document/Settings.h"
#include "app/document/SettingsRenderHost.h"
#include "catalog/wizards/WizardDlg.h"
#include "catalog/wizards/import/ModelImportWizard.h"
#include "core/io/DataFileSystem.h"
#include "core/text/PathUtils.h"
#include "engine/device/RenderHost.h"
#include "engine/model/Import3ds.h"
#include "engine/model/Model.h"
#include "engine/resources/Resources.h"
#include "engine/soft/SwDevice.h"
#include "platform/settings/MemorySettingsStore.h"
#include "testkit/Chunk3dsWriter.h"
#include "testkit/SoftSceneRunner.h"

namespace {

namespace fs = std::filesystem;

// The program's services over a scratch home, the wizard walked to its rotation and size page with the file chosen.
struct Bench
{
    Bench()
    {
        std::string pattern = (fs::temp_directory_path() / "brellow-bench-modelwizard-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        scratch = pattern;
        std::error_code error;
        fs::create_directories(scratch / "data/default");
        for (const auto& entry : fs::directory_iterator(fs::path(BRELLOW_BINARY_DIR) / "data/default", error))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), scratch / "data/default" / entry.path().filename(),
                              fs::copy_options::overwrite_existing, error);
        path = (scratch / "terrace.3ds").string();
        const std::vector<uint8_t> bytes = TerraceFile3ds(4);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
            std::abort();

        App::Get().ResetForTests();
        // The data file system takes the current folder as the home folder: the scratch folder, so that nothing the
        // wizard writes reaches the build's data.
        previousFolder = fs::current_path();
        fs::current_path(scratch);
        files = std::make_unique<DataFileSystem>();
        if (HomeFolder() != CurrentFolder())
            std::abort();
        Resources::Get().CreateRegistries();
        storeInstall.Install(&store);
        settings = std::make_unique<Settings>(store);
        hostInstall.Install(&host);
        UseMemoryWindowOfSize(512, 512);
        static int window = 0;
        device = std::make_unique<SwDevice>();
        ok = device->Init(reinterpret_cast<GfxWindow>(&window), nullptr);
        skin = std::make_unique<UISkin>();
        previousRunner = SetFileDialogRunner([this](const FileDialogRequest&) {
            FileDialogAnswer answer;
            answer.accepted = true;
            answer.path = path;
            return answer;
        });
        pages.AddTo(frame);
        frame.Start();
        for (int i = 0; i < 3; ++i)
            frame.OnNext();
        ok = ok && frame.GetActivePageIndex() == 3 && pages.rotationSize.GetModel();
        if (ok)
            pages.rotationSize.GetPreview()->resize(216, 242);
    }
    ~Bench()
    {
        SetFileDialogRunner(previousRunner);
        pagesPtr.reset();
        framePtr.reset();
        App::Get().ResetForTests();
        skin.reset();
        device.reset();
        settings.reset();
        Resources::Get().DeleteRegistries();
        files.reset();
        hostInstall.Restore();
        storeInstall.Restore();
        std::error_code ignored;
        fs::current_path(previousFolder, ignored);
        fs::remove_all(scratch, ignored);
    }

    fs::path scratch;
    fs::path previousFolder;
    std::string path;
    std::unique_ptr<DataFileSystem> files;
    MemorySettingsStore store;
    ScopedInstall<SettingsStore> storeInstall;
    std::unique_ptr<Settings> settings;
    SettingsRenderHost host;
    ScopedInstall<RenderHost> hostInstall;
    std::unique_ptr<SwDevice> device;
    std::unique_ptr<UISkin> skin;
    FileDialogRunner previousRunner;
    // The wizard goes before the registries that hold its models.
    std::unique_ptr<WizardDlg> framePtr =
        std::make_unique<WizardDlg>(WizardDlg::kTemplateId, nullptr, ModelImportWizard::kHelpTopic);
    std::unique_ptr<ModelImportWizardPages> pagesPtr = std::make_unique<ModelImportWizardPages>();
    WizardDlg& frame = *framePtr;
    ModelImportWizardPages& pages = *pagesPtr;
    bool ok = false;
};

// Made on first use and ended before the application (its windows go first).
std::unique_ptr<Bench> theBench;

Bench& Get()
{
    if (!theBench)
        theBench = std::make_unique<Bench>();
    return *theBench;
}

void BM_ModelWizardFinish100k(benchmark::State& state)
{
    Bench& bench = Get();
    if (!bench.ok) {
        state.SkipWithError("no software device or the file did not import");
        return;
    }
    bench.frame.OnNext();
    for (auto _ : state) {
        if (!bench.pages.complete.OnWizardFinish()) {
            state.SkipWithError("Finish failed");
            break;
        }
    }
    std::error_code error;
    const std::string written = NativePath(bench.pages.complete.GetWrittenPath());
    state.counters["ism_bytes"] = static_cast<double>(fs::is_regular_file(written) ? fs::file_size(written, error) : 0);
    state.counters["preview"] = fs::exists(fs::path(written).parent_path() / "preview/preview_terrace.bmp");
    bench.frame.OnBack();
}
BENCHMARK(BM_ModelWizardFinish100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// The catalog preview of the written model rendered alone (its lighting baked), the last step of Finish.
void BM_ModelPreviewRenderAlone(benchmark::State& state)
{
    Bench& bench = Get();
    const std::string written = bench.pages.complete.GetWrittenPath();
    if (!bench.ok || written.empty()) {
        state.SkipWithError("no model written");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Import3ds importer;
        Model* model = importer.Import(bench.path, "data\\temp\\");
        state.ResumeTiming();
        if (!model) {
            state.SkipWithError("the file does not import");
            break;
        }
        App::GetPreviewCache().RefreshRendered(written, model);
        state.PauseTiming();
        model->Unload();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ModelPreviewRenderAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

// The file page's answer to a file of about 10 MB (22 grids, 551,936 faces): the import shown in the preview; and
// the same file cut in half, refused (the message answered at once).
void BM_FilePage10MB(benchmark::State& state)
{
    Bench& bench = Get();
    if (!bench.ok) {
        state.SkipWithError("no software device");
        return;
    }
    std::vector<uint8_t> bytes = TerraceFile3ds(22);
    if (state.range(0) == 1)
        bytes.resize(bytes.size() / 2);
    const std::string big = (bench.scratch / (state.range(0) == 1 ? "cut.3ds" : "big.3ds")).string();
    std::FILE* out = std::fopen(big.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
        std::abort();
    struct Answer : MessageBoxHost
    {
        int ShowMessage(const std::string&, uint32_t, QWidget*) override { return App::kIdOk; }
    } answer;
    ScopedInstall<MessageBoxHost> install;
    install.Install(&answer);
    ModelFilePage& page = bench.pages.file;
    for (auto _ : state) {
        const bool loaded = page.LoadFile(big);
        benchmark::DoNotOptimize(page.GetPreview()->Picture());
        state.counters["loaded"] = loaded;
    }
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
    page.LoadFile(bench.path);
}
BENCHMARK(BM_FilePage10MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: the same file imported alone (the wizard's Finish imports it once more).
void BM_Import3dsAlone(benchmark::State& state)
{
    Bench& bench = Get();
    for (auto _ : state) {
        Import3ds importer;
        Model* model = importer.Import(bench.path, "data\\temp\\");
        if (!model) {
            state.SkipWithError("the file does not import");
            break;
        }
        state.PauseTiming();
        model->Unload();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Import3dsAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

// One size edit: the width typed, the other sides following, the model's matrix and the preview drawn again.
void BM_ModelWizardSizeEdit(benchmark::State& state)
{
    Bench& bench = Get();
    if (!bench.ok) {
        state.SkipWithError("no software device or the file did not import");
        return;
    }
    ModelRotationSizePage& page = bench.pages.rotationSize;
    Edit* width = page.GetEdit(ModelRotationSizePage::kWidthId);
    int step = 0;
    for (auto _ : state) {
        const std::string previous = page.width;
        width->setText(QString::fromStdString(std::to_string(8 + (step++ % 8)) + "'"));
        page.ValidateSizeEdit(ModelRotationSizePage::kWidthId, previous);
        benchmark::DoNotOptimize(page.GetPreview()->Picture());
    }
}
BENCHMARK(BM_ModelWizardSizeEdit)->Unit(benchmark::kMillisecond);

// One rotation edit: the angle typed, the sizes fitted to the turned model and the preview drawn again.
void BM_ModelWizardRotationEdit(benchmark::State& state)
{
    Bench& bench = Get();
    if (!bench.ok) {
        state.SkipWithError("no software device or the file did not import");
        return;
    }
    ModelRotationSizePage& page = bench.pages.rotationSize;
    Edit* turn = page.GetEdit(ModelRotationSizePage::kRotationYId);
    int step = 0;
    for (auto _ : state) {
        turn->setText(QString::number((step++ % 12) * 30));
        page.OnRotationKillFocus();
        benchmark::DoNotOptimize(page.GetPreview()->Picture());
    }
}
BENCHMARK(BM_ModelWizardRotationEdit)->Unit(benchmark::kMillisecond);

// The reference: the preview drawn alone.
void BM_ModelPreviewDrawAlone(benchmark::State& state)
{
    Bench& bench = Get();
    if (!bench.ok) {
        state.SkipWithError("no software device or the file did not import");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.pages.rotationSize.GetPreview()->Picture());
}
BENCHMARK(BM_ModelPreviewDrawAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    theBench.reset();
    benchmark::Shutdown();
    return 0;
}
