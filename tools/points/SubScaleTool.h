#pragma once

#include "tools/points/SubTransformTool.h"

// Scales the selected control points about the centre of their box: moving the mouse up by 300 pixels makes the
// factor 5, down shrinks it, never below 0.01.
class SubScaleTool : public SubTransformTool
{
public:
    static constexpr int kCommandId = 1309;
    static constexpr int kHelpContextId = 560;
    static constexpr int kCursor = 12;
    static constexpr float kPerPixel = 0.0033333334f * 400.0f * 0.01f;
    static constexpr float kMinFactor = 0.01f;

    explicit SubScaleTool(const ObjectHandle& handle);

    BRELLOW_CLASS(SubScaleTool, SubTransformTool);

    int GetHelpContextId() const override;
    void SetCursorOverSelected() override;
    Matrix ComputePointTransform(Object& object) override;

protected:
    int GetTransformCommandId() const override { return kCommandId; }
};
