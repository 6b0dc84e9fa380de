#pragma once

// A tool includes the entry.
#include "main/ProgramParts.h"
