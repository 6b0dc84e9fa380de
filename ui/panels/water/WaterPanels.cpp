/*
 * Registers with PanelFactory a panel class for each water class id, from ponds and streams to
 * sprinklers.
 */
#include "ui/panels/water/WaterPanels.h"

#include "core/base/ClassTable.h"
#include "ui/panels/PanelFactory.h"
#include "ui/panels/water/PondPanels.h"
#include "ui/panels/water/RockBorderPanel.h"
#include "ui/panels/water/SprinklerPanels.h"
#include "ui/panels/water/WaterFeaturePanels.h"

void InstallWaterPanels()
{
    // Each id needs its own line even where the panels are related: StreamPanel derives from
    // PathPanel, yet is registered separately under the stream's id.
    PanelFactory::Register<PondPanel>(ClassIds::Pond);
    PanelFactory::Register<StreamPanel>(ClassIds::Stream);
    PanelFactory::Register<RockBorderPanel>(ClassIds::RockBorder);
    PanelFactory::Register<FountainPanel>(ClassIds::Fountain);
    PanelFactory::Register<WaterfallPanel>(ClassIds::Waterfall);
    PanelFactory::Register<JumpingJetPanel>(ClassIds::JumpingJet);
    PanelFactory::Register<SprinklerHeadPanel>(ClassIds::SprinklerHead);
    PanelFactory::Register<SprinklerLinePanel>(ClassIds::SprinklerLine);
}
