// The tools' test program creates the classes of its layer and those below it as the program does.

#include "app/document/DocumentClasses.h"
#include "engine/EngineClasses.h"
#include "objects/ObjectClasses.h"
#include "tools/ToolClasses.h"

void InstallTestedClasses()
{
    InstallEngineClasses();
    InstallDocumentClasses();
    InstallObjectClasses();
    InstallToolClasses();
}
