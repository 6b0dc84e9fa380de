// The program's shell: an empty 1024 x 768 frame presented into a shown window through each device (frames per
// second), the time from the start of the process to its first presented frame on the software device beside the
// time a bare Qt Widgets main window with menus takes to its first paint (this benchmark started again with
// --bare-qt-window), and the processor time the program takes while it idles with its window shown, with a new
// landscape, with a garden of 32 objects open (regions, paths and placed models) and with a landscape of 1,000
// placed models, two ponds and a stream (the garden of the software device's benchmark without its plants), beside a
// bare Qt program (started again with --bare-qt-timer: a shown window and a 60 Hz timer) idling over the same
// seconds. Run it on a display with a window manager (under Xvfb and openbox); the process figures start the built
// `brellow` with its bundled data.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/SceneGroundHeightHost.h"
#include "bench/BenchLot.h"
#include "core/base/ClassTable.h"
#include "engine/device/FrameworkEffect.h"
#include "objects/plants/models/Accessory.h"
#include "objects/terrain/ground/Path.h"
#include "objects/terrain/ground/Region.h"
#include "core/io/DataFileSystem.h"
#include "core/text/PathUtils.h"
#include "engine/device/HwDevice.h"
#include "engine/device/RenderHost.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"
#include "engine/soft/SwDevice.h"
#include "tests/objects/garden/GardenScene.h"

extern char** environ;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The window's client rectangle on the desktop, as the program's host answers it.
class WindowHost : public RenderHost
{
public:
    explicit WindowHost(QWindow& window) : window(window) {}
    bool GetWindowScreenRect(GfxWindow handle, GfxRect& rect) const override
    {
        if (handle != static_cast<void*>(&window))
            return false;
        const QPoint origin = window.mapToGlobal(QPoint(0, 0));
        rect = GfxRect{origin.x(), origin.y(), origin.x() + window.width(), origin.y() + window.height()};
        return true;
    }

private:
    QWindow& window;
};

void BM_PresentEmptyFrame(benchmark::State& state, bool hardware)
{
    if (!QCoreApplication::instance()) {
        state.SkipWithError("no display");
        return;
    }
    // OpenGL on the processor counts as hardware here, so both devices are measured on this machine.
    ::setenv("BRELLOW_SOFTWARE_GL", "1", 0);
    // The hardware device compiles its effects from the bundled data.
    const std::string previousHome = HomeFolder();
    SetHomeFolder(std::string(BRELLOW_SOURCE_DIR) + "/");
    DataFileSystem files;
    QWindow window;
    window.setSurfaceType(hardware ? QSurface::OpenGLSurface : QSurface::RasterSurface);
    window.resize(kWidth, kHeight);
    window.show();
    for (int i = 0; i < 50 && !window.isExposed(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    WindowHost host(window);
    ScopedInstall<RenderHost> install(&host);
    Resources::Get().CreateRegistries();
    {
        std::unique_ptr<Device> device;
        if (hardware)
            device = std::make_unique<HwDevice>();
        else
            device = std::make_unique<SwDevice>();
        if (!device->Init(&window, nullptr)) {
            state.SkipWithError(hardware ? "no OpenGL 3.3 device" : "no software device");
        } else {
            state.SetLabel(hardware ? device->GetAdapterDescription() : "software device");
            DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, kWidth, kHeight));
            for (auto _ : state) {
                QCoreApplication::processEvents();
                if (device->BeginScene()) {
                    device->EndScene(context);
                    device->Present();
                }
            }
            state.counters["fps"] =
                benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        }
        device.reset();
    }
    Resources::Get().DeleteRegistries();
    FrameworkEffect::ReleasePool();
    SetHomeFolder(previousHome);
}

