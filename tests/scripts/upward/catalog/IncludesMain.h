#pragma once

// The catalogue, the highest library, still lies below the entry.
#include "main/ProgramParts.h"
