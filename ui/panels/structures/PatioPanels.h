#pragma once

#include <vector>

#include "ui/panels/PropDlg.h"

class UIElement;

// A patio's panel: "Edit points" is off in the add tool's panel and, over patios, down exactly while the scene edits
// control points.
class PatioPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 894;
    static constexpr int kObjectHelpId = 895;

    PatioPanel(PropList* defaults, int panelClassId);
    explicit PatioPanel(const std::vector<Object*>& selection);

    // The groups, the toggle kept at hand, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
    void OnButton(int id) override;

private:
    UIElement* editPoints = nullptr;
};

// The panel of patio stairs: "Total height" is open unless "Auto-calculate height" is checked (unchecked or mixed
// open it), since a measured height is not typed.
class PatioStairsPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 896;
    static constexpr int kObjectHelpId = 897;

    PatioStairsPanel(PropList* defaults, int panelClassId);
    explicit PatioStairsPanel(const std::vector<Object*>& selection);

    // The groups, the check box and the height kept at hand, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
    void OnButton(int id) override;

private:
    UIElement* autoHeight = nullptr;
    UIElement* totalHeight = nullptr;
};
