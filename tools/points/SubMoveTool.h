#pragma once

#include "core/math/Plane.h"
#include "tools/points/SubTransformTool.h"

// Drags the selected control points over the plane through the point grabbed, never past the edge of the land;
// the points of an object that lets them move only vertically rise one unit for each pixel the mouse goes up. Near
// the edge of the view the view scrolls along.
class SubMoveTool : public SubTransformTool
{
public:
    static constexpr int kCommandId = 1306;
    static constexpr int kPlaneCursor = 10;
    static constexpr int kVerticalCursor = 13;

    explicit SubMoveTool(const ObjectHandle& handle);

    BRELLOW_CLASS(SubMoveTool, SubTransformTool);

    // Whether the points move vertically (the last selected object's), the point selection's update, and the edge
    // scrolling while a drag of points runs.
    void Update() override;
    void SetCursorOverSelected() override;
    Matrix ComputePointTransform(Object& object) override;

    bool IsVerticalMode() const { return verticalMode; }

protected:
    int GetTransformCommandId() const override { return kCommandId; }
    // The step's displacement, once for all points.
    void PrepareStep() override;

private:
    void FindVerticalMode();

    Vec3 anchor;
    Plane dragPlane;
    bool anchored = false;
    bool verticalMode = false;
    Vec3 displacement;
};
