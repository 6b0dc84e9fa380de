#include "ui/panels/structures/StructurePanels.h"

#include "core/base/ClassTable.h"
#include "ui/panels/PanelFactory.h"
#include "ui/panels/structures/AnnotationPanels.h"
#include "ui/panels/structures/BuildingPanel.h"
#include "ui/panels/structures/WallObjectPanels.h"

void InstallStructurePanels()
{
    PanelFactory::Register<BuildingPanel>(ClassIds::Building);
    PanelFactory::Register<WindowPanel>(ClassIds::Window);
    PanelFactory::Register<DoorPanel>(ClassIds::Door);
    PanelFactory::Register<BuildingLightPanel>(ClassIds::BuildingLight);
    PanelFactory::Register<DimensionPanel>(ClassIds::Dimension);
    PanelFactory::Register<TextPanel>(ClassIds::Text);
}
