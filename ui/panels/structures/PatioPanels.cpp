/*
 * Runs the panels of patios and patio stairs. Each looks up the groups it needs once, after the
 * base has built them, and keeps the pointers for later presses and refreshes. A null pointer
 * means that the group was not found, and the step that needs it is skipped.
 */
#include "ui/panels/structures/PatioPanels.h"

#include "objects/structures/patios/Patio.h"
#include "objects/structures/patios/PatioStairs.h"

// ---- PatioPanel

PatioPanel::PatioPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

PatioPanel::PatioPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void PatioPanel::CreateControls()
{
    PropDlg::CreateControls();
    editPoints = FindGroup(Patio::kPropEditPoints);
    Refresh();
}

int PatioPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void PatioPanel::Refresh()
{
    PropDlg::Refresh();
    ApplyEditPointsRule(Patio::kPropEditPoints);
}

void PatioPanel::OnButton(int id)
{
    // Without the group there is no toggle, but the refresh below still runs.
    if (id == Patio::kPropEditPoints && editPoints)
        ToggleEditPoints(id);
    Refresh();
}

// ---- PatioStairsPanel

PatioStairsPanel::PatioStairsPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

PatioStairsPanel::PatioStairsPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void PatioStairsPanel::CreateControls()
{
    PropDlg::CreateControls();
    autoHeight = FindGroup(PatioStairs::kPropAutoHeight);
    totalHeight = FindGroup(PatioStairs::kPropHeight);
    // Must follow the lookups: with totalHeight still null, the first refresh would leave the
    // height group as the base set it.
    Refresh();
}

int PatioStairsPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void PatioStairsPanel::Refresh()
{
    PropDlg::Refresh();
    // With no check box in the list the height stays open, since only a checked box closes it.
    if (totalHeight)
        EnableGroup(totalHeight, !(autoHeight && IsChecked(autoHeight)));
}

void PatioStairsPanel::OnButton(int)
{
    Refresh();
}
