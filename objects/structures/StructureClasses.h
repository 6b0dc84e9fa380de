#pragma once

// The creation of the structures family's classes (houses and what hangs on them) and their Test menu rows; the
// object library's installer calls it. Calling it again changes nothing.
void InstallStructureClasses();
