/*
 * Rotates control points about pivot: PrepareStep feeds the gauge the press, the cursor and the
 * pivot, and ComputePointTransform turns the gauge's angle into a matrix.
 */
#include "tools/points/SubRotateTool.h"

SubRotateTool::SubRotateTool(const ObjectHandle& ownHandle) : SubTransformTool(ownHandle) {}

void SubRotateTool::Draw(DrawContext& context)
{
    SubTransformTool::Draw(context);
    if (IsPointDragRunning() && dragStarted && gauge.IsComputed())
        gauge.Draw(context);
}

int SubRotateTool::GetHelpContextId() const
{
    return kHelpContextId;
}

void SubRotateTool::SetCursorOverSelected()
{
    SetViewCursor(kCursor);
}

void SubRotateTool::PrepareStep()
{
    if (!dragStarted)
        gauge.Reset();
    gauge.Compute(captureStart, point, pivot);
}

Matrix SubRotateTool::ComputePointTransform(Object&)
{
    Matrix matrix;
    // Pivot goes to the origin, the turn happens there, and pivot goes back, so it stays fixed.
    matrix.Translate(-pivot);
    matrix.RotateY(gauge.GetAngle());
    matrix.Translate(pivot);
    return matrix;
}
