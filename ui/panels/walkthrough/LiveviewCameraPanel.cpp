/*
 * Shows the view from a camera path's selected control point and opens the per-point groups only
 * while they apply. Refresh does both: it first writes the view text, then sets which groups
 * accept input. CreateControls ends with a Refresh, so a new panel starts in the right state.
 */
#include "ui/panels/walkthrough/LiveviewCameraPanel.h"

#include <cstdio>

#include "app/document/objects/Shape.h"
#include "objects/walkthrough/LiveviewCamera.h"

LiveviewCameraPanel::LiveviewCameraPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

LiveviewCameraPanel::LiveviewCameraPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void LiveviewCameraPanel::CreateControls()
{
    PropDlg::CreateControls();
    Refresh();
}

int LiveviewCameraPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void LiveviewCameraPanel::Refresh()
{
    PropDlg::Refresh();
    const bool objectMode = !IsDefaultPropsMode();
    // The view from the one selected control point of the one selected path.
    const std::vector<Object*> selected = objectMode ? GetSelection() : std::vector<Object*>();
    // With several paths selected there is no single point to show, so the view text is left
    // untouched.
    if (selected.size() == 1) {
        if (UIElement* view = FindGroup(LiveviewCamera::kPropView)) {
            std::string text;
            const auto* camera = dynamic_cast<const LiveviewCamera*>(selected[0]);
            Vec3 position;
            float yaw = 0.0f, pitch = 0.0f;
            // An object that is not a LiveviewCamera gives -1 as well, which leaves the text empty
            // and replaces the view shown for an earlier point.
            const int index = camera ? camera->GetSelectedPointIndex() : -1;
            if (index >= 0 && camera->GetPointView(index, position, yaw, pitch)) {
                // Large enough for any five finite floats: each takes at most 47 characters (sign,
                // 39 digits, point, 6 decimals), so 5 * 47 plus 4 commas and the terminator is
                // 240.
                char buffer[256];
                std::snprintf(buffer, sizeof(buffer), "%f,%f,%f,%f,%f", static_cast<double>(position.x),
                              static_cast<double>(position.y), static_cast<double>(position.z),
                              static_cast<double>(yaw), static_cast<double>(pitch));
                text = buffer;
            }
            view->SetValue(text, true, false);
        }
    }
    ApplyEditPointsRule(LiveviewCamera::kPropEditPoints);
    // The per-point timing and view values are edited point by point only.
    const bool on = IsEditingPoints() && PerPointValuesOpen();
    for (int id : {LiveviewCamera::kPropElevation, LiveviewCamera::kPropDirection, LiveviewCamera::kPropAngle,
                   LiveviewCamera::kPropHoldTime, LiveviewCamera::kPropSpeed, LiveviewCamera::kPropSharpness})
        EnableGroup(id, on);
    // In add-tool mode the view group keeps the state PropDlg::Refresh gave it.
    if (objectMode)
        EnableGroup(LiveviewCamera::kPropView, on);
}

void LiveviewCameraPanel::OnButton(int id)
{
    if (id == LiveviewCamera::kPropEditPoints)
        OnPanelAction(id);
}

void LiveviewCameraPanel::OnPanelAction(int id)
{
    ToggleEditPoints(id);
}
