/*
 * Runs a rock border's "Edit points" button and greys its corner sharpness unless per-point values
 * are open. The button goes through OnPanelAction to ToggleEditPoints.
 */
#include "ui/panels/water/RockBorderPanel.h"

#include "objects/water/RockBorder.h"

RockBorderPanel::RockBorderPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

RockBorderPanel::RockBorderPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void RockBorderPanel::CreateControls()
{
    PropDlg::CreateControls();
    Refresh();
}

int RockBorderPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void RockBorderPanel::Refresh()
{
    PropDlg::Refresh();
    ApplyEditPointsRule(RockBorder::kPropEditPoints);
    // Set after PropDlg::Refresh, so that the base's pass over the panel cannot override this
    // state.
    EnableGroup(RockBorder::kPropSharpness, PerPointValuesOpen());
}

void RockBorderPanel::OnButton(int id)
{
    if (id == RockBorder::kPropEditPoints)
        OnPanelAction(id);
}

void RockBorderPanel::OnPanelAction(int id)
{
    ToggleEditPoints(id);
}
