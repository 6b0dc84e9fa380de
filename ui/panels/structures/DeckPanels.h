#pragma once

#include <vector>

#include "ui/panels/PropDlg.h"

// A deck's panel: "Edit points" and "Railing", which puts railings on the edited segments. In the add tool's panel
// "Edit points" is off and "Railing" sets the railings of a new deck; over a selection "Railing" is open outside
// point editing (it then sets every edge) and, while control points are edited, only when a segment of a selected
// deck has both its points selected.
class DeckPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 99;
    static constexpr int kObjectHelpId = 535;

    DeckPanel(PropList* defaults, int panelClassId);
    explicit DeckPanel(const std::vector<Object*>& selection);

    // The groups, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
    void OnButton(int id) override;
};

// The panel of deck stairs: "Total height" is open unless "Auto-calculate height" is checked (a mixed selection
// opens it).
class DeckStairsPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 100;
    static constexpr int kObjectHelpId = 536;

    DeckStairsPanel(PropList* defaults, int panelClassId);
    explicit DeckStairsPanel(const std::vector<Object*>& selection);

    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
    void OnButton(int id) override;
};
