/*
 * Four commands are put behind handlers that share one enabling rule. Each dialog handler runs its
 * dialog to the end, acts on an OK, and then redraws the viewport whatever the answer was. The
 * movie handler passes on to CreateMovie, which finds the camera through the settings, checks it,
 * asks for a path and hands both to the scene. The handlers live in one private struct, so
 * building and destroying the owning object installs and removes them together.
 */
#include "catalog/SettingsCommands.h"

#include <string>

#include <QDialog>

#include "app/base/App.h"
#include "app/dialogs/FileDialogs.h"
#include "app/document/Scene.h"
#include "app/document/SceneObjectIterator.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "app/shell/AppCommands.h"
#include "app/shell/AppWin.h"
#include "app/shell/CommandTable.h"
#include "app/view/View.h"
#include "objects/walkthrough/LiveviewCamera.h"
#include "ui/dialogs/ShowHideDlg.h"
#include "ui/dialogs/SnapSettings.h"
#include "ui/dialogs/TerrainSettings.h"

namespace {

using CT = CommandTable;

// Enabled with a landscape and outside the walkthrough.
class SettingsCommand : public AppCommands::Handler
{
public:
    AppCommands::State StateOf(int, const AppCommands::Context& context) override
    {
        AppCommands::State state;
        state.enabled = context.hasScene && !context.walkthrough;
        return state;
    }
};

// Show/hide and snap: the main frame's states follow an OK; the view is redrawn.
class ShowHideCommand : public SettingsCommand
{
public:
    void Execute(int) override
    {
        ShowHideDlg dialog(AppWin::Get());
        if (dialog.exec() == QDialog::Accepted)
            SceneShell::Get().UpdateCommandUI();
        SceneShell::Get().RedrawViewport();
    }
};

class SnapCommand : public SettingsCommand
{
public:
    void Execute(int) override
    {
        SnapSettings dialog(AppWin::Get());
        if (dialog.exec() == QDialog::Accepted)
            SceneShell::Get().UpdateCommandUI();
        SceneShell::Get().RedrawViewport();
    }
};

// Terrain: the dialog applies the size, the resolution and the material on OK.
class TerrainCommand : public SettingsCommand
{
public:
    void Execute(int) override
    {
        TerrainSettings dialog(AppWin::Get());
        // The dialog is asked after it has closed, so it must still be in scope here. An OK that
        // left the size alone keeps the current zoom.
        if (dialog.exec() == QDialog::Accepted && dialog.SizeChanged())
            if (View* view = View::Current())
                view->ZoomToObjects(false);
        SceneShell::Get().RedrawViewport();
    }
};

class MovieCommand : public SettingsCommand
{
public:
    void Execute(int) override { SettingsCommands::CreateMovie(); }
};

// The camera path that camera playback would choose: the one at "LVCameraIndex" in the scene's order.
LiveviewCamera* ChosenCamera(const Settings& settings)
{
    // No position in the walk can equal a negative index, so the walk is skipped.
    if (settings.lvCameraIndex < 0)
        return nullptr;
    int32_t index = 0;
    SceneObjectIterator walk;
    while (Object* object = walk.NextLiveviewCamera()) {
        // Only liveview cameras are counted, from 0: with an index of 2 the first two move the
        // counter on and the third is returned. An index past the last camera falls out of the
        // loop and gives null.
        if (index++ == settings.lvCameraIndex)
            return dynamic_cast<LiveviewCamera*>(object);
    }
    return nullptr;
}

} // namespace

bool SettingsCommands::CreateMovie()
{
    Scene* scene = Scene::Get();
    const Settings* settings = Settings::Get();
    if (!scene || !settings)
        return false;
    // Playback switched off and an index without a camera both end as null, so one test and one
    // message serve both.
    LiveviewCamera* camera = settings->lvCameraEnabled ? ChosenCamera(*settings) : nullptr;
    if (!camera || !camera->CanPlay()) {
        App::MessageBox(kNoCameraMessage, nullptr, App::kMbIconExclamation, AppWin::Get());
        return false;
    }
    std::string path;
    if (!PromptSaveMovie(path, AppWin::Get()))
        return false;
    return scene->StartMovie(path, *camera);
}

// Each installer stands after the command it points to. Members are destroyed in reverse order, so
// an installer goes before its command does; swapping a pair would break that.
struct SettingsCommands::Handlers
{
    ShowHideCommand showHide;
    AppCommands::ScopedHandler showHideInstall{{CT::kShowHide}, &showHide};
    SnapCommand snap;
    AppCommands::ScopedHandler snapInstall{{CT::kSnapSettings}, &snap};
    TerrainCommand terrain;
    AppCommands::ScopedHandler terrainInstall{{CT::kTerrainSettings}, &terrain};
    MovieCommand movie;
    AppCommands::ScopedHandler movieInstall{{CT::kCreateMovie}, &movie};
};

SettingsCommands::SettingsCommands() : handlers(std::make_unique<Handlers>()) {}

// Defined here because unique_ptr needs the complete Handlers type to delete it.
SettingsCommands::~SettingsCommands() = default;
