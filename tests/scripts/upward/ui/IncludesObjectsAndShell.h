#pragma once

// A panel stands on the objects and on the shell.
#include "app/shell/AppWin.h"
#include "objects/plants/Plant.h"
