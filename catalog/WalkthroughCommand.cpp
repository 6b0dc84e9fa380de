/*
 * Execute asks for the walkthrough settings and starts the walk on OK, then has the command states
 * brought up to date on either outcome. StateOf derives the enabled and checked states from the
 * context alone.
 */
#include "catalog/WalkthroughCommand.h"

#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/shell/AppWin.h"
#include "app/shell/CommandTable.h"
#include "app/view/View.h"
#include "ui/dialogs/LiveviewSettings.h"

void WalkthroughCommand::Execute(int)
{
    Scene* scene = Scene::Get();
    if (!scene || scene->IsLiveviewRunning())
        return;
    bool start = false;
    {
        // The inner block destroys the dialog before the walkthrough is started.
        LiveviewSettings dialog(AppWin::Get());
        start = dialog.exec() == QDialog::Accepted;
    }
    SceneShell::Get().MarkViewportDirty();
    // The tab strip marked the walkthrough's tab when it was clicked: without a walk the view's own mode is marked
    // again.
    if (!start || !scene->StartLiveview())
        if (View* view = View::Current())
            view->SetViewMode(view->GetViewMode());
    SceneShell::Get().UpdateCommandUI();
}

AppCommands::State WalkthroughCommand::StateOf(int, const AppCommands::Context& context)
{
    AppCommands::State state;
    state.enabled = context.hasScene && !context.walkthrough;
    state.checked = context.walkthrough;
    return state;
}

void WalkthroughCommand::Install()
{
    // The handler is registered by its address, so it is a static that outlasts this call.
    static WalkthroughCommand command;
    AppCommands::SetHandler(CommandTable::kWalkthrough, &command);
}
