#pragma once

#include <vector>

#include "ui/panels/PropDlg.h"

// The jumping jet's and the sprinkler head's panels: the plain panel with their own help topics.
class JumpingJetPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 163;
    static constexpr int kObjectHelpId = 583;
    using PropDlg::PropDlg;
    int GetHelpId() const override;
};

class SprinklerHeadPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 799;
    static constexpr int kObjectHelpId = 817;
    using PropDlg::PropDlg;
    int GetHelpId() const override;
};

// A sprinkler line's panel: "Edit points".
class SprinklerLinePanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 797;
    static constexpr int kObjectHelpId = 798;

    SprinklerLinePanel(PropList* defaults, int panelClassId);
    explicit SprinklerLinePanel(const std::vector<Object*>& selection);

    // The groups, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
    void OnButton(int id) override;
    virtual void OnPanelAction(int id);
};