// The built program started with the bundled data in a scratch home, its settings and runtime files in the
// scratch folder too.
class Program
{
public:
    // program: the built `brellow` (or BRELLOW_BENCH_PROGRAM's) when empty; landscape: a landscape file's bytes to put in the home as
    // "garden.qdt" (none when empty).
    explicit Program(const std::vector<std::string>& arguments, const std::string& path = std::string(),
                     const std::vector<uint8_t>& landscape = {})
    {
        static int made = 0;
        root = std::filesystem::temp_directory_path() /
               ("brellow-bench-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "home");
        std::filesystem::create_directories(root / "config");
        // The welcome menu stays away: the figures are of the frame's own start.
        std::filesystem::create_directories(root / "config/Quillmoor");
        std::ofstream(root / "config/Quillmoor/Brellow Tavik.ini") << "[Settings]\nShowIntro=0\n";
        std::filesystem::create_directories(root / "runtime");
        std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
        std::filesystem::create_directory_symlink(std::string(BRELLOW_SOURCE_DIR) + "/data", root / "home/data");
        if (!landscape.empty())
            std::ofstream(root / "home/garden.qdt", std::ios::binary)
                .write(reinterpret_cast<const char*>(landscape.data()), static_cast<std::streamsize>(landscape.size()));
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("XDG_", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
        env.push_back("XDG_RUNTIME_DIR=" + (root / "runtime").string());
        env.push_back("ALSOFT_DRIVERS=null");
        // BRELLOW_BENCH_PROGRAM names another build of the program, so that runs of two builds can take turns.
        const char* other = std::getenv("BRELLOW_BENCH_PROGRAM");
        const std::string built = other && *other ? other : std::string(BRELLOW_BINARY_DIR) + "/brellow";
        const std::string program = path.empty() ? built : path;
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, (root / "home").c_str());
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        started = std::chrono::steady_clock::now();
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Seconds from the start to the log line holding the text; negative when it did not come in a minute.
    double WaitForLog(const std::string& text) const
    {
        const auto deadline = started + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream log(root / "home/log.txt");
            std::string line;
            while (std::getline(log, line))
                if (line.find(text) != std::string::npos)
                    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return -1.0;
    }

    // The processor time (user and system) the program's threads have taken so far, those that ended included, in
    // seconds: the process's processor clock counts in nanoseconds, where its statistics file counts in ticks of
    // 10 ms, a large step beside the bare program's idle use.
    double CpuSeconds() const
    {
        clockid_t clock;
        timespec time{};
        if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &time) != 0)
            return 0.0;
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
    }

    bool Started() const { return pid > 0; }
    pid_t Pid() const { return pid; }

private:
    std::filesystem::path root;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point started;
};

// This benchmark's own path, for the bare Qt programs.
std::string SelfPath();

// 0: the program on the software device; 1: the bare Qt Widgets main window with menus (the reference).
void BM_StartToFirstFrame(benchmark::State& state)
{
    const bool bare = state.range(0) != 0;
    for (auto _ : state) {
        Program brellow(bare ? std::vector<std::string>{"--bare-qt-window"} : std::vector<std::string>{"-software"},
                        bare ? SelfPath() : std::string());
        const double seconds = brellow.Started() ? brellow.WaitForLog("Viewport: first frame presented") : -1.0;
        if (seconds < 0) {
            state.SkipWithError("the program presented no frame");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

// A garden of objects (a quarter regions, a quarter paths, the rest placed models) spread over the lot, saved as a
// landscape file in the temporary folder; its path, or empty when it could not be made.
std::string WriteGarden(int objects)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("brellow-bench-garden-" + std::to_string(::getpid()) + ".qdt");
    std::vector<uint8_t> bytes;
    {
        SceneLot lot;
        if (!lot.Open())
            return std::string();
        const char* const models[] = {"data\\accessory\\bridge1.ism", "data\\accessory\\bench1.ism",
                                      "data\\accessory\\birdbath1.ism", "data\\accessory\\planter1.ism"};
        for (int i = 0; i < objects; ++i) {
            const float x = 300.0f + static_cast<float>(i % 8) * 280.0f;
            const float z = 300.0f + static_cast<float>(i / 8) * 500.0f;
            Object* made = nullptr;
            if (i % 4 == 0) {
                auto* region = static_cast<Region*>(App::Get().CreateObject(ClassIds::Region));
                Vec3List outline;
                for (const Vec3& corner : {Vec3(0, 0, 0), Vec3(200, 0, 0), Vec3(220, 0, 180), Vec3(-20, 0, 200)})
                    outline.PushBack(Vec3(x, 0, z) + corner);
                region->Init(outline, std::vector<float>(4, 0.0f), 36.0f);
                made = region;
            } else if (i % 4 == 1) {
                auto* path = static_cast<Path*>(App::Get().CreateObject(ClassIds::Path));
                Vec3List line;
                for (const Vec3& point : {Vec3(0, 0, 0), Vec3(120, 0, 160), Vec3(240, 0, 220), Vec3(260, 0, 420)})
                    line.PushBack(Vec3(x, 0, z) + point);
                path->Init(line, {1.0f, 0.0f, 0.0f, 1.0f}, std::vector<float>(4, 36.0f), 36.0f);
                made = path;
            } else {
                auto* model = static_cast<Accessory*>(App::Get().CreateObject(ClassIds::Accessory));
                model->Init(models[i % 4], Vec3(x + 100.0f, 0, z + 250.0f), Vec3(), Vec3(0, 30.0f * i, 0), 0, true,
                            true);
                made = model;
            }
            lot.scene->AddObject(made);
        }
        lot.scene->CommitChanges(false);
        lot.scene->Update();
        bytes = lot.scene->SaveToMemory();
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file ? path.string() : std::string();
}

std::string SelfPath()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    path[length] = '\0';
    return path;
}

// The landscape of the idle figures: the garden's models and water on its rolling ground, saved.
std::vector<uint8_t> ThousandModelLandscape()
{
    SceneLot lot({.engine = true}, [] { return std::string(BRELLOW_SOURCE_DIR) + "/"; });
    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> groundInstall(&ground);
    if (!lot.Open())
        return {};
    PlantGarden(*lot.scene, *lot.terrain, GardenPlanting{.models = 1000, .plants = 0, .walkthrough = false});
    std::vector<uint8_t> bytes = lot.scene->SaveToMemory();
    lot.Close();
    return bytes;
}

// One idle tick costs a fraction of a millisecond, most of it in cache misses after each sleep, so one reading over
// the whole idle time follows whatever else ran on the two programs' cores meanwhile. The idle figures therefore come
// from rounds: in each, a fresh bare program and a fresh program idle side by side, and both processor clocks are read
// at the ends of windows of a few seconds. A window gives the ratio of the two programs' times over the same seconds;
// the figure is the median of every window's ratio, so that a window in which a neighbour's work cooled one
// program's caches, or a round that put one program next to a busy neighbour, does not make it.
constexpr int kIdleRounds = 3;
constexpr int kIdleWindowSeconds = 2;

// The times the main thread went to sleep of its own accord so far (each idle tick wakes it once), or -1.
long long VoluntarySwitches(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string key = "voluntary_ctxt_switches:";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size()));
    return -1;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : 0.5 * (values[half - 1] + values[half]);
}

