// The picture camera search at the default settings (height 69, so heights 45 to 92): every candidate camera of
// the range, 129,600 of them, measured against seven marks of an 800 x 600 picture. Goal: under 5 s (it runs on
// the interface thread behind a progress dialog). The second benchmark runs it as the picture import wizard does,
// behind its progress dialog on an offscreen display, and reports the longest time between two paints of the
// dialog's bar (goal: at most 100 ms) beside the time the search takes.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

#include "app/base/App.h"
#include "app/controls/UISkin.h"
#include "app/dialogs/ProgressBar.h"
#include "app/dialogs/ProgressDlg.h"
#include "app/document/BackPicture.h"
#include "app/document/BackPictureSettings.h"
#include "app/document/Settings.h"
#include "catalog/wizards/import/PictureImportWizard.h"
#include "core/io/DataFileSystem.h"
#include "core/math/MathUtil.h"
#include "core/math/Matrix.h"
#include "core/text/PathUtils.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/resources/Resources.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/settings/MemorySettingsStore.h"

namespace {

void WritePicture(const std::filesystem::path& path, const Image32& picture)
{
    std::vector<uint8_t> bytes;
    ImageCodec::Encode(picture, ImageFileFormat::Png, bytes);
    std::filesystem::create_directories(path.parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

// The mark of a world point seen from the camera, in fractions of the picture.
Vec2 MarkOf(const Vec3& point, const Matrix& viewProjection)
{
    const Vec3 clip = point.TransformCoord(viewProjection);
    return Vec2((clip.x + 1.0f) * 0.5f, (1.0f - clip.y) * 0.5f);
}

// A data folder of its own with an 800 x 600 site picture, the settings naming it, a headless device and the
// marks of a camera 69 high with a 40 degree field of view, 5 degrees down.
struct PictureSite
{
    PictureSite()
    {
        folder = std::filesystem::temp_directory_path() / "brellow-bench-picture-camera";
        std::filesystem::remove_all(folder);
        WritePicture(folder / "data/default/default.jpg", Image32(16, 8, 0xFF336699u));
        WritePicture(folder / "data/site.png", Image32(800, 600, 0xFF80A040u));
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        previousHome = HomeFolder();
        SetHomeFolder(folder.string() + "/");
        App::Get().ResetForTests();
        files = std::make_unique<DataFileSystem>();
        Resources::Get().CreateRegistries();
        device = std::make_unique<HeadlessDevice>();
        device->Start();
        settings = std::make_unique<Settings>(store);
        BackPictureSettings shown = settings->GetBackPicture();
        shown.enabled = true;
        shown.picture = "data\\site.png";
        settings->SetBackPicture(shown);

        Matrix view;
        const float angle = 5.0f * kPi / 180.0f;
        Matrix::SetLookAt(view, Vec3(1344, 69, 0), Vec3(1344, 69 - std::sin(angle), std::cos(angle)), Vec3(0, 1, 0));
        Matrix projection;
        Matrix::SetPerspective(projection, 40.0f * kPi / 180.0f, 800.0f / 600.0f, 6.0f, 30000.0f);
        const Matrix viewProjection = view * projection;
        const Vec3 points[7] = {Vec3(1300, 0, 300), Vec3(1400, 0, 350),  Vec3(1250, 0, 500), Vec3(1330, 0, 420),
                                Vec3(1380, 0, 260), Vec3(1380, 25, 260), Vec3(1420, 0, 600)};
        for (int i = 0; i < 7; ++i)
            marks[static_cast<size_t>(i)] = MarkOf(points[i], viewProjection);
        a = (points[1] - points[0]).Length();
        b = (points[3] - points[2]).Length();
        c = 25.0f;
        d = (points[6] - Vec3(1344, 0, 0)).Length();
    }
    ~PictureSite()
    {
        picture.reset();
        App::Get().ResetForTests();
        settings.reset();
        device.reset();
        Resources::Get().DeleteRegistries();
        files.reset();
        SetHomeFolder(previousHome);
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::filesystem::path previous;
    std::string previousHome;
    MemorySettingsStore store;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<HeadlessDevice> device;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<BackPicture> picture = std::make_unique<BackPicture>();
    BackPicture::Marks marks;
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
};

void BM_PictureCameraSearch(benchmark::State& state)
{
    PictureSite site;
    float accuracy = 0.0f;
    BackPictureSettings found;
    for (auto _ : state) {
        found = site.settings->GetBackPicture();
        accuracy = site.picture->CalculatePictureCamera(site.marks, site.a, site.b, site.c, site.d, found);
        benchmark::DoNotOptimize(accuracy);
    }
    if (accuracy < 0.95f || found.cameraHeight != 69.0f || found.fieldOfView != 40.0f)
        state.SkipWithError("the search did not find the camera");
    state.counters["candidates"] = 9 * 48 * 300;
    state.counters["accuracy"] = accuracy;
}
BENCHMARK(BM_PictureCameraSearch)->Unit(benchmark::kMillisecond)->Iterations(3);

// The times at which the progress dialog's bar was painted.
class PaintClock : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            paints.push_back(std::chrono::steady_clock::now());
        return QObject::eventFilter(watched, event);
    }
    std::vector<std::chrono::steady_clock::time_point> paints;
};

// The progress that installs the paint clock on the dialog's bar once the dialog is open.
class ClockedProgress : public CameraSearchProgress
{
public:
    void Start(const std::string& caption, int range) override
    {
        CameraSearchProgress::Start(caption, range);
        if (Dialog())
            Dialog()->Bar()->installEventFilter(&clock);
        started = std::chrono::steady_clock::now();
    }
    void Finish() override
    {
        ended = std::chrono::steady_clock::now();
        CameraSearchProgress::Finish();
    }
    // The longest stretch without a paint from the start to the end, in milliseconds.
    double LongestGapMs() const
    {
        double longest = 0.0;
        auto last = started;
        for (const auto& at : clock.paints) {
            longest = std::max(longest, std::chrono::duration<double, std::milli>(at - last).count());
            last = at;
        }
        return std::max(longest, std::chrono::duration<double, std::milli>(ended - last).count());
    }
    PaintClock clock;
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point ended;
};

void BM_PictureCameraSearchBehindItsDialog(benchmark::State& state)
{
    PictureSite site;
    UISkin skin;
    // The wizard reads the picture before the dialog opens.
    site.picture->Update();
    float accuracy = 0.0f;
    double longestGap = 0.0;
    double paints = 0.0;
    double pumps = 0.0;
    BackPictureSettings found;
    for (auto _ : state) {
        found = site.settings->GetBackPicture();
        ClockedProgress progress;
        accuracy = site.picture->CalculatePictureCamera(site.marks, site.a, site.b, site.c, site.d, found, &progress);
        longestGap = std::max(longestGap, progress.LongestGapMs());
        paints = static_cast<double>(progress.clock.paints.size());
        pumps = progress.Pumps();
    }
    if (accuracy < 0.95f || found.cameraHeight != 69.0f || found.fieldOfView != 40.0f)
        state.SkipWithError("the search did not find the camera");
    state.counters["accuracy"] = accuracy;
    state.counters["longest_paint_gap_ms"] = longestGap;
    state.counters["paints"] = paints;
    state.counters["pumps"] = pumps;
}
BENCHMARK(BM_PictureCameraSearchBehindItsDialog)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // The dialog needs a display; without one the offscreen platform stands in.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
