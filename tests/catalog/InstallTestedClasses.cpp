// The catalogue's test program creates the classes of its layers and those below as the program does (the object
// classes too: the materials dialog edits placed models), and installs the catalogue's commands and dialogs.

#include "app/document/DocumentClasses.h"
#include "app/view/ViewClasses.h"
#include "catalog/CatalogClasses.h"
#include "engine/EngineClasses.h"
#include "objects/ObjectClasses.h"

void InstallTestedClasses()
{
    InstallEngineClasses();
    InstallDocumentClasses();
    InstallViewClasses();
    InstallObjectClasses();
    InstallCatalogClasses();
}
