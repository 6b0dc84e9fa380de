#pragma once

// Names the creation (and class initialisation) of every registered class the
// engine holds in its row of the class table. The program calls it once at
// start-up, before the classes are initialised; test programs that create
// engine classes call it too. Calling it again changes nothing.
void InstallEngineClasses();
