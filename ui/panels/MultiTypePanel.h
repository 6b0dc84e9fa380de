#pragma once

#include "ui/panels/PropDlg.h"

// The panel of a selection of objects of several classes: no properties, only the title "Multiple Types Selected".
class MultiTypePanel : public PropDlg
{
public:
    // "Multiple Types Selected".
    static constexpr int kTitleStringId = 1643;

    MultiTypePanel();

    // The empty panel's window, then the one title row.
    void CreateControls() override;
    // The panel shows something: the frame does not take it for the empty panel.
    bool IsEmpty() const override { return false; }
};
