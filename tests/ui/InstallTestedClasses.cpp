// The panels' test program creates the classes of its layers and those below them as the program does (the object
// classes whose panels it tests among them), and installs the program's panel factory.

#include "app/document/DocumentClasses.h"
#include "engine/EngineClasses.h"
#include "objects/ObjectClasses.h"
#include "ui/panels/PanelFactory.h"

void InstallTestedClasses()
{
    InstallEngineClasses();
    InstallDocumentClasses();
    InstallObjectClasses();
    InstallPanels();
}
