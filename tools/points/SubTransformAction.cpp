/*
 * Writes a finished drag's points back in either direction. Redo and Undo differ only in which
 * stored position Apply takes.
 */
#include "tools/points/SubTransformAction.h"

#include <algorithm>

#include "app/document/SceneShell.h"
#include "app/document/objects/Object.h"

SubTransformAction::SubTransformAction(std::vector<PointMove> pointMoves, int commandId)
    : UndoAction(commandId), moves(std::move(pointMoves))
{
}

void SubTransformAction::Redo()
{
    Apply(true);
}

void SubTransformAction::Undo()
{
    Apply(false);
}

void SubTransformAction::Apply(bool redo)
{
    std::vector<Object*> changed;
    for (const PointMove& move : moves) {
        Object* object = Object::ResolveObject(move.point.object);
        if (!object)
            continue;
        // SetPoint stands first in the condition so that it runs for every resolved move, even
        // when its object is already listed.
        if (object->SetPoint(move.point.index, redo ? move.newPoint : move.basePoint, false) &&
            std::find(changed.begin(), changed.end(), object) == changed.end())
            changed.push_back(object);
    }
    // Objects are told only after all points are written, so none reacts to a half-restored shape.
    for (Object* object : changed)
        object->OnShapeChanged();
    SceneShell::Get().MarkViewportDirty();
}
