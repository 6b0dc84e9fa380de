#pragma once

#include <vector>

#include "app/base/UndoAction.h"
#include "app/document/undo/SelectPointsAction.h"
#include "core/math/Vec3.h"

// One drag of control points as one step of the undo stack, named after the tool's command ("Move", "Rotate",
// "Scale", or "Select" where the points could not move): Redo puts every point where the drag left it, Undo where
// it began; each then tells every object whose points moved once. Points are held by their object's handle, and
// those of objects that have gone are skipped.
class SubTransformAction : public UndoAction
{
public:
    struct PointMove
    {
        SelectPointsAction::PointHandle point;
        Vec3 basePoint;
        Vec3 newPoint;
    };

    SubTransformAction(std::vector<PointMove> moves, int commandId);

    void Redo() override;
    void Undo() override;

    const std::vector<PointMove>& GetMoves() const { return moves; }

private:
    void Apply(bool redo);

    std::vector<PointMove> moves;
};
