// The catalogue's test program creates the classes of its layers and those below as the program does, and installs
// the catalogue's commands.

#include "app/document/DocumentClasses.h"
#include "app/view/ViewClasses.h"
#include "catalog/CatalogClasses.h"
#include "engine/EngineClasses.h"

void InstallTestedClasses()
{
    InstallEngineClasses();
    InstallDocumentClasses();
    InstallViewClasses();
    InstallCatalogClasses();
}
