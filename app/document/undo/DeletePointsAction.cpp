/*
 * Splits the selected points by object at construction: either single points go, each with a copy
 * for Undo, or the whole object goes with its dependents. Redo and Undo handle the points first,
 * then notify the shapes, then move the whole objects and commit. The order of the points list
 * matters to all of these steps.
 */
#include "app/document/undo/DeletePointsAction.h"

#include <algorithm>
#include <unordered_set>

#include "app/document/Scene.h"
#include "app/document/objects/Object.h"
#include "core/base/ObjectTable.h"

DeletePointsAction::DeletePointsAction(const std::vector<ControlPointRef>& selectedPoints) : UndoAction(kNameStringId)
{
    std::vector<ControlPointRef> sorted;
    for (const ControlPointRef& point : selectedPoints) {
        if (point.object)
            sorted.push_back(point);
    }
    // Sorting brings the points of one object together for the run loop below, and dropping
    // duplicates keeps a point selected twice from counting twice against the minimum.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

    std::unordered_set<const Object*> removed;
    auto removeWhole = [this, &removed](Object* object) {
        if (object && removed.insert(object).second)
            removedObjects.push_back(object->handle);
    };
    for (size_t first = 0; first < sorted.size();) {
        Object* object = sorted[first].object;
        size_t end = first;
        while (end < sorted.size() && sorted[end].object == object)
            ++end;
        const int count = static_cast<int>(end - first);
        // With 5 points and a minimum of 3, deleting 2 leaves 3 and stays a point deletion;
        // deleting 3 leaves 2 and takes the whole object.
        if (object->GetNumPoints() - count < object->GetMinPoints()) {
            // Too few points would be left: the object goes whole, with its dependents.
            removeWhole(object);
            std::vector<Object*> dependents;
            object->CollectDependents(dependents, -1);
            for (Object* dependent : dependents)
                removeWhole(dependent);
        } else {
            for (size_t i = first; i < end; ++i)
                points.push_back(DeletedPoint{object->handle, sorted[i].index, object->CopyPoint(sorted[i].index)});
        }
        first = end;
    }
}

DeletePointsAction::~DeletePointsAction()
{
    if (inScene)
        return;
    for (const ObjectHandle& handle : removedObjects)
        ObjectTable::Get().DeleteObjectLater(Object::ResolveObject(handle));
}

void DeletePointsAction::Redo()
{
    // Last to first, so the indices of the points still to go stay right.
    for (size_t i = points.size(); i-- > 0;) {
        Object* object = Object::ResolveObject(points[i].object);
        if (!object)
            continue;
        // A refused deletion drops its entry, so Undo does not insert a point that never went.
        // Walking backwards, the erase shifts only entries already handled.
        if (!object->DeletePoint(points[i].index, false))
            points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
    }
    NotifyShapesChanged();
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    scene->SetChanged();
    for (const ObjectHandle& handle : removedObjects)
        scene->RemoveObject(Object::ResolveObject(handle));
    scene->CommitChanges(true);
    inScene = false;
}

void DeletePointsAction::Undo()
{
    // First to last, the reverse of Redo: with points 1 and 3 of five deleted, 1 goes back first,
    // which makes index 3 right again for the second.
    for (const DeletedPoint& point : points) {
        Object* object = Object::ResolveObject(point.object);
        if (object && point.copy)
            object->InsertPoint(point.index, *point.copy, false);
    }
    NotifyShapesChanged();
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    scene->SetChanged();
    for (const ObjectHandle& handle : removedObjects)
        scene->AddObject(Object::ResolveObject(handle));
    scene->CommitChanges(true);
    inScene = true;
}

// Calls OnShapeChanged once for each run of entries with the same object, not once a point,
// relying on the grouping made by the constructor.
void DeletePointsAction::NotifyShapesChanged() const
{
    const Object* last = nullptr;
    for (const DeletedPoint& point : points) {
        Object* object = Object::ResolveObject(point.object);
        if (object && object != last)
            object->OnShapeChanged();
        last = object;
    }
}
