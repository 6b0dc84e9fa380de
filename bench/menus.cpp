// The main frame's command states: UpdateCommandUI over every item of the menu bar and the context menu, as when a
// menu opens (goal: under 1 ms), and after a tool change with the bars' buttons and the status line (goal: under
// 2 ms). The program starts as a user starts it (software device) in a scratch home folder
// with the bundled data. Run it on a display (under Xvfb: `xvfb-run -a build/bench/bench/bench_menus`).

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/DocumentClasses.h"
#include "objects/ObjectClasses.h"
#include "app/shell/AppWin.h"
#include "app/view/ViewClasses.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/base/TimeMs.h"
#include "engine/EngineClasses.h"
#include "tools/ToolClasses.h"

namespace {

void BM_UpdateCommandUI(benchmark::State& state)
{
    AppWin* frame = AppWin::Get();
    if (!frame) {
        state.SkipWithError("the program did not start");
        return;
    }
    for (auto _ : state)
        frame->UpdateCommandUI();
}

// Move and Rotate current by turns, each followed by the frame's update (the scene asks for it on a tool change).
void BM_UpdateCommandUIAfterAToolChange(benchmark::State& state)
{
    AppWin* frame = AppWin::Get();
    Scene* scene = Scene::Get();
    if (!frame || !scene) {
        state.SkipWithError("the program did not start");
        return;
    }
    bool move = false;
    for (auto _ : state) {
        state.PauseTiming();
        move = !move;
        scene->SetTool(move ? ClassIds::MoveTool : ClassIds::RotateTool);
        state.ResumeTiming();
        frame->UpdateCommandUI();
    }
}

} // namespace

BENCHMARK(BM_UpdateCommandUI)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateCommandUIAfterAToolChange)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "brellow-bench-menus-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const fs::path root = pattern;
    fs::create_directories(root / "home");
    fs::create_directories(root / "runtime");
    ::chmod((root / "runtime").c_str(), 0700);
    fs::create_directory_symlink(std::string(BRELLOW_SOURCE_DIR) + "/data", root / "home/data");
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    fs::current_path(root / "home");

    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    InstallEngineClasses();
    InstallDocumentClasses();
    InstallObjectClasses();
    InstallToolClasses();
    InstallViewClasses();
    ClassTable::RegisterAll(ClassRegistry::Get());
    InitHighResTimer();
    App& app = App::Get();
    app.GetCommandLine().softwareRendering = true;
    if (app.InitInstance()) {
        QApplication::processEvents();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    app.Teardown();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
