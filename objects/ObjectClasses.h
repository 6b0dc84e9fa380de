#pragma once

// Names the creation of every registered class the object library holds in its row of the class table, and the
// rows of the hidden Test menu this library can fill. The programs, each test program that makes object classes
// and the landscape fuzz target call it once before the classes are registered. Calling it again changes nothing.
void InstallObjectClasses();
