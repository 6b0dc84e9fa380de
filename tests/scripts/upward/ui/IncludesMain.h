#pragma once

// A panel includes the entry.
#include "main/ProgramParts.h"
