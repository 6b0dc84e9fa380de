#pragma once

#include <vector>

#include "ui/panels/PropDlg.h"

// A hedge's panel: "Edit points", and "Width", "Corner sharpness" and "Height" per point.
class HedgePanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 782;
    static constexpr int kObjectHelpId = 783;

    HedgePanel(PropList* defaults, int panelClassId);
    explicit HedgePanel(const std::vector<Object*>& selection);

    // The groups, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
    void OnButton(int id) override;
    virtual void OnPanelAction(int id);
};
