// The program's entry, the composition root: it stands on every library it puts together.
#include "app/shell/AppEntry.h"
#include "catalog/Catalog.h"
#include "objects/ObjectClasses.h"
#include "tools/SelectTool.h"
#include "ui/panels/PanelFactory.h"
