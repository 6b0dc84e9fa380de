/*
 * Connects the catalogue's dialogs to the rest of the program through two hooks: command handlers
 * registered by id, and the PanelDialogs service that panels call. MaterialListCommand and
 * CatalogDialogs hold no state; each builds its dialog for a single call and waits for it to
 * close. InstallCatalogClasses hands out pointers to its own statics, so they stay valid after it
 * returns.
 */
#include "catalog/CatalogClasses.h"

#include "app/document/Scene.h"
#include "app/shell/AppCommands.h"
#include "app/shell/AppWin.h"
#include "app/shell/CommandTable.h"
#include "catalog/CustomMaterialAction.h"
#include "catalog/MatListDlg.h"
#include "catalog/WalkthroughCommand.h"
#include "catalog/chooser/ArtBrowser.h"
#include "catalog/wizards/WizardCommands.h"
#include "catalog/wizards/import/ImportCommands.h"

namespace {

// The Material List command: the modal dialog over the main frame, for the current landscape.
class MaterialListCommand : public AppCommands::Handler
{
public:
    void Execute(int) override
    {
        Scene* scene = Scene::Get();
        if (!scene)
            return;
        MatListDlg dialog(AppWin::Get(), *scene);
        dialog.exec();
    }

    AppCommands::State StateOf(int, const AppCommands::Context& context) override
    {
        AppCommands::State state;
        state.enabled = context.hasScene && !context.walkthrough;
        return state;
    }
};

} // namespace

bool CatalogDialogs::ChooseArtwork(QWidget* owner, int kind, const std::vector<std::string>& folders,
                                   const std::string& title, uint32_t classId, std::string& item)
{
    // item is the chooser's starting value and is assigned only after acceptance, so a cancel
    // leaves the caller's choice alone.
    ArtBrowser chooser(owner, kind, item, folders, title, static_cast<int32_t>(classId));
    if (chooser.exec() != QDialog::Accepted)
        return false;
    item = chooser.GetCurrentItem();
    return true;
}

bool CatalogDialogs::EditCustomMaterials(const std::vector<Object*>& objects, CustomMaterialList& list)
{
    // The leading :: selects the free function; without it the method would call itself without
    // end.
    return ::EditCustomMaterials(objects, list);
}

void InstallCatalogClasses()
{
    static MaterialListCommand materialList;
    AppCommands::SetHandler(CommandTable::kMaterialList, &materialList);
    WalkthroughCommand::Install();
    WizardCommands::Install();
    ImportCommands::Install();
    static CatalogDialogs dialogs;
    // Declared after dialogs, so it is destroyed first at exit, while the object it points to
    // still exists.
    static ScopedInstall<PanelDialogs> dialogsInstall(&dialogs);
}
