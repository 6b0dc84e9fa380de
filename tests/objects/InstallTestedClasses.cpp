// The object library's test program creates the classes of its layers and those below them as the program does.

#include "app/document/DocumentClasses.h"
#include "engine/EngineClasses.h"
#include "objects/ObjectClasses.h"

void InstallTestedClasses()
{
    InstallEngineClasses();
    InstallDocumentClasses();
    InstallObjectClasses();
}
