/*
 * Adds the rock border's rule to the region panel for ponds, and gives streams the path panel with
 * their own help ids.
 */
#include "ui/panels/water/PondPanels.h"

#include "objects/water/Pond.h"

// ---- PondPanel

PondPanel::PondPanel(PropList* defaults, int panelClassId) : RegionPanel(defaults, panelClassId) {}

PondPanel::PondPanel(const std::vector<Object*>& objects) : RegionPanel(objects) {}

void PondPanel::CreateControls()
{
    // Skips RegionPanel::CreateControls, which would call the virtual Refresh while rockBorder is
    // still null; the lookup has to come between building the groups and refreshing.
    PropDlg::CreateControls();
    rockBorder = FindGroup(Pond::kPropRockEdge);
    Refresh();
}

int PondPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void PondPanel::Refresh()
{
    RegionPanel::Refresh();
    if (!IsDefaultPropsMode())
        EnableGroup(rockBorder, !IsEditingPoints() || HasSelectedSegment());
}

// ---- StreamPanel

StreamPanel::StreamPanel(PropList* defaults, int panelClassId) : PathPanel(defaults, panelClassId) {}

StreamPanel::StreamPanel(const std::vector<Object*>& objects) : PathPanel(objects) {}

int StreamPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}
