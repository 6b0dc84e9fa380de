// The shell calls the entry's installers itself instead of asking the parts the entry hands it.
#include "main/ProgramParts.h"
