#pragma once

#include "tools/base/RotationGauge.h"
#include "tools/points/SubTransformTool.h"

// Turns the selected control points about the vertical axis through the centre of their box, as the Rotate tool
// turns objects (the same snapping and gauge).
class SubRotateTool : public SubTransformTool
{
public:
    static constexpr int kCommandId = 1308;
    static constexpr int kHelpContextId = 559;
    static constexpr int kCursor = 11;

    explicit SubRotateTool(const ObjectHandle& handle);

    BRELLOW_CLASS(SubRotateTool, SubTransformTool);

    // The point selection's drawing, then the gauge while a turn runs.
    void Draw(DrawContext& context) override;
    int GetHelpContextId() const override;
    void SetCursorOverSelected() override;
    Matrix ComputePointTransform(Object& object) override;

    const RotationGauge& GetGauge() const { return gauge; }

protected:
    int GetTransformCommandId() const override { return kCommandId; }
    void PrepareStep() override;

private:
    RotationGauge gauge;
};
