/*
 * Pairs the class ids of the plants family, designers included, with the panel types that
 * PanelFactory is to use for them.
 */
#include "ui/panels/plants/PlantPanels.h"

#include "core/base/ClassTable.h"
#include "ui/panels/PanelFactory.h"
#include "ui/panels/plants/HedgePanel.h"
#include "ui/panels/plants/ModelPanels.h"
#include "ui/panels/plants/TreeEditorPanel.h"

void InstallPlantPanels()
{
    PanelFactory::Register<ModelPanel>(ClassIds::Accessory);
    PanelFactory::Register<PlantPanel>(ClassIds::Plant);
    PanelFactory::Register<RockPanel>(ClassIds::Rock);
    PanelFactory::Register<ColumnPanel>(ClassIds::Column);
    PanelFactory::Register<LightPanel>(ClassIds::Light);
    PanelFactory::Register<PicturePanel>(ClassIds::Picture);
    PanelFactory::Register<HedgePanel>(ClassIds::Hedge);
    // Tree and shrub designers share one panel type, registered once under each id.
    PanelFactory::Register<TreeEditorPanel>(ClassIds::TreeEditor);
    PanelFactory::Register<TreeEditorPanel>(ClassIds::ShrubEditor);
}
