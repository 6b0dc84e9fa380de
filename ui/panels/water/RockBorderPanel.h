#pragma once

#include <vector>

#include "ui/panels/PropDlg.h"

// A rock border's panel: "Edit points", and "Corner sharpness" per point.
class RockBorderPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 141;
    static constexpr int kObjectHelpId = 570;

    RockBorderPanel(PropList* defaults, int panelClassId);
    explicit RockBorderPanel(const std::vector<Object*>& selection);

    // The groups, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
    void OnButton(int id) override;
    virtual void OnPanelAction(int id);
};
