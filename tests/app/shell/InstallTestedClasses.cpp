// The window libraries' test program creates the classes of its layers and those below as the program does.

#include "app/document/DocumentClasses.h"
#include "app/view/ViewClasses.h"
#include "engine/EngineClasses.h"

void InstallTestedClasses()
{
    InstallEngineClasses();
    InstallDocumentClasses();
    InstallViewClasses();
}
