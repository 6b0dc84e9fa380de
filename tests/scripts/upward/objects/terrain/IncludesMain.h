#pragma once

// An object family includes the entry that installs it.
#include "main/ProgramParts.h"
