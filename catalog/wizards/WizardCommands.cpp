/*
 * Connects three command ids to the wizards and runs each wizard modally over the main window. One
 * shared handler turns an id into a call, and the two style wizards share a template that differs
 * in page classes and Kind. Install has to run before the commands can reach this handler.
 */
#include "catalog/wizards/WizardCommands.h"

#include "app/document/Scene.h"
#include "app/shell/AppCommands.h"
#include "app/shell/AppWin.h"
#include "catalog/wizards/LandscapeWizard.h"
#include "catalog/wizards/StyleWizards.h"

namespace {

class WizardCommand : public AppCommands::Handler
{
public:
    void Execute(int id) override
    {
        switch (id) {
        case WizardCommands::kPondWizard:
            WizardCommands::RunPondWizard();
            break;
        case WizardCommands::kHouseWizard:
            WizardCommands::RunHouseWizard();
            break;
        case WizardCommands::kLandscapeWizard:
            WizardCommands::RunLandscapeWizard();
            break;
        default:
            break;
        }
    }

    AppCommands::State StateOf(int, const AppCommands::Context& context) override
    {
        AppCommands::State state;
        // The same rule serves all three ids: a scene must be there and no walkthrough may be
        // running.
        state.enabled = context.hasScene && !context.walkthrough;
        return state;
    }
};

template <class Welcome, class Style, class Complete>
void RunStyleWizard(const StyleWizard::Kind& kind)
{
    WizardDlg frame(WizardDlg::kTemplateId, AppWin::Get(), kind.helpTopic);
    // The frame stores plain pointers to these locals, so they must live until RunModal returns.
    // Declared after the frame, they are destroyed before it and leave its child list themselves.
    Welcome welcome;
    Style style;
    Complete complete;
    frame.AddPage(&welcome, kind.welcomeId);
    frame.AddPage(&style, kind.styleId);
    frame.AddPage(&complete, kind.completeId);
    // The result is not needed: on Finish the completion page has already pasted the style.
    frame.RunModal();
}

} // namespace

void WizardCommands::RunPondWizard()
{
    RunStyleWizard<PondWelcomePage, PondStylePage, PondCompletePage>(StyleWizard::Pond());
}

void WizardCommands::RunHouseWizard()
{
    RunStyleWizard<HouseWelcomePage, HouseStylePage, HouseCompletePage>(StyleWizard::House());
}

void WizardCommands::RunLandscapeWizard()
{
    Scene* scene = Scene::Get();
    // Asked before any window is built, so a refusal here ends the command with nothing changed.
    if (!scene || !scene->QuerySaveChanges(LandscapeWizard::kSaveChangesStringId))
        return;
    WizardDlg frame(WizardDlg::kTemplateId, AppWin::Get(), LandscapeWizard::kHelpTopic);
    LandscapeWizardPages pages;
    pages.AddTo(frame);
    frame.RunModal();
}

void WizardCommands::Install()
{
    // Static because the handler table is given its address, which must stay valid after Install
    // returns.
    static WizardCommand command;
    for (int id : {kPondWizard, kHouseWizard, kLandscapeWizard})
        AppCommands::SetHandler(id, &command);
}
