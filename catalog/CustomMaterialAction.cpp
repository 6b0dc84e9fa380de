/*
 * Applies one edited material list to several objects and can take it back. EditCustomMaterials
 * runs the dialog, then builds the action, whose constructor copies each object's present list.
 * Redo and Undo resolve the stored handles afresh on every run.
 */
#include "catalog/CustomMaterialAction.h"

#include <QDialog>

#include "app/base/App.h"
#include "app/document/objects/Object.h"
#include "catalog/CustomMaterialDlg.h"
#include "core/base/ClassTable.h"
#include "objects/plants/models/Accessory.h"

CustomMaterialAction::CustomMaterialAction(const std::vector<Object*>& objects, const CustomMaterialList& edited)
    : UndoAction(kNameStringId), newMaterials(edited)
{
    entries.reserve(objects.size());
    for (Object* object : objects) {
        if (!object)
            continue;
        Entry entry;
        entry.handle = object->handle;
        object->GetCustomMaterials(entry.before);
        entries.push_back(std::move(entry));
    }
}

void CustomMaterialAction::Redo()
{
    for (const Entry& entry : entries)
        if (Object* object = Object::ResolveObject(entry.handle))
            object->SetCustomMaterials(newMaterials);
}

void CustomMaterialAction::Undo()
{
    for (const Entry& entry : entries)
        if (Object* object = Object::ResolveObject(entry.handle))
            object->SetCustomMaterials(entry.before);
}

bool EditCustomMaterials(const std::vector<Object*>& objects, CustomMaterialList& list)
{
    // Only the first object's kind is checked, because the cast below and the dialog's model
    // depend on it alone.
    if (objects.empty() || !objects.front() || !objects.front()->IsKindOf(ClassIds::Accessory))
        return false;
    auto* first = static_cast<Accessory*>(objects.front());
    CustomMaterialList result;
    {
        CustomMaterialDlg dialog(list, first->GetModel());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        result = dialog.GetMaterials();
    }
    // Built before any object changes, since the constructor reads the "before" lists. result is
    // copied here, so the move into list has to come afterwards.
    App::Get().AddUndoAction(std::make_unique<CustomMaterialAction>(objects, result));
    list = std::move(result);
    return true;
}
