#pragma once

// Names the creation and class initialisation of every registered class the document library holds in its row of
// the class table (the abstract Object row gets its class initialisation). The program calls it once at start-up,
// before the classes are registered and initialised; test programs that create document classes call it too.
// Calling it again changes nothing.
void InstallDocumentClasses();
