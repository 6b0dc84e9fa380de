/*
 * Each mouse step takes one reading from the gauge in PrepareStep, and UpdateTransformRecord then
 * copies that angle into the record, so the whole selection turns by the same amount.
 */
#include "tools/transform/RotateTool.h"

RotateTool::RotateTool(const ObjectHandle& ownHandle) : TransformTool(ownHandle) {}

void RotateTool::Draw(DrawContext& context)
{
    TransformTool::Draw(context);
    if (IsObjectDragRunning() && gauge.IsComputed())
        gauge.Draw(context);
}

int RotateTool::GetCommandId() const
{
    return kCommandId;
}

int RotateTool::GetHelpContextId() const
{
    return kHelpContextId;
}

void RotateTool::SetCursorOverSelected()
{
    SetViewCursor(kCursorOverSelected);
}

std::unique_ptr<TransformRecord> RotateTool::CreateTransformRecord(Object& object)
{
    return std::make_unique<RotateRecord>(object);
}

void RotateTool::PrepareStep()
{
    // dragStarted is still false only during a drag's first step, so the gauge is reset once per
    // drag.
    if (!dragStarted)
        gauge.Reset();
    gauge.Compute(captureStart, point, pivot);
}

void RotateTool::UpdateTransformRecord(TransformRecord& record)
{
    static_cast<RotateRecord&>(record).angleDelta = gauge.GetAngle();
}
