/*
 * Keeps one group reachable by handle across undo and redo. The constructor creates, fills and
 * selects it but doesn't add it to the scene, so Redo has to run first. The inScene flag then
 * tells the destructor whether the action still has to dispose of the group.
 */
#include "app/document/undo/GroupAction.h"

#include "app/document/Scene.h"
#include "app/document/objects/Group.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"

GroupAction::GroupAction(const std::vector<Object*>& objects) : UndoAction(kNameStringId)
{
    Group* made = Group::Cast(ObjectTable::Get().CreateObject(ClassIds::Group));
    if (!made)
        return;
    group = made->handle;
    made->SetMembers(objects);
    made->SetSelected(true);
}

GroupAction::~GroupAction()
{
    // inScene starts false, so an action destroyed before its first Redo also hands over its
    // group.
    if (!inScene)
        ObjectTable::Get().DeleteObjectLater(GetGroup());
}

Group* GroupAction::GetGroup() const
{
    return Group::Cast(group.Resolve());
}

void GroupAction::Redo()
{
    Scene* scene = Scene::Get();
    Group* made = GetGroup();
    if (!scene || !made)
        return;
    made->AttachMembers();
    scene->AddObject(made, true);
    inScene = true;
}

void GroupAction::Undo()
{
    Scene* scene = Scene::Get();
    Group* made = GetGroup();
    if (!scene || !made)
        return;
    made->DetachMembers();
    scene->RemoveObject(made, true);
    inScene = false;
}
