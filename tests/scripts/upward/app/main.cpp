// Where the libraries are put together: it stands on everything.
#include "catalog/Catalog.h"
#include "tools/SelectTool.h"