// The value a quarter (0.25) or three quarters (0.75) of the way up the sorted values, between neighbours.
double Quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<size_t>(at);
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

// range(0): the seconds idled in all (over every round); range(1): the objects of the landscape open (none: a new
// landscape; -1: a second bare program in the program's place, the spread the side-by-side windows give two equal
// programs). Each iteration is a round.
void BM_IdleProcessorTime(benchmark::State& state)
{
    const int idleSeconds = static_cast<int>(state.range(0));
    const int objects = static_cast<int>(state.range(1));
    const int windows = std::max(1, idleSeconds / (kIdleRounds * kIdleWindowSeconds));
    const bool secondBare = objects < 0;
    // 1,000: the landscape of 1,000 placed models, put in the program's home; other counts: a garden file of them.
    const bool thousand = objects == 1000;
    std::vector<std::string> arguments{"-software"};
    const std::vector<uint8_t> landscape = thousand ? ThousandModelLandscape() : std::vector<uint8_t>();
    const std::string garden = objects > 0 && !thousand ? WriteGarden(objects) : std::string();
    if (thousand ? landscape.empty() : objects > 0 && garden.empty()) {
        state.SkipWithError("the garden could not be made");
        return;
    }
    if (!garden.empty())
        arguments.push_back(garden);
    if (thousand)
        arguments.push_back("garden.qdt");
    std::vector<double> ratios;
    std::vector<double> percents;
    std::vector<double> barePercents;
    double used = 0.0;
    double bareUsed = 0.0;
    double seconds = 0.0;
    long long wakeups = 0;
    long long bareWakeups = 0;
    for (auto _ : state) {
        // The bare program's window comes first, so that the program's own window, shown after it, is the active
        // one: the figures are of the active program idling.
        Program bare({"--bare-qt-timer"}, SelfPath());
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Program brellow(secondBare ? std::vector<std::string>{"--bare-qt-timer"} : arguments,
                        secondBare ? SelfPath() : std::string(), landscape);
        if (!brellow.Started() || (!secondBare && brellow.WaitForLog("Viewport: first frame presented") < 0)) {
            state.SkipWithError("the program presented no frame");
            return;
        }
        if (!garden.empty() && brellow.WaitForLog("Opening " + garden) < 0) {
            state.SkipWithError("the program did not open the garden");
            return;
        }
        // Start-up's own work settles first.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        double before = brellow.CpuSeconds();
        double bareBefore = bare.CpuSeconds();
        const long long switchesBefore = VoluntarySwitches(brellow.Pid());
        const long long bareSwitchesBefore = VoluntarySwitches(bare.Pid());
        auto windowStart = std::chrono::steady_clock::now();
        for (int w = 0; w < windows; ++w) {
            std::this_thread::sleep_for(std::chrono::seconds(kIdleWindowSeconds));
            const double after = brellow.CpuSeconds();
            const double bareAfter = bare.CpuSeconds();
            const auto windowEnd = std::chrono::steady_clock::now();
            const double span = std::chrono::duration<double>(windowEnd - windowStart).count();
            if (bareAfter > bareBefore)
                ratios.push_back((after - before) / (bareAfter - bareBefore));
            percents.push_back((after - before) * 100.0 / span);
            barePercents.push_back((bareAfter - bareBefore) * 100.0 / span);
            used += after - before;
            bareUsed += bareAfter - bareBefore;
            seconds += span;
            before = after;
            bareBefore = bareAfter;
            windowStart = windowEnd;
        }
        wakeups += VoluntarySwitches(brellow.Pid()) - switchesBefore;
        bareWakeups += VoluntarySwitches(bare.Pid()) - bareSwitchesBefore;
        state.SetIterationTime(windows * kIdleWindowSeconds);
    }
    if (seconds > 0) {
        state.counters["cpu_s_per_idle_minute"] = used * 60.0 / seconds;
        state.counters["percent_of_a_core"] = Median(percents);
        state.counters["bare_qt_percent_of_a_core"] = Median(barePercents);
        state.counters["beyond_bare_percent"] = (used - bareUsed) * 100.0 / seconds;
        state.counters["times_bare"] = Median(ratios);
        state.counters["times_bare_q1"] = Quantile(ratios, 0.25);
        state.counters["times_bare_q3"] = Quantile(ratios, 0.75);
        state.counters["times_bare_of_totals"] = bareUsed > 0 ? used / bareUsed : 0.0;
        state.counters["wakeups_per_second"] = static_cast<double>(wakeups) / seconds;
        state.counters["bare_wakeups_per_second"] = static_cast<double>(bareWakeups) / seconds;
    }
    if (!garden.empty())
        std::filesystem::remove(garden);
}

