/*
 * Decides which property groups of the region, path and overlay panels accept input. Each Refresh
 * runs its base class's Refresh first and sets its own groups afterwards, so the derived rule has
 * the last word. A click on "Edit points" goes from OnButton through the virtual OnPanelAction to
 * ToggleEditPoints.
 */
#include "ui/panels/terrain/GroundPanels.h"

#include "objects/terrain/ground/Overlay.h"
#include "objects/terrain/ground/Path.h"
#include "objects/terrain/ground/Region.h"

// ---- RegionPanel

RegionPanel::RegionPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

RegionPanel::RegionPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void RegionPanel::CreateControls()
{
    PropDlg::CreateControls();
    Refresh();
}

int RegionPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void RegionPanel::Refresh()
{
    PropDlg::Refresh();
    ApplyEditPointsRule(Region::kPropEditPoints);
    EnableGroup(Region::kPropSharpness, PerPointValuesOpen());
}

void RegionPanel::OnButton(int id)
{
    if (id == Region::kPropEditPoints)
        OnPanelAction(id);
}

void RegionPanel::OnPanelAction(int id)
{
    ToggleEditPoints(id);
}

// ---- PathPanel

PathPanel::PathPanel(PropList* defaults, int panelClassId) : RegionPanel(defaults, panelClassId) {}

PathPanel::PathPanel(const std::vector<Object*>& objects) : RegionPanel(objects) {}

int PathPanel::GetHelpId() const
{
    // The names resolve in PathPanel, giving 135 and 564; the same text inherited from RegionPanel
    // would still pass 133 and 563.
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void PathPanel::Refresh()
{
    RegionPanel::Refresh();
    EnableGroup(Path::kPropWidth, PerPointValuesOpen());
}

// ---- OverlayPanel

OverlayPanel::OverlayPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

OverlayPanel::OverlayPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void OverlayPanel::CreateControls()
{
    PropDlg::CreateControls();
    Refresh();
}

int OverlayPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void OverlayPanel::Refresh()
{
    PropDlg::Refresh();
    // Only the add tool ties the length to the check box; for selected objects the group stays as
    // PropDlg::Refresh left it.
    if (IsDefaultPropsMode())
        EnableGroup(Overlay::kPropLength, !IsChecked(Overlay::kPropKeepAspect));
}
