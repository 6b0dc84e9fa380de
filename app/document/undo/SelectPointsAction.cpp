/*
 * Switches between two recorded point selections, each kept as object handles with point indices.
 * HandlesOf converts live references for storage, and Resolve rebuilds them just before the scene
 * selects them. InsertPointAction uses the same pair to restore its earlier selection.
 */
#include "app/document/undo/SelectPointsAction.h"

#include "app/document/Scene.h"
#include "app/document/objects/Object.h"

SelectPointsAction::SelectPointsAction(const std::vector<ControlPointRef>& first,
                                       const std::vector<ControlPointRef>& second)
    : UndoAction(kNameStringId), firstPoints(HandlesOf(first)), secondPoints(HandlesOf(second))
{
}

void SelectPointsAction::Redo()
{
    if (Scene* scene = Scene::Get())
        scene->SelectPoints(Resolve(secondPoints));
}

void SelectPointsAction::Undo()
{
    if (Scene* scene = Scene::Get())
        scene->SelectPoints(Resolve(firstPoints));
}

bool SelectPointsAction::ModifiesScene() const
{
    return false;
}

// References without an object are dropped; the others keep their order.
std::vector<SelectPointsAction::PointHandle> SelectPointsAction::HandlesOf(const std::vector<ControlPointRef>& points)
{
    std::vector<PointHandle> handles;
    handles.reserve(points.size());
    for (const ControlPointRef& point : points) {
        if (point.object)
            handles.push_back(PointHandle{point.object->handle, point.index});
    }
    return handles;
}

// The object decides whether a point is kept; its index is passed on as recorded, so it fits an
// outline with the same points as at that time.
std::vector<ControlPointRef> SelectPointsAction::Resolve(const std::vector<PointHandle>& points)
{
    std::vector<ControlPointRef> refs;
    refs.reserve(points.size());
    for (const PointHandle& point : points) {
        if (Object* object = Object::ResolveObject(point.object))
            refs.emplace_back(object, point.index);
    }
    return refs;
}
