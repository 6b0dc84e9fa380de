#pragma once

#include <vector>

#include "core/math/Matrix.h"
#include "tools/points/SubSelectTool.h"

// Adds to the point selection the dragging of the selected points with the left button: a press on a selected
// point (or on an unselected one, which is selected at once as its own step) prepares one record per selected
// point, the drag maps all of them from where they were at the press, and the release makes the drag one step of
// the undo stack. Where a selected object's points can move neither in the ground plane nor vertically the tools
// only select (their command reads "Select"). Move, Rotate and Scale give the maths.
//
// SubTransformTool is abstract: its row in the class table creates nothing.
class SubTransformTool : public SubSelectTool
{
public:
    // The command of a tool whose points cannot move.
    static constexpr int kSelectOnlyCommandId = 1350;

    // One selected point of a drag: the point, where it was at the press, where the drag puts it.
    struct PointRecord
    {
        ControlPointRef point;
        Vec3 basePoint;
        Vec3 newPoint;
    };

    explicit SubTransformTool(const ObjectHandle& handle);
    ~SubTransformTool() override;

    BRELLOW_CLASS(SubTransformTool, SubSelectTool);

    bool OnLButtonDown(const ScreenPoint& point) override;
    bool OnMouseMove(const ScreenPoint& point) override;
    bool OnLButtonUp(const ScreenPoint& point) override;
    // A drag of points given up: each point goes back to where the press found it and the edits end there; nothing
    // more is recorded (a press that selected its points recorded that already).
    void CancelPress() override;
    // The tool's own command while the points can move; "Select" (1350) otherwise.
    int GetCommandId() const override;

    // The matrix that maps the points at the press to where the cursor takes them now (PrepareStep ran before).
    virtual Matrix ComputePointTransform(Object& object) = 0;

    bool CanTransform() const { return canTransform; }
    const std::vector<PointRecord>& GetRecords() const { return records; }
    const Vec3& GetPivot() const { return pivot; }
    bool IsDragStarted() const { return dragStarted; }

protected:
    // The tool's command while the points can move.
    virtual int GetTransformCommandId() const = 0;
    // What every point of one step shares, computed once before the points are mapped. Base: nothing.
    virtual void PrepareStep();
    // A drag of points runs: the capture is held for it, the rubber band is given up and no navigation drag runs.
    bool IsPointDragRunning() const;

    std::vector<PointRecord> records;
    // The centre of the box of the selected points at the press.
    Vec3 pivot;
    // The world point of the nearest selected point under the press.
    Vec3 pickPoint;
    bool dragStarted = false;
    bool canTransform = true;
};
