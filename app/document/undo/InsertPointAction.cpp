/*
 * Repeats a point insertion by casting the stored pick ray again, and carries the resulting index
 * from Redo to Undo. The constructor captures the point selection as handles, so it has to run
 * before that selection changes.
 */
#include "app/document/undo/InsertPointAction.h"

#include "app/document/Scene.h"
#include "app/document/objects/Object.h"
#include "core/geometry/RayQuery.h"

InsertPointAction::InsertPointAction(Object& target, const Vec3& start, const Vec3& end, const Vec3& hitPoint,
                                     int32_t asked)
    : UndoAction(kNameStringId), object(target.handle), rayStart(start), rayEnd(end), hit(hitPoint), askedIndex(asked)
{
    if (Scene* scene = Scene::Get()) {
        std::vector<ControlPointRef> selected;
        scene->GetSelectedPoints(selected);
        previousPoints = SelectPointsAction::HandlesOf(selected);
    }
}

void InsertPointAction::Redo()
{
    insertedIndex = -1;
    if (Scene* scene = Scene::Get())
        scene->ClearPointSelection();
    Object* target = Object::ResolveObject(object);
    if (!target)
        return;
    RayQuery query(rayStart, rayEnd, RayQuery::kEverything);
    insertedIndex = target->InsertPointAt(query, 0);
}

void InsertPointAction::Undo()
{
    Object* target = Object::ResolveObject(object);
    // An index of -1 means that there is no inserted point to delete; the old selection still
    // comes back.
    if (target && insertedIndex >= 0)
        target->DeletePoint(insertedIndex, true);
    insertedIndex = -1;
    // The remembered indices date from before the insertion, so the point has to be deleted first.
    if (Scene* scene = Scene::Get())
        scene->SelectPoints(SelectPointsAction::Resolve(previousPoints));
}
