/*
 * Runs the property panels of the terrain grading objects. They share one pattern: the base builds
 * the controls, a first refresh follows, and each later refresh calls the base and then sets the
 * groups that depend on the mode. Four of the five have an edit-points button, whose press goes
 * from OnButton through OnPanelAction to ToggleEditPoints. The height map has none and only closes
 * its size in the defaults panel.
 */
#include "ui/panels/terrain/GradingPanels.h"

#include "objects/terrain/grading/AreaGrader.h"
#include "objects/terrain/grading/HeightGrid.h"
#include "objects/terrain/grading/HeightMap.h"
#include "objects/terrain/grading/PathGrader.h"
#include "objects/terrain/grading/Slope.h"

// ---- HeightGridPanel

HeightGridPanel::HeightGridPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

HeightGridPanel::HeightGridPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void HeightGridPanel::CreateControls()
{
    PropDlg::CreateControls();
    // The groups must exist by now, since Refresh enables and greys them by id.
    Refresh();
}

int HeightGridPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void HeightGridPanel::Refresh()
{
    // The base goes first, so that the rules below have the last word on the groups they set.
    PropDlg::Refresh();
    ApplyEditPointsRule(HeightGrid::kPropEditPoints);
    // The defaults panel keeps the height closed whatever PerPointValuesOpen would answer; over a
    // selection that answer decides.
    EnableGroup(HeightGrid::kPropHeight, !IsDefaultPropsMode() && PerPointValuesOpen());
}

void HeightGridPanel::OnButton(int id)
{
    if (id == HeightGrid::kPropEditPoints)
        OnPanelAction(id);
}

void HeightGridPanel::OnPanelAction(int id)
{
    // The id names the group to toggle; a call from OnButton passes kPropEditPoints.
    ToggleEditPoints(id);
}

// ---- HeightMapPanel

HeightMapPanel::HeightMapPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

HeightMapPanel::HeightMapPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void HeightMapPanel::CreateControls()
{
    PropDlg::CreateControls();
    Refresh();
}

int HeightMapPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void HeightMapPanel::Refresh()
{
    PropDlg::Refresh();
    // Over a selection, width and length keep the state that the base refresh gave them.
    if (!IsDefaultPropsMode())
        return;
    EnableGroup(HeightMap::kPropWidth, false);
    EnableGroup(HeightMap::kPropLength, false);
}

// ---- SlopePanel

SlopePanel::SlopePanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

SlopePanel::SlopePanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void SlopePanel::CreateControls()
{
    PropDlg::CreateControls();
    Refresh();
}

int SlopePanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void SlopePanel::Refresh()
{
    PropDlg::Refresh();
    // The edit-points rule is all this panel adds to the base refresh: it has no per-point groups
    // to open or close.
    ApplyEditPointsRule(Slope::kPropEditPoints);
}

void SlopePanel::OnButton(int id)
{
    if (id == Slope::kPropEditPoints)
        OnPanelAction(id);
}

void SlopePanel::OnPanelAction(int id)
{
    ToggleEditPoints(id);
}

// ---- AreaGraderPanel

AreaGraderPanel::AreaGraderPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

AreaGraderPanel::AreaGraderPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void AreaGraderPanel::CreateControls()
{
    PropDlg::CreateControls();
    Refresh();
}

int AreaGraderPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void AreaGraderPanel::Refresh()
{
    PropDlg::Refresh();
    ApplyEditPointsRule(AreaGrader::kPropEditPoints);
    // Unlike the height of a height grid, the sharpness follows PerPointValuesOpen in the defaults
    // panel too.
    EnableGroup(AreaGrader::kPropSharpness, PerPointValuesOpen());
}

void AreaGraderPanel::OnButton(int id)
{
    if (id == AreaGrader::kPropEditPoints)
        OnPanelAction(id);
}

void AreaGraderPanel::OnPanelAction(int id)
{
    ToggleEditPoints(id);
}

// ---- PathGraderPanel

PathGraderPanel::PathGraderPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

PathGraderPanel::PathGraderPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void PathGraderPanel::CreateControls()
{
    PropDlg::CreateControls();
    Refresh();
}

int PathGraderPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void PathGraderPanel::Refresh()
{
    PropDlg::Refresh();
    ApplyEditPointsRule(PathGrader::kPropEditPoints);
    // Asked once after the edit-points rule, so that the three groups below get the same state.
    const bool open = PerPointValuesOpen();
    for (const int id : {PathGrader::kPropSharpness, PathGrader::kPropWidth, PathGrader::kPropHeight})
        EnableGroup(id, open);
}

void PathGraderPanel::OnButton(int id)
{
    // Presses of other buttons are ignored here.
    if (id == PathGrader::kPropEditPoints)
        OnPanelAction(id);
}

void PathGraderPanel::OnPanelAction(int id)
{
    ToggleEditPoints(id);
}
