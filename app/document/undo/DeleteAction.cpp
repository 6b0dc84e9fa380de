/*
 * Gathers the objects to delete once, at construction, and then moves that fixed list out of and
 * into the scene. The inScene flag starts true, as the objects are still in the scene until the
 * first Redo, and it decides whether the destructor disposes of them.
 */
#include "app/document/undo/DeleteAction.h"

#include <unordered_set>

#include "app/document/Scene.h"
#include "app/document/objects/Object.h"
#include "core/base/ObjectTable.h"

DeleteAction::DeleteAction(const std::vector<Object*>& given, int nameId) : UndoAction(nameId)
{
    std::unordered_set<const Object*> listed;
    listed.reserve(given.size());
    auto append = [this, &listed](Object* object) {
        // The set keeps each object to one entry: given A and B, where A reports B and C, the list
        // becomes A, B, C.
        if (object && listed.insert(object).second)
            objects.push_back(object->handle);
    };
    for (Object* object : given)
        append(object);
    // Only the objects given report their dependents, not the dependents added.
    std::vector<Object*> dependents;
    for (Object* object : given) {
        if (!object)
            continue;
        dependents.clear();
        object->CollectDependents(dependents, -1);
        for (Object* dependent : dependents)
            append(dependent);
    }
}

DeleteAction::~DeleteAction()
{
    if (inScene)
        return;
    for (const ObjectHandle& handle : objects)
        ObjectTable::Get().DeleteObjectLater(Object::ResolveObject(handle));
}

void DeleteAction::Redo()
{
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    for (const ObjectHandle& handle : objects)
        scene->RemoveObject(Object::ResolveObject(handle));
    scene->CommitChanges(true);
    inScene = false;
}

void DeleteAction::Undo()
{
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    for (const ObjectHandle& handle : objects)
        scene->AddObject(Object::ResolveObject(handle));
    // Committed once after the loop, so the whole group is restored as one change.
    scene->CommitChanges(true);
    inScene = true;
}
