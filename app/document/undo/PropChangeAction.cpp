/*
 * Stores one old value per object and a single new text shared by them all. The constructor must
 * run while the old values are still in place, and SetNewValue must follow before Redo, because
 * the new text starts empty. Both directions go through InRecordedMode, which swaps the scene's
 * editing mode around the writes.
 */
#include "app/document/undo/PropChangeAction.h"

#include "app/document/Scene.h"
#include "app/document/objects/Object.h"

PropChangeAction::PropChangeAction(const std::vector<Object*>& selection, int id)
    : UndoAction(kNameStringId), propertyId(id)
{
    entries.reserve(selection.size());
    for (Object* object : selection) {
        if (!object)
            continue;
        Entry entry;
        entry.handle = object->handle;
        object->GetPropertyText(propertyId, entry.oldValue, &entry.oldBlob);
        entries.push_back(std::move(entry));
    }
    // The values above were read in this same mode, so Undo writes them back to where they came
    // from.
    if (Scene* scene = Scene::Get())
        subObjectMode = scene->IsSubObjectMode();
}

template <class Apply>
void PropChangeAction::InRecordedMode(Apply apply)
{
    Scene* scene = Scene::Get();
    const bool before = scene ? scene->IsSubObjectMode() : false;
    if (scene)
        scene->SetSubObjectMode(subObjectMode);
    apply();
    if (scene)
        scene->SetSubObjectMode(before);
}

void PropChangeAction::Redo()
{
    InRecordedMode([this] {
        for (const Entry& entry : entries)
            if (Object* object = Object::ResolveObject(entry.handle))
                object->SetPropertyText(propertyId, newValue, nullptr);
    });
}

void PropChangeAction::Undo()
{
    InRecordedMode([this] {
        // An object without a raw value gets null, which leaves its old text as the only source.
        for (const Entry& entry : entries)
            if (Object* object = Object::ResolveObject(entry.handle))
                object->SetPropertyText(propertyId, entry.oldValue, entry.oldBlob.IsEmpty() ? nullptr : &entry.oldBlob);
    });
}
