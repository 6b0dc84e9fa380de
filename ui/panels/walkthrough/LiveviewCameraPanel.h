#pragma once

#include <vector>

#include "ui/panels/PropDlg.h"

// A camera path's panel: "Edit points", and the per-point values (elevation, view, hold time, speed, corner
// sharpness) and the view from the selected point, open only while points are edited one by one and some are
// picked.
class LiveviewCameraPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 156;
    static constexpr int kObjectHelpId = 576;

    LiveviewCameraPanel(PropList* defaults, int panelClassId);
    explicit LiveviewCameraPanel(const std::vector<Object*>& selection);

    // The groups, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
    void OnButton(int id) override;
    virtual void OnPanelAction(int id);
};
