// The program's tests in its own process create every class as the program's entry does: the object classes, the
// tools, the catalogue's commands and the panels over the shell's.

#include "app/document/DocumentClasses.h"
#include "app/view/ViewClasses.h"
#include "catalog/CatalogClasses.h"
#include "engine/EngineClasses.h"
#include "objects/ObjectClasses.h"
#include "tools/ToolClasses.h"
#include "ui/panels/PanelFactory.h"

void InstallTestedClasses()
{
    InstallEngineClasses();
    InstallDocumentClasses();
    InstallViewClasses();
    InstallObjectClasses();
    InstallToolClasses();
    InstallCatalogClasses();
    InstallPanels();
}
