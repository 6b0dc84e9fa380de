#pragma once

// Installs what the catalogue library adds to the program: the main frame's handler of the Material List command,
// which opens the project material list. The program and the catalogue's tests call it once at start-up; calling it
// again changes nothing. Until it is called the command stays disabled.
void InstallCatalogClasses();
