#pragma once

#include <vector>

#include "ui/panels/PropDlg.h"

// The panels of what is built along an outline on the ground: edgings and retaining walls.

// An edging's panel: "Edit points", and "Width", "Corner sharpness" and "Height" per point.
class EdgingPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 136;
    static constexpr int kObjectHelpId = 565;

    EdgingPanel(PropList* defaults, int panelClassId);
    explicit EdgingPanel(const std::vector<Object*>& selection);

    // The groups, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
    void OnButton(int id) override;
    virtual void OnPanelAction(int id);
};

// A retaining wall's panel: "Edit points", "Wall width" and "Corner sharpness" per point, and "Wall height", which the
// wall takes from the ground while "Auto wall height" is checked and from its level in control-point editing while
// "Level" is.
class RetWallPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 101;
    static constexpr int kObjectHelpId = 537;

    RetWallPanel(PropList* defaults, int panelClassId);
    explicit RetWallPanel(const std::vector<Object*>& selection);

    // The groups, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
    void OnButton(int id) override;
    virtual void OnPanelAction(int id);
};
