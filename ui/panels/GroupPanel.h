#pragma once

#include <vector>

#include "ui/panels/PropDlg.h"

// The panel of a selected group (object mode only): its "Ungroup" button asks the main frame for its Ungroup
// command. The request is posted, so the frame ungroups (and replaces this panel) after the click has returned.
class GroupPanel : public PropDlg
{
public:
    static constexpr int kHelpId = 547;
    // The "Ungroup" button's property id.
    static constexpr int kUngroupButton = 4;
    // The main frame's Ungroup command.
    static constexpr int kUngroupCommand = 3008;

    explicit GroupPanel(const std::vector<Object*>& selection);

    int GetHelpId() const override;
    void OnButton(int id) override;
    // "Ungroup": in object mode, the Ungroup command posted to the main frame's window (the panel's parent).
    virtual void OnPanelAction(int id);
};
