#pragma once

#include "app/document/tools/ToolCommands.h"
#include "tools/base/RotationGauge.h"
#include "tools/transform/TransformTool.h"

// Turns the selected objects about the vertical axis through their mean position (the Rotate command, key R): the
// turn is the change of the cursor's heading about that point on the horizontal plane through it, snapped to the
// "AngleSnapSize" steps when "AngleSnap" is on and the cursor is near one. While it runs a gauge at the pivot shows
// the turn.
class RotateTool : public TransformTool
{
public:
    static constexpr int kCommandId = ToolCommands::kRotate;
    static constexpr int kHelpContextId = 543;
    static constexpr int kCursorOverSelected = 3;

    explicit RotateTool(const ObjectHandle& handle);

    BRELLOW_CLASS(RotateTool, TransformTool);

    // The selection tool's drawing, then the gauge while a turn runs.
    void Draw(DrawContext& context) override;
    int GetCommandId() const override;
    int GetHelpContextId() const override;
    void SetCursorOverSelected() override;
    std::unique_ptr<TransformRecord> CreateTransformRecord(Object& object) override;
    void UpdateTransformRecord(TransformRecord& record) override;

    const RotationGauge& GetGauge() const { return gauge; }

protected:
    // The turn of the step, once for all records.
    void PrepareStep() override;

private:
    RotationGauge gauge;
};
