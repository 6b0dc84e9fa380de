/*
 * Picks the fountain's and waterfall's help ids by the panel's mode.
 */
#include "ui/panels/water/WaterFeaturePanels.h"

int FountainPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

int WaterfallPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}
