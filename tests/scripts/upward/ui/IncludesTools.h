#pragma once

// A panel that includes a tool: ui and tools stand on neither one another.
#include "tools/SelectTool.h"
