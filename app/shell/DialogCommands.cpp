#include "app/shell/DialogCommands.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <QPageSetupDialog>
#include <QPrinter>

#include "app/base/App.h"
#include "app/base/MainFrame.h"
#include "app/base/PumpPendingMessages.h"
#include "core/text/PathUtils.h"
#include "core/text/TextUtils.h"
#include "platform/fs/DiskFiles.h"
#include "platform/process/Process.h"
#include "platform/process/Spawn.h"

#include "app/dialogs/BackPictureDlg.h"
#include "app/dialogs/EnvironmentSettings.h"
#include "app/dialogs/GrowthDlg.h"
#include "app/dialogs/IntroDlg.h"
#include "app/dialogs/PageSetup.h"
#include "app/dialogs/PlantZoneDlg.h"
#include "app/dialogs/ProgramSettings.h"
#include "app/document/SceneShell.h"
#include "app/shell/AppCommands.h"
#include "app/shell/AppWin.h"
#include "app/shell/CommandTable.h"
#include "app/view/View.h"
#include "app/document/Settings.h"

namespace {

using CT = CommandTable;
// The user's folder of sample landscapes.
constexpr int kSampleFolderKind = 5;

// A dialog command: enabled with a landscape and outside the walkthrough.
class DialogCommand : public AppCommands::Handler
{
public:
    AppCommands::State StateOf(int, const AppCommands::Context& context) override
    {
        AppCommands::State state;
        state.enabled = context.hasScene && !context.walkthrough;
        return state;
    }
};

// Program settings: the main frame's states follow an OK; the view is redrawn in every case (the scheme and the
// highlighting may have changed).
class ProgramSettingsCommand : public DialogCommand
{
public:
    void Execute(int) override
    {
        ProgramSettings dialog(AppWin::Get());
        if (dialog.exec() == QDialog::Accepted)
            SceneShell::Get().UpdateCommandUI();
        SceneShell::Get().MarkViewportDirty();
    }
};

// Environment settings: the dialog stores the values and marks the landscape itself.
class EnvironmentCommand : public DialogCommand
{
public:
    void Execute(int) override
    {
        EnvironmentSettings dialog(AppWin::Get());
        dialog.exec();
    }
};

// Plant growth: the dialog grows the plants while its slider moves and puts the growth back on Cancel.
class PlantGrowthCommand : public DialogCommand
{
public:
    void Execute(int) override
    {
        GrowthDlg dialog(AppWin::Get());
        dialog.exec();
    }
};

// The hardiness zone maps: the dialog remembers the region itself.
class PlantZonesCommand : public DialogCommand
{
public:
    void Execute(int) override
    {
        PlantZoneDlg dialog(AppWin::Get());
        dialog.exec();
    }
};

// The background picture: the view follows every change while the dialog is open; a picture left enabled shows
// in the perspective view, where the fixed camera leaves no pan, orbit or zoom tool current.
class BackPictureCommand : public DialogCommand
{
public:
    void Execute(int) override
    {
        {
            BackPictureDlg dialog(AppWin::Get(), [] {
                if (View* view = View::Current())
                    view->SetEye(view->GetCurrentCamera().Eye, true);
                SceneShell::Get().RedrawViewport();
            });
            dialog.exec();
        }
        const Settings* settings = Settings::Get();
        if (settings && settings->IsBackPictureEnabled())
            AppCommands::Execute(CT::kPerspective);
    }
};

// The printer of the run, the one every print starts from. It is made when a command first needs it: making it asks
// the print system for its printers, which can take long, and most runs print nothing.
class RunPageSetup : public PageSetup
{
public:
    QPrinter& Printer() override
    {
        if (!printer)
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        return *printer;
    }

private:
    std::unique_ptr<QPrinter> printer;
};

// Print to scale: the view's, on the printer of the run.
class PrintToScaleCommand : public DialogCommand
{
public:
    explicit PrintToScaleCommand(RunPageSetup& setupIn) : setup(setupIn) {}
    void Execute(int) override
    {
        if (View* view = View::Current())
            view->PrintToScale(setup.Printer());
    }

private:
    RunPageSetup& setup;
};

// Page setup: the paper and margins of the printer of the run.
class PrintSetupCommand : public AppCommands::Handler
{
public:
    explicit PrintSetupCommand(RunPageSetup& setupIn) : setup(setupIn) {}
    void Execute(int) override
    {
        QPageSetupDialog dialog(&setup.Printer(), AppWin::Get());
        dialog.exec();
    }

private:
    RunPageSetup& setup;
};

class ScreenSaverCommand : public AppCommands::Handler
{
public:
    void Execute(int) override { DialogCommands::StartScreenSaverSettings(Process::ProgramFolder(), AppWin::Get()); }
};

// Whether the user's folder of sample landscapes holds one to open. Asked with the program's settings, the folder
// is made when it is missing, and the samples the program ships arrive with it.
bool SampleLandscapeThere()
{
    const Settings* settings = Settings::Get();
    const std::string folder =
        settings ? settings->GetFolder(kSampleFolderKind) : Settings::GetDefaultFolder(kSampleFolderKind);
    std::vector<DiskFiles::Entry> entries;
    if (folder.empty() || !DiskFiles::List(folder, entries))
        return false;
    return std::any_of(entries.begin(), entries.end(), [](const DiskFiles::Entry& entry) {
        return entry.kind == DiskFiles::Kind::File && EqualsNoCase(SplitPath(entry.name).extension, ".qdt");
    });
}

// The welcome menu: each choice runs the command that does it. A choice whose command is not installed, the sample
// choice while there is no sample and the web page without an address are shown greyed and cannot be chosen.
class WelcomeMenuCommand : public DialogCommand
{
public:
    void Execute(int) override
    {
        // The frame behind the menu, dimmed, shows the landscape as it stands.
        SceneShell::Get().RedrawViewport();
        int choice = -1;
        {
            IntroDlg dialog(AppWin::Get(), AppCommands::GetWebAddresses().website);
            const AppCommands::Context context = AppCommands::Gather();
            const auto runs = [&context](int command) { return AppCommands::StateOf(command, context).enabled; };
            dialog.EnableChoice(0, runs(CT::kOpen));
            dialog.EnableChoice(1, runs(CT::kOpenSample) && SampleLandscapeThere());
            dialog.EnableChoice(2, runs(kLandscapeWizard));
            dialog.EnableChoice(3, runs(CT::kNew));
            choice = dialog.exec();
        }
        // The menu leaves the screen before a dialog of its choice comes up: the frame and the view paint where it
        // was (the frame loop does not run under that dialog).
        PumpPendingMessages();
        SceneShell::Get().RedrawViewport();
        Run(choice);
    }

