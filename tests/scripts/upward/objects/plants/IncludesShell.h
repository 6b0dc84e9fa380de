#pragma once

// An object class that includes the shell: the shell reaches the objects through seams, never the reverse.
#include "app/shell/AppWin.h"
