/*
 * Turns the vertical mouse travel since the press into one uniform factor about pivot.
 */
#include "tools/points/SubScaleTool.h"

SubScaleTool::SubScaleTool(const ObjectHandle& ownHandle) : SubTransformTool(ownHandle) {}

int SubScaleTool::GetHelpContextId() const
{
    return kHelpContextId;
}

void SubScaleTool::SetCursorOverSelected()
{
    SetViewCursor(kCursor);
}

Matrix SubScaleTool::ComputePointTransform(Object&)
{
    // kPerPixel is about 0.0133, so 30 pixels down give 1 - 0.4 = 0.6.
    float factor = 1.0f + static_cast<float>(captureStart.y - point.y) * kPerPixel;
    // At 75 pixels down the formula reaches zero and beyond that it would mirror the points; the
    // floor keeps the factor positive.
    if (factor <= kMinFactor)
        factor = kMinFactor;
    Matrix matrix;
    matrix.Translate(-pivot);
    matrix.ScaleBy(Vec3(factor, factor, factor));
    matrix.Translate(pivot);
    return matrix;
}
