#pragma once

#include <string>

// Makes a comma-decimal locale available to this process (building de_DE.UTF-8
// once into the build folder with localedef when the system has none, and
// pointing LOCPATH there) and returns its name, or empty when none can be had.
// Tests use it to show that numbers in files do not follow the user's locale.
std::string CommaLocale();
