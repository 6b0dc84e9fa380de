#pragma once

#include <vector>

#include "ui/panels/PropDlg.h"

// The panel of the tree and shrub designers, over a selection or over a designer class's defaults. Its "Save..."
// button writes every selected designer's model in turn, each to the file its own dialog asks for, and stops at the
// first one that is cancelled or fails.
class TreeEditorPanel : public PropDlg
{
public:
    TreeEditorPanel(PropList* defaults, int panelClassId);
    explicit TreeEditorPanel(const std::vector<Object*>& selection);

    void OnButton(int id) override;
    // "Save...": the selected designers' models in selection order.
    virtual void OnPanelAction();
};
