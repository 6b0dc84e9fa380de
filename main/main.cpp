// The main program's entry: the shell's entry (app/shell/AppEntry.h) with every
// library above the shell: the objects, the tools, the catalogue and the panels.

#include <memory>
#include <optional>

#include "app/shell/AppEntry.h"
#include "app/shell/DialogCommands.h"
#include "catalog/CatalogClasses.h"
#include "catalog/SettingsCommands.h"
#include "objects/ObjectClasses.h"
#include "platform/process/Process.h"
#include "tools/ToolClasses.h"
#include "ui/panels/PanelFactory.h"

namespace {

class ProgramParts : public AppEntryParts
{
public:
    void InstallClasses() override
    {
        InstallObjectClasses();
        InstallToolClasses();
        InstallCatalogClasses();
        InstallPanels();
        // The settings dialogs, printing to scale, page setup, the screen saver's settings and the welcome menu.
        dialogCommands.emplace();
        // Show/hide, snap and terrain settings, and the movie along a camera path.
        settingsCommands.emplace();
    }

private:
    std::optional<DialogCommands> dialogCommands;
    std::optional<SettingsCommands> settingsCommands;
};

} // namespace

int main(int argc, char** argv)
{
    return RunAppEntry(argc, argv, Process::FormatBuildStamp(__DATE__, __TIME__),
                       [] { return std::make_unique<ProgramParts>(); });
}
