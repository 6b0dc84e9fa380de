#pragma once

// The document reaches for what the entry installs instead of declaring a seam.
#include "main/ProgramParts.h"
