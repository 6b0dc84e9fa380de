#include "catalog/CatalogClasses.h"

#include "app/document/Scene.h"
#include "app/shell/AppCommands.h"
#include "app/shell/AppWin.h"
#include "app/shell/CommandTable.h"
#include "catalog/MatListDlg.h"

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

void InstallCatalogClasses()
{
    static MaterialListCommand materialList;
    AppCommands::SetHandler(CommandTable::kMaterialList, &materialList);
}