// The bare Qt program: a shown window and a timer at 60 Hz, nothing else.
int BareQtProgram(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    QGuiApplication application(argc, argv);
    QWindow window;
    window.resize(kWidth, kHeight);
    window.show();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(16);
    return QGuiApplication::exec();
}

// The central area of the bare main window: its first paint writes the line the start's benchmark waits for into
// the log of the folder it runs in.
class FirstPaint : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        if (told)
            return;
        told = true;
        std::ofstream("log.txt", std::ios::app) << "Viewport: first frame presented\n";
    }

private:
    bool told = false;
};

// The bare Qt Widgets program: a main window of the program's size with six menus of twelve items, shown.
int BareQtWindowProgram(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    QApplication application(argc, argv);
    QMainWindow window;
    for (int m = 0; m < 6; ++m) {
        QMenu* menu = window.menuBar()->addMenu(QString("Menu %1").arg(m + 1));
        for (int i = 0; i < 12; ++i)
            menu->addAction(QString("Item %1").arg(i + 1));
    }
    window.setCentralWidget(new FirstPaint);
    window.resize(kWidth, kHeight);
    window.show();
    return QApplication::exec();
}

} // namespace

BENCHMARK_CAPTURE(BM_PresentEmptyFrame, Software, false)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_PresentEmptyFrame, Hardware, true)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StartToFirstFrame)
    ->ArgName("bare_qt_window")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleProcessorTime)
    ->ArgNames({"seconds", "objects"})
    ->Args({30, 0})
    ->Args({30, 32})
    ->Args({30, 1000})
    ->Args({30, -1})
    ->UseManualTime()
    ->Iterations(kIdleRounds)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--bare-qt-timer")
        return BareQtProgram(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--bare-qt-window")
        return BareQtWindowProgram(argc, argv);
    std::unique_ptr<QGuiApplication> gui;
    static int guiArgc = 1;
    static char guiName[] = "bench_shell";
    static char* guiArgv[] = {guiName, nullptr};
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        ::setenv("QT_QPA_PLATFORM", "xcb", 0);
        gui = std::make_unique<QGuiApplication>(guiArgc, guiArgv);
    }
    return RunBenchmarks(argc, argv);
}
