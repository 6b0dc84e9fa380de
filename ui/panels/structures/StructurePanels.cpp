#include "ui/panels/structures/StructurePanels.h"

#include "core/base/ClassTable.h"
#include "ui/panels/PanelFactory.h"
#include "ui/panels/structures/BuildingPanel.h"

void InstallStructurePanels()
{
    PanelFactory::Register<BuildingPanel>(ClassIds::Building);
}
