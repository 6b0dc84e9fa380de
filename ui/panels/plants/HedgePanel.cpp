/*
 * Runs a hedge's property panel. Each refresh lets the base go first, then applies the edit-points
 * rule and opens or greys the per-point values.
 */
#include "ui/panels/plants/HedgePanel.h"

#include "objects/plants/hedges/Hedge.h"

HedgePanel::HedgePanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

HedgePanel::HedgePanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void HedgePanel::CreateControls()
{
    PropDlg::CreateControls();
    Refresh();
}

int HedgePanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void HedgePanel::Refresh()
{
    PropDlg::Refresh();
    ApplyEditPointsRule(Hedge::kPropEditPoints);
    // One answer serves all three groups, so they open and close together.
    const bool open = PerPointValuesOpen();
    for (const int id : {Hedge::kPropWidth, Hedge::kPropSharpness, Hedge::kPropHeight})
        EnableGroup(id, open);
}

void HedgePanel::OnButton(int id)
{
    if (id == Hedge::kPropEditPoints)
        OnPanelAction(id);
    // Runs for every button and after the toggle, so that the groups follow the new mode.
    Refresh();
}

void HedgePanel::OnPanelAction(int id)
{
    ToggleEditPoints(id);
}