    static void Run(int choice)
    {
        switch (choice) {
        case 0:
            AppCommands::Execute(CT::kOpen);
            break;
        case 1:
            AppCommands::Execute(CT::kOpenSample);
            break;
        case 2:
            AppCommands::Execute(kLandscapeWizard);
            break;
        case 3:
            AppCommands::Execute(CT::kNew);
            break;
        case IntroDlg::kExitChoice:
            if (MainFrame* frame = App::Get().GetMainFrame())
                frame->PostClose();
            break;
        default:
            break;
        }
    }

    static constexpr int kLandscapeWizard = 3143;
};

// String-table text: a file that could not be opened.
constexpr int kOpenErrorMessage = 1100;

} // namespace

struct DialogCommands::Handlers
{
    RunPageSetup pageSetup;
    ScopedInstall<PageSetup> pageSetupInstall{&pageSetup};
    ProgramSettingsCommand programSettings;
    AppCommands::ScopedHandler programSettingsInstall{{CT::kProgramSettings}, &programSettings};
    EnvironmentCommand environment;
    AppCommands::ScopedHandler environmentInstall{{CT::kEnvironmentSettings}, &environment};
    PlantGrowthCommand plantGrowth;
    AppCommands::ScopedHandler plantGrowthInstall{{CT::kPlantGrowth}, &plantGrowth};
    PlantZonesCommand plantZones;
    AppCommands::ScopedHandler plantZonesInstall{{CT::kPlantZones}, &plantZones};
    BackPictureCommand backPicture;
    AppCommands::ScopedHandler backPictureInstall{{CT::kBackPicture}, &backPicture};
    PrintToScaleCommand printToScale{pageSetup};
    AppCommands::ScopedHandler printToScaleInstall{{CT::kPrintToScale}, &printToScale};
    PrintSetupCommand printSetup{pageSetup};
    AppCommands::ScopedHandler printSetupInstall{{CT::kPrintSetup}, &printSetup};
    ScreenSaverCommand screenSaver;
    WelcomeMenuCommand welcomeMenu;
    AppCommands::ScopedHandler welcomeMenuInstall{{CT::kWelcomeMenu}, &welcomeMenu};
    AppCommands::ScopedHandler screenSaverInstall{{CT::kScreenSaver}, &screenSaver};
};

DialogCommands::DialogCommands() : handlers(std::make_unique<Handlers>()) {}

DialogCommands::~DialogCommands() = default;

QPrinter& DialogCommands::GetPrinter()
{
    return handlers->pageSetup.Printer();
}

void DialogCommands::RunWelcomeChoice(int choice)
{
    WelcomeMenuCommand::Run(choice);
}

bool DialogCommands::StartScreenSaverSettings(const std::string& folder, QWidget* parent)
{
    std::string program = folder;
    if (!program.empty() && program.back() != '/')
        program += '/';
    program += "screensaver";
    std::string error;
    pid_t pid = 0;
    if (!Spawn::Start({program, "--configure"}, &pid, &error)) {
        App::Log("Cannot start %s: %s", program.c_str(), error.c_str());
        App::MessageBox(kOpenErrorMessage, program.c_str(), 0x10, parent);
        return false;
    }
    return true;
}
