#pragma once

// The platform asks the program's entry.
#include "main/ProgramParts.h"
