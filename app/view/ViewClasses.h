#pragma once

// Installs the creation of the view library's registered classes ("View") into
// the class table's rows; the program's start-up calls it before the table
// registers the classes, and so do the tests of this library.
void InstallViewClasses();
