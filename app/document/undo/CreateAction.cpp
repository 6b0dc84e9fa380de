/*
 * Keeps a created object and the earlier selection as handles and resolves them on each Redo and
 * Undo, with inScene recording which side owns the object.
 */
#include "app/document/undo/CreateAction.h"

#include "app/document/Scene.h"
#include "app/document/objects/Object.h"
#include "app/document/undo/SelectAction.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"

CreateAction::CreateAction(const std::vector<Object*>& previous, Object* created, int nameId)
    : UndoAction(nameId), object(created), previousSelection(SelectAction::HandlesOf(previous))
{
    if (!created)
        return;
    if (Scene* scene = Scene::Get())
        scene->GetObjects().SetClassHidden(created->GetClassId(), false);
    created->SetSelected(true);
}

CreateAction::~CreateAction()
{
    // True also when Redo never ran, since inScene starts false: the object was then never handed
    // to the scene.
    if (!inScene)
        ObjectTable::Get().DeleteObjectLater(Object::ResolveObject(object));
}

void CreateAction::Redo()
{
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    scene->SelectNone();
    if (Object* created = Object::ResolveObject(object))
        scene->AddObject(created, true);
    inScene = true;
}

void CreateAction::Undo()
{
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    if (Object* created = Object::ResolveObject(object))
        scene->RemoveObject(created, true);
    inScene = false;
    scene->SetTool(ClassIds::MoveTool);
    // Selected last, after the object is out and the tool has changed, so this selection is the
    // final state.
    scene->Select(SelectAction::Resolve(previousSelection));
}
