/*
 * Turns vertical mouse travel into one change of the scale factors, shared by the records of a
 * step; each record then limits it by its own smallest factor.
 */
#include "tools/transform/ScaleTool.h"

#include <algorithm>

#include "app/document/ToolHost.h"

ScaleTool::ScaleTool(const ObjectHandle& ownHandle) : TransformTool(ownHandle) {}

int ScaleTool::GetCommandId() const
{
    return kCommandId;
}

int ScaleTool::GetHelpContextId() const
{
    return kHelpContextId;
}

void ScaleTool::SetCursorOverSelected()
{
    SetViewCursor(kCursorOverSelected);
}

std::unique_ptr<TransformRecord> ScaleTool::CreateTransformRecord(Object& object)
{
    return std::make_unique<ScaleRecord>(object);
}

void ScaleTool::PrepareStep()
{
    // The press point shifts by the same jump as the cursor, so a wrap does not show up as mouse
    // travel.
    const ScreenPoint jump = ToolHost::Get().WrapCursor(point);
    captureStart.x += jump.x;
    captureStart.y += jump.y;
    change = static_cast<float>(captureStart.y - point.y) * kPerPixel;
}

void ScaleTool::UpdateTransformRecord(TransformRecord& record)
{
    auto& scale = static_cast<ScaleRecord&>(record);
    // The factors keep their differences; the smallest stops at the floor.
    const float smallest = std::min({scale.baseSize.x, scale.baseSize.y, scale.baseSize.z});
    // With base factors 1, 2, 3 and a change of -1.5, s becomes -0.99 and the factors end at 0.01,
    // 1.01 and 2.01.
    const float s = smallest + change < kMinFactor ? kMinFactor - smallest : change;
    scale.sizeDelta = Vec3(s, s, s);
}
