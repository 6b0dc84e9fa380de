/*
 * Drives the panels of placed models and standing pictures. The model panel looks up its alignment
 * and tilt groups once, when the base has built them; each refresh then greys the tilts by the
 * alignment box and the materials button by the selection. A press of that button gathers the
 * selection's materials and hands them to the dialog. The thin kinds change only the help topics,
 * and the picture panel ties its height to its aspect box.
 */
#include "ui/panels/plants/ModelPanels.h"

#include "app/controls/Checkbox.h"
#include "app/controls/MarkButton.h"
#include "app/document/objects/Object.h"
#include "core/base/ClassTable.h"
#include "engine/model/Model.h"
#include "objects/plants/models/Accessory.h"
#include "objects/plants/models/CustomMaterialList.h"
#include "objects/plants/models/Picture.h"
#include "ui/panels/ValueGroups.h"

// ---- ModelPanel

ModelPanel::ModelPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

ModelPanel::ModelPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void ModelPanel::CreateControls()
{
    PropDlg::CreateControls();
    align = FindGroup(Accessory::kPropAlign);
    rotateX = FindGroup(Accessory::kPropAngleX);
    rotateZ = FindGroup(Accessory::kPropAngleZ);
    // Comes after the lookups, since Refresh leaves the tilts alone while one of the three
    // pointers is null.
    Refresh();
}

int ModelPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void ModelPanel::Refresh()
{
    PropDlg::Refresh();
    if (align && rotateX && rotateZ) {
        // Checked or mixed: the terrain gives the tilts of (some of) the models.
        const auto* check = dynamic_cast<UICheckbox*>(align);
        // An align group that is not a check box gives false here, which greys both tilts.
        const bool free = check && check->GetBox()->GetState() == MarkButton::kUnchecked;
        EnableGroup(rotateX, free);
        EnableGroup(rotateZ, free);
    }
    // The test also guards OneModelFile, which takes the front of the selection and so needs at
    // least one object.
    if (!GetSelection().empty())
        EnableGroup(Accessory::kPropMaterials, OneModelFile() && PanelDialogs::Get().HasCustomMaterialsDialog());
}

// Compares each object's file name with the first one's. An object that is not an accessory, or
// has no model, counts as an empty name: two such objects match each other, but one of them beside
// a model named "oak" gives false.
bool ModelPanel::OneModelFile() const
{
    const std::vector<Object*> objects = GetSelection();
    const auto fileOf = [](Object* object) {
        Model* model = object->IsKindOf(ClassIds::Accessory) ? static_cast<Accessory*>(object)->GetModel() : nullptr;
        return model ? model->GetName() : std::string();
    };
    const std::string first = fileOf(objects.front());
    for (size_t i = 1; i < objects.size(); ++i)
        if (fileOf(objects[i]) != first)
            return false;
    return true;
}

void ModelPanel::OnButton(int id)
{
    if (id == Accessory::kPropMaterials)
        OnPanelAction(id);
}

void ModelPanel::OnPanelAction(int)
{
    if (IsDefaultPropsMode())
        return;
    const std::vector<Object*> objects = GetSelection();
    if (objects.empty())
        return;
    CustomMaterialList materials;
    CollectCustomMaterials(objects, materials);
    PanelDialogs::Get().EditCustomMaterials(objects, materials);
}

// ---- The thin kinds

int PlantPanel::GetHelpId() const
{
    // The constants are found by the class this body belongs to, so the override is needed
    // although its text equals the base's: without it a plant would get ModelPanel's 138 and 567
    // instead of 423 and 571.
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

int RockPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

int ColumnPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

int LightPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

// ---- PicturePanel

PicturePanel::PicturePanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

PicturePanel::PicturePanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void PicturePanel::CreateControls()
{
    PropDlg::CreateControls();
    Refresh();
}

int PicturePanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void PicturePanel::Refresh()
{
    PropDlg::Refresh();
    // Over a selection the height group stays as the base refresh left it, whatever the aspect box
    // shows.
    if (IsDefaultPropsMode())
        EnableGroup(Picture::kPropHeight, !IsChecked(Picture::kPropAspect));
}
