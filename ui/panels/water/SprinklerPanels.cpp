/*
 * Gives the jumping jet and sprinkler head panels their help ids, and the sprinkler line panel its
 * "Edit points" handling. The line has no per-point group to grey, so its Refresh applies only the
 * button's rule.
 */
#include "ui/panels/water/SprinklerPanels.h"

#include "objects/water/SprinklerLine.h"

int JumpingJetPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

int SprinklerHeadPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

SprinklerLinePanel::SprinklerLinePanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

SprinklerLinePanel::SprinklerLinePanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void SprinklerLinePanel::CreateControls()
{
    PropDlg::CreateControls();
    Refresh();
}

int SprinklerLinePanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void SprinklerLinePanel::Refresh()
{
    PropDlg::Refresh();
    ApplyEditPointsRule(SprinklerLine::kPropEditPoints);
}

void SprinklerLinePanel::OnButton(int id)
{
    if (id == SprinklerLine::kPropEditPoints)
        OnPanelAction(id);
}

void SprinklerLinePanel::OnPanelAction(int id)
{
    ToggleEditPoints(id);
    // Refreshing here rather than in OnButton also covers a direct call of OnPanelAction, and
    // buttons with other ids cause no refresh.
    Refresh();
}
