// The application test program creates the classes of the layers below it as the program does.

#include "engine/EngineClasses.h"

void InstallTestedClasses()
{
    InstallEngineClasses();
}
