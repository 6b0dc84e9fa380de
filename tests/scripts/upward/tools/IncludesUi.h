#pragma once

// A tool that includes a panel: ui and tools stand on neither one another.
#include "ui/ModelPanel.h"
