// The program's entry back among the window libraries: app/ ranks only its libraries, so the entry has no place here.
#include "catalog/Catalog.h"
#include "tools/SelectTool.h"
