/*
 * Runs a house's panel: a button press ends in a refresh, which applies the edit-points rule and
 * then decides whether the gable group is open.
 */
#include "ui/panels/structures/BuildingPanel.h"

#include "objects/structures/buildings/Building.h"

BuildingPanel::BuildingPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

BuildingPanel::BuildingPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void BuildingPanel::CreateControls()
{
    PropDlg::CreateControls();
    Refresh();
}

int BuildingPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void BuildingPanel::Refresh()
{
    PropDlg::Refresh();
    ApplyEditPointsRule(Building::kPropEditPoints);
    if (IsDefaultPropsMode()) {
        EnableGroup(Building::kPropGable, false);
        return;
    }
    // Both conditions count: point editing without a selected segment leaves the group grey, and
    // so does a selected segment outside point editing.
    EnableGroup(Building::kPropGable, IsEditingPoints() && HasSelectedSegment());
}

void BuildingPanel::OnButton(int id)
{
    if (id == Building::kPropEditPoints)
        ToggleEditPoints(id);
    Refresh();
}
