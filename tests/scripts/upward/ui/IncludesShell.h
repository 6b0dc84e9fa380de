#pragma once

// A panel includes the shell: the panels reach the main frame through what the toolkit and the document offer.
#include "app/shell/AppWin.h"
