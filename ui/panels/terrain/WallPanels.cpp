/*
 * Greys and opens the groups of the edging and retaining wall panels according to point editing
 * and the check boxes. Both panels send "Edit points" through OnPanelAction to ToggleEditPoints
 * and then refresh themselves, so the greying follows the new state at once.
 */
#include "ui/panels/terrain/WallPanels.h"

#include "objects/terrain/walls/Edging.h"
#include "objects/terrain/walls/RetWall.h"

// ---- EdgingPanel

EdgingPanel::EdgingPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

EdgingPanel::EdgingPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void EdgingPanel::CreateControls()
{
    PropDlg::CreateControls();
    Refresh();
}

int EdgingPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void EdgingPanel::Refresh()
{
    PropDlg::Refresh();
    ApplyEditPointsRule(Edging::kPropEditPoints);
    const bool open = PerPointValuesOpen();
    for (const int id : {Edging::kPropWidth, Edging::kPropSharpness, Edging::kPropHeight})
        EnableGroup(id, open);
}

void EdgingPanel::OnButton(int id)
{
    if (id == Edging::kPropEditPoints)
        OnPanelAction(id);
    Refresh();
}

void EdgingPanel::OnPanelAction(int id)
{
    ToggleEditPoints(id);
}

// ---- RetWallPanel

RetWallPanel::RetWallPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

RetWallPanel::RetWallPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void RetWallPanel::CreateControls()
{
    PropDlg::CreateControls();
    Refresh();
}

int RetWallPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void RetWallPanel::Refresh()
{
    PropDlg::Refresh();
    ApplyEditPointsRule(RetWall::kPropEditPoints);
    const bool open = PerPointValuesOpen();
    EnableGroup(RetWall::kPropWidth, open);
    EnableGroup(RetWall::kPropSharpness, open);
    bool height = false;
    // Automatic height closes the group outright. Without it, the height is open outside point
    // editing whatever open says; during editing it also needs "Level" unchecked and open true. So
    // with automatic height off, editing on and "Level" checked, height stays false even when open
    // is true.
    if (!IsChecked(RetWall::kPropAutoHeight))
        height = !IsEditingPoints() || (!IsChecked(RetWall::kPropLevel) && open);
    EnableGroup(RetWall::kPropHeight, height);
}

void RetWallPanel::OnButton(int id)
{
    if (id == RetWall::kPropEditPoints)
        OnPanelAction(id);
    // Runs for any id, not just "Edit points", so the height rule is worked out again from the
    // current check boxes.
    Refresh();
}

void RetWallPanel::OnPanelAction(int id)
{
    ToggleEditPoints(id);
}
