#pragma once

#include <vector>

#include "ui/panels/PropDlg.h"

// The panels of what is laid on the ground: regions, paths and overlays.

// A ground region's panel, and the base of the path, pond and stream panels: "Edit points" switches the whole scene
// into control-point editing, where "Corner sharpness" greys out until a point is picked.
class RegionPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 133;
    static constexpr int kObjectHelpId = 563;

    RegionPanel(PropList* defaults, int panelClassId);
    explicit RegionPanel(const std::vector<Object*>& selection);

    // The groups, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    // "Edit points" by its rule; "Corner sharpness" per point (the add tool's list has none).
    void Refresh() override;
    // "Edit points" toggles the scene's control-point editing.
    void OnButton(int id) override;
    virtual void OnPanelAction(int id);
};

// A path's panel: the region's rules, and its width per point.
class PathPanel : public RegionPanel
{
public:
    static constexpr int kToolHelpId = 135;
    static constexpr int kObjectHelpId = 564;

    PathPanel(PropList* defaults, int panelClassId);
    explicit PathPanel(const std::vector<Object*>& selection);

    int GetHelpId() const override;
    void Refresh() override;
};

// An overlay's panel: for the add tool, "Length" follows "Width" while "Scale evenly" is checked.
class OverlayPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 795;
    static constexpr int kObjectHelpId = 796;

    OverlayPanel(PropList* defaults, int panelClassId);
    explicit OverlayPanel(const std::vector<Object*>& selection);

    // The groups, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
};
