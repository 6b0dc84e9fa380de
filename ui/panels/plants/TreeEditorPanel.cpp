/*
 * Turns a press of the save button into one Export call for each selected designer, passing over
 * objects of other classes.
 */
#include "ui/panels/plants/TreeEditorPanel.h"

#include "objects/plants/designers/TreeEditor.h"

TreeEditorPanel::TreeEditorPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

TreeEditorPanel::TreeEditorPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void TreeEditorPanel::OnButton(int id)
{
    if (id == TreeEditor::kPropSave)
        OnPanelAction();
}

void TreeEditorPanel::OnPanelAction()
{
    for (Object* object : GetSelection()) {
        if (!object->IsKindOf(ClassIds::TreeEditor))
            continue;
        // With three designers selected and false from the second, the third is not exported.
        if (!static_cast<TreeEditor*>(object)->Export({}))
            return;
    }
}
