/*
 * Moves a fixed set of pasted objects, together with their kept text records, into and out of the
 * scene. The objects exist before the action does, and Redo is what first adds them here. Both
 * directions commit their changes before updating inScene, which decides who disposes of the
 * objects.
 */
#include "app/document/undo/PasteAction.h"

#include <utility>

#include "app/document/Scene.h"
#include "app/document/objects/Object.h"
#include "app/document/undo/SelectAction.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"

PasteAction::PasteAction(const std::vector<Object*>& previous, const std::vector<Object*>& objects,
                         KeptRecords keptRecords)
    : UndoAction(kNameStringId), previousSelection(SelectAction::HandlesOf(previous)),
      pasted(SelectAction::HandlesOf(objects)), kept(std::move(keptRecords))
{
    Scene* scene = Scene::Get();
    for (Object* object : objects) {
        if (!object)
            continue;
        if (scene)
            scene->GetObjects().SetClassHidden(object->GetClassId(), false);
        object->SetSelected(true);
    }
}

PasteAction::~PasteAction()
{
    // Objects that are in the scene stay there when the action goes; the flag starts false, which
    // covers an action that was never redone.
    if (inScene)
        return;
    for (const ObjectHandle& handle : pasted)
        ObjectTable::Get().DeleteObjectLater(Object::ResolveObject(handle));
}

void PasteAction::Redo()
{
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    scene->SetTool(ClassIds::MoveTool);
    scene->SelectNone();
    // The objects are added without the immediate flag that the group actions pass, and one commit
    // follows the whole batch.
    for (const ObjectHandle& handle : pasted)
        scene->AddObject(Object::ResolveObject(handle));
    scene->GetObjects().AddKeptRecords(kept);
    scene->CommitChanges(true);
    inScene = true;
}

void PasteAction::Undo()
{
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    for (const ObjectHandle& handle : pasted)
        scene->RemoveObject(Object::ResolveObject(handle));
    scene->GetObjects().RemoveKeptRecords(kept);
    scene->CommitChanges(true);
    inScene = false;
    scene->SetTool(ClassIds::MoveTool);
    // The old selection is restored last, after the pasted objects are out and the tool has
    // changed.
    scene->Select(SelectAction::Resolve(previousSelection));
}
