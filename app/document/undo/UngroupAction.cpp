/*
 * Takes existing groups apart and restores them, holding them by handle so that the same group
 * objects return on Undo. While they are out of the scene, inScene is false and the destructor has
 * to dispose of them.
 */
#include "app/document/undo/UngroupAction.h"

#include "app/document/Scene.h"
#include "app/document/objects/Group.h"
#include "core/base/ObjectTable.h"

UngroupAction::UngroupAction(const std::vector<Object*>& given) : UndoAction(kNameStringId)
{
    for (Object* object : given)
        if (Group::Cast(object))
            groups.push_back(object->handle);
}

UngroupAction::~UngroupAction()
{
    // The flag starts true because the groups are in use until the first Redo.
    if (inScene)
        return;
    for (const ObjectHandle& handle : groups)
        ObjectTable::Get().DeleteObjectLater(Group::Cast(handle.Resolve()));
}

void UngroupAction::Redo()
{
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    for (const ObjectHandle& handle : groups) {
        if (Group* group = Group::Cast(handle.Resolve())) {
            group->DetachMembers();
            scene->RemoveObject(group, true);
        }
    }
    inScene = false;
}

void UngroupAction::Undo()
{
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    for (const ObjectHandle& handle : groups) {
        if (Group* group = Group::Cast(handle.Resolve())) {
            // This mirrors Redo backwards: the group returns first, then takes its members.
            scene->AddObject(group, true);
            group->AttachMembers();
        }
    }
    inScene = true;
}
