/*
 * Gives each kind of wall object its own help topics; the rest comes from the shared base.
 */
#include "ui/panels/structures/WallObjectPanels.h"

int WindowPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

int DoorPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

int BuildingLightPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}
