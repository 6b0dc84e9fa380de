#pragma once

#include "app/document/tools/ToolCommands.h"
#include "tools/transform/TransformTool.h"

// Scales the selected objects about their mean position (the Scale command, key S): moving the mouse up by 300
// pixels adds 4 to every scale factor of each object, down takes it away, until the smallest factor reaches 0.01.
// The cursor wraps at the view's edge, so the drag goes on past it.
class ScaleTool : public TransformTool
{
public:
    static constexpr int kCommandId = ToolCommands::kScale;
    static constexpr int kHelpContextId = 544;
    static constexpr int kCursorOverSelected = 4;
    // The change of the scale factors per pixel of upward movement.
    static constexpr float kPerPixel = 0.0033333334f * 400.0f * 0.01f;
    // No scale factor goes below this.
    static constexpr float kMinFactor = 0.01f;

    explicit ScaleTool(const ObjectHandle& handle);

    BRELLOW_CLASS(ScaleTool, TransformTool);

    int GetCommandId() const override;
    int GetHelpContextId() const override;
    void SetCursorOverSelected() override;
    std::unique_ptr<TransformRecord> CreateTransformRecord(Object& object) override;
    void UpdateTransformRecord(TransformRecord& record) override;

protected:
    // The cursor wraps at the view's edge (the press point moves by the jump), and the step's change follows.
    void PrepareStep() override;

private:
    float change = 0.0f;
};
