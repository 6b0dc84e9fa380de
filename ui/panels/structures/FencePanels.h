#pragma once

#include <string>
#include <vector>

#include "ui/panels/PropDlg.h"

// A fence's panel: the style and material pickers, "Stepped", "Switch sides", "Edit points" (by the edit-points
// rule), the advanced style values and "Save style...", which writes the current style as a style file into the
// style folder, where the style picker lists it.
class FencePanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 98;
    static constexpr int kObjectHelpId = 534;

    FencePanel(PropList* defaults, int panelClassId);
    explicit FencePanel(const std::vector<Object*>& selection);

    // The groups, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
    void OnButton(int id) override;

    // "Save style...": the save dialog in the style folder, then the first fence of the selection writes its style
    // there. False when the dialog was cancelled or the file could not be written (an error box says which).
    bool SaveStyle();
};

// A gate's panel: the model, the width, the open angle and the hinge side; no rules.
class FenceGatePanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 780;
    static constexpr int kObjectHelpId = 781;

    FenceGatePanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}
    explicit FenceGatePanel(const std::vector<Object*>& objects) : PropDlg(objects) {}
    int GetHelpId() const override;
};

// The property line's panel: the colour, "Edit points" (by the edit-points rule), and the area and acres.
class LotBoundaryPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 152;
    static constexpr int kObjectHelpId = 575;

    LotBoundaryPanel(PropList* defaults, int panelClassId);
    explicit LotBoundaryPanel(const std::vector<Object*>& selection);

    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
    void OnButton(int id) override;
};
