/*
 * Pairs the class ids of the structures family with their panel types: houses and the objects on
 * their walls, patios, decks, fences, gates, lot boundaries, dimensions and text labels.
 */
#include "ui/panels/structures/StructurePanels.h"

#include "core/base/ClassTable.h"
#include "ui/panels/PanelFactory.h"
#include "ui/panels/structures/AnnotationPanels.h"
#include "ui/panels/structures/BuildingPanel.h"
#include "ui/panels/structures/PatioPanels.h"
#include "ui/panels/structures/DeckPanels.h"
#include "ui/panels/structures/FencePanels.h"
#include "ui/panels/structures/WallObjectPanels.h"

void InstallStructurePanels()
{
    PanelFactory::Register<BuildingPanel>(ClassIds::Building);
    // Windows, doors and house lights have panels that differ only in help topics, yet each needs
    // its own type here, because the type is what carries the topics.
    PanelFactory::Register<WindowPanel>(ClassIds::Window);
    PanelFactory::Register<DoorPanel>(ClassIds::Door);
    PanelFactory::Register<BuildingLightPanel>(ClassIds::BuildingLight);
    PanelFactory::Register<PatioPanel>(ClassIds::Patio);
    // Stairs are registered apart from their patio or deck: their panels follow an
    // automatic-height box instead of the edit-points rule.
    PanelFactory::Register<PatioStairsPanel>(ClassIds::PatioStairs);
    PanelFactory::Register<DeckPanel>(ClassIds::Deck);
    PanelFactory::Register<DeckStairsPanel>(ClassIds::DeckStairs);
    PanelFactory::Register<FencePanel>(ClassIds::Fence);
    PanelFactory::Register<FenceGatePanel>(ClassIds::FenceGate);
    PanelFactory::Register<LotBoundaryPanel>(ClassIds::LotBoundary);
    PanelFactory::Register<DimensionPanel>(ClassIds::Dimension);
    PanelFactory::Register<TextPanel>(ClassIds::Text);
}
