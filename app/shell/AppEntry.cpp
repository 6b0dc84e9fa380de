#include "app/shell/AppEntry.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#include <QApplication>

#include "app/base/App.h"
#include "app/document/DocumentClasses.h"
#include "app/shell/AppCommandLineInfo.h"
#include "app/shell/AppStartup.h"
#include "app/shell/FatalBox.h"
#include "app/view/ViewClasses.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/base/TimeMs.h"
#include "core/text/PathUtils.h"
#include "engine/EngineClasses.h"
#include "platform/gfx/gl/GlContext.h"
#include "platform/process/LargePages.h"
#include "platform/process/Process.h"

int AppEntryParts::Run(App& app)
{
    return app.Run();
}

int RunAppEntry(int argc, char** argv, const std::string& buildStamp,
                const std::function<std::unique_ptr<AppEntryParts>()>& makeParts)
{
    // The cursor moves of the navigation need X11 (on Wayland desktops the
    // program runs through XWayland); the fixed pixel layouts need one logical
    // pixel a device pixel.
    ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    AppStartup::LookForSessionBusInRuntimeFolderOnly();
    // Started as its own OpenGL probe: it probes, tells and ends (no log, no crash report, no window).
    if (argc == 2 && std::strcmp(argv[1], GlContext::kProbeArgument) == 0)
        return GlContext::RunProbeHelper(argc, argv);
    // The start-up's own memory, its device's pictures and its textures among it, in large pages.
    HoldHeapInLargePages(kStartHeapReserve);
    // Armed from the start for the program's folder; the home folder is fixed during start-up.
    AppStartup::InstallCrashHandler(Process::ProgramFolder());
    // The hardware device's probe runs in a copy of the program, beside the start-up: a driver that is then refused
    // (one that draws on the processor) is never loaded here. A command line that forces the software device needs
    // none: the copy would only take a core from the start-up.
    GlContext::SetProbeHelper(Process::ProgramPath());
    App::CommandLine asked;
    AppCommandLineInfo(asked).Parse(argc, argv);
    if (!asked.softwareRendering)
        GlContext::StartProbe();
    QApplication application(argc, argv);
    AppStartup::KeepMenuBarInFrameWithoutSessionBus();
    // Numbers in files and logs are written with "C" rules whatever the locale.
    std::setlocale(LC_NUMERIC, "C");
    FatalBox fatalBox;
    ScopedInstall<FatalErrorHost> fatalBoxInstall(&fatalBox);

    const std::unique_ptr<AppEntryParts> parts = makeParts();
    InstallEngineClasses();
    InstallDocumentClasses();
    InstallViewClasses();
    parts->InstallClasses();
    ClassTable::RegisterAll(ClassRegistry::Get());
    parts->RegisterClasses();
    InitHighResTimer();

    App& app = App::Get();
    app.SetBuildStamp(buildStamp);
    AppCommandLineInfo(app.GetCommandLine()).Parse(argc, argv);
    if (app.GetCommandLine().softwareRendering)
        GlContext::CancelProbe();

    const bool started = app.InitInstance();
    // A probe the start-up did not ask for (the settings chose the software device) ends here.
    GlContext::CancelProbe();
    if (!started)
        return 0;
    AppStartup::InstallCrashHandler(HomeFolder());
    const int exitCode = parts->Run(app);
    app.Teardown();
    return exitCode;
}
