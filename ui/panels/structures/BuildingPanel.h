#pragma once

#include <vector>

#include "ui/panels/PropDlg.h"

// A house's panel: "Edit points" and "Gable roof", which marks the selected walls as gable ends. Both are off in
// the add tool's panel; in the edit panel "Gable roof" is open only while control points are edited and a wall of
// a selected house has both its points selected.
class BuildingPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 95;
    static constexpr int kObjectHelpId = 504;

    BuildingPanel(PropList* defaults, int panelClassId);
    explicit BuildingPanel(const std::vector<Object*>& selection);

    // The groups, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
    void OnButton(int id) override;
};
