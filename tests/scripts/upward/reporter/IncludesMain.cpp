// A small program beside the main one never includes its entry.
#include "main/ProgramParts.h"
