/*
 * Connects the import command ids to their modal wizards. Install registers a single handler
 * object for the three ids; it picks the wizard by the id it is given and reports the commands as
 * enabled only while there is a scene and no walkthrough is running.
 */
#include "catalog/wizards/import/ImportCommands.h"

#include "app/shell/AppCommands.h"

namespace {

class ImportCommand : public AppCommands::Handler
{
public:
    void Execute(int id) override
    {
        switch (id) {
        case ImportCommands::kMaterialImport:
            ImportCommands::RunMaterialImportWizard();
            break;
        case ImportCommands::kModelImport:
            ImportCommands::RunModelImportWizard();
            break;
        case ImportCommands::kPictureImport:
            ImportCommands::RunPictureImportWizard();
            break;
        default:
            break;
        }
    }

    AppCommands::State StateOf(int, const AppCommands::Context& context) override
    {
        AppCommands::State state;
        state.enabled = context.hasScene && !context.walkthrough;
        return state;
    }
};

} // namespace

void ImportCommands::Install()
{
    // Static, so the address given to SetHandler stays valid after Install returns.
    static ImportCommand command;
    for (int id : {kMaterialImport, kModelImport, kPictureImport})
        AppCommands::SetHandler(id, &command);
}
