// The engine test program creates the engine's classes as the program does.

#include "engine/EngineClasses.h"

void InstallTestedClasses()
{
    InstallEngineClasses();
}
