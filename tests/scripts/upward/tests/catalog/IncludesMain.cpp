// A test of the catalogue follows the catalogue, which lies below the entry.
#include "main/ProgramParts.h"
