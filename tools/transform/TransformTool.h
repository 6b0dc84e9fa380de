#pragma once

#include <memory>
#include <vector>

#include "tools/select/SelectTool.h"
#include "tools/transform/TransformRecord.h"

// Adds to the selection tool the dragging of the selected objects with the left button: a press on a selected
// object (without SHIFT) prepares one record per selected object, the drag changes all of them together, each step
// from their state at the press, and the release makes the drag one step of the undo stack, named after the tool's
// command. A press elsewhere, or one that does not move, selects as the selection tool does. Move, Rotate and Scale
// give the maths.
//
// TransformTool is abstract: its row in the class table creates nothing.
class TransformTool : public SelectTool
{
public:
    explicit TransformTool(const ObjectHandle& handle);
    // Records still held (a press without a drag) are deleted.
    ~TransformTool() override;

    BRELLOW_CLASS(TransformTool, SelectTool);

    bool OnLButtonDown(const ScreenPoint& point) override;
    bool OnMouseMove(const ScreenPoint& point) override;
    bool OnLButtonUp(const ScreenPoint& point) override;
    // A drag of the objects given up: each goes back to where the press found it and its edit ends there; nothing
    // is recorded.
    void CancelPress() override;

    // A new record of the tool's kind for the object.
    virtual std::unique_ptr<TransformRecord> CreateTransformRecord(Object& object) = 0;
    // Sets the record's change from the step's cursor (PrepareStep ran before).
    virtual void UpdateTransformRecord(TransformRecord& record) = 0;

    // The drag in progress (tests and benchmarks).
    const std::vector<std::unique_ptr<TransformRecord>>& GetRecords() const { return records; }
    bool IsDragStarted() const { return dragStarted; }
    const Vec3& GetPivot() const { return pivot; }
    const Vec3& GetPickPoint() const { return pickPoint; }

protected:
    // What every record of one step shares, from the cursor: computed once before the records are updated. Base:
    // nothing.
    virtual void PrepareStep();
    // An object drag runs: the capture is held for it, the rubber band is given up and no navigation drag runs.
    bool IsObjectDragRunning() const;

    std::vector<std::unique_ptr<TransformRecord>> records;
    // The world point of the nearest pick hit under the press.
    Vec3 pickPoint;
    // The mean position of the selected objects at the press.
    Vec3 pivot;
    // The objects' edit has begun (the first step past the threshold).
    bool dragStarted = false;
};
