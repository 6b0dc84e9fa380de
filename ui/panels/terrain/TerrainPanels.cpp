/*
 * Registers with PanelFactory a panel class for each ground, sculpting and wall class id.
 */
#include "ui/panels/terrain/TerrainPanels.h"

#include "core/base/ClassTable.h"
#include "ui/panels/PanelFactory.h"
#include "ui/panels/terrain/GradingPanels.h"
#include "ui/panels/terrain/GroundPanels.h"
#include "ui/panels/terrain/WallPanels.h"

void InstallTerrainPanels()
{
    // Register takes the panel type as its template argument, so a new panel needs its header
    // included above as well as a line here under its own class id.
    PanelFactory::Register<RegionPanel>(ClassIds::Region);
    PanelFactory::Register<PathPanel>(ClassIds::Path);
    PanelFactory::Register<OverlayPanel>(ClassIds::Overlay);
    PanelFactory::Register<HeightGridPanel>(ClassIds::HeightGrid);
    PanelFactory::Register<HeightMapPanel>(ClassIds::HeightMap);
    PanelFactory::Register<SlopePanel>(ClassIds::Slope);
    PanelFactory::Register<AreaGraderPanel>(ClassIds::AreaGrader);
    PanelFactory::Register<PathGraderPanel>(ClassIds::PathGrader);
    PanelFactory::Register<EdgingPanel>(ClassIds::Edging);
    PanelFactory::Register<RetWallPanel>(ClassIds::RetWall);
}
