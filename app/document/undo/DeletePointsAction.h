#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/base/UndoAction.h"
#include "app/document/objects/ControlPointRef.h"
#include "app/document/objects/ShapePoint.h"
#include "core/base/ObjectHandle.h"

// The deletion of selected control points ("Delete"). An outline that would keep fewer points than its minimum
// goes whole, with its dependents, instead of losing points. Redo deletes the points from last to first (a point
// the object refuses to give up leaves the action) and takes the whole objects out of the scene; Undo puts every
// point back from first to last and the whole objects into the scene again. Objects that have gone are skipped.
// An action destroyed while its whole objects are out of the scene gives them to the deferred deletion.
class DeletePointsAction : public UndoAction
{
public:
    static constexpr int kNameStringId = 5001;

    explicit DeletePointsAction(const std::vector<ControlPointRef>& selectedPoints);
    ~DeletePointsAction() override;

    void Redo() override;
    void Undo() override;

    // Points that are deleted one by one, and the objects that go whole.
    int GetPointCount() const { return static_cast<int>(points.size()); }
    int GetRemovedObjectCount() const { return static_cast<int>(removedObjects.size()); }

private:
    struct DeletedPoint
    {
        ObjectHandle object;
        int32_t index = 0;
        std::unique_ptr<ShapePoint> copy;
    };

    // Tells every object that still resolves that its outline changed.
    void NotifyShapesChanged() const;

    // By object, then by index.
    std::vector<DeletedPoint> points;
    std::vector<ObjectHandle> removedObjects;
    bool inScene = true;
};
