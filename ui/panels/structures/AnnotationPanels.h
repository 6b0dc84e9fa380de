#pragma once

#include <vector>

#include "ui/panels/PropDlg.h"

// A dimension chain's panel: "Edit points" is off in the add tool's panel and, over a selection, down exactly while
// the scene edits control points.
class DimensionPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 158;
    static constexpr int kObjectHelpId = 578;

    DimensionPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}
    explicit DimensionPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

    // The groups, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
    void OnButton(int id) override;
};

// A text label's panel: the plain panel with the labels' help topics.
class TextPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 157;
    static constexpr int kObjectHelpId = 577;

    TextPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}
    explicit TextPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

    int GetHelpId() const override;
};
