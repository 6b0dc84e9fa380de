/*
 * Keeps the edit-points button of a dimension's panel in step with the mode, and picks the help
 * topics of dimensions and text labels.
 */
#include "ui/panels/structures/AnnotationPanels.h"

#include "objects/structures/annotations/Dimension.h"

void DimensionPanel::CreateControls()
{
    PropDlg::CreateControls();
    Refresh();
}

int DimensionPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void DimensionPanel::Refresh()
{
    PropDlg::Refresh();
    ApplyEditPointsRule(Dimension::kPropEditPoints);
}

void DimensionPanel::OnButton(int id)
{
    if (id == Dimension::kPropEditPoints)
        ToggleEditPoints(id);
    // Comes after the toggle, so that the rule sees the new mode.
    Refresh();
}

int TextPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}
