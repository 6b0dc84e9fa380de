#pragma once

#include "app/document/tools/ToolCommands.h"
#include "core/math/Plane.h"
#include "tools/transform/TransformTool.h"

// Drags the selected objects over the plane through the point grabbed (the Move command, key T): in whole grid
// steps while "GridSnap" is on and the cursor is near a grid position, never past the edge of the land. Near the
// edge of the view the view scrolls along.
class MoveTool : public TransformTool
{
public:
    static constexpr int kCommandId = ToolCommands::kMove;
    static constexpr int kCursorOverSelected = 2;

    explicit MoveTool(const ObjectHandle& handle);

    BRELLOW_CLASS(MoveTool, TransformTool);

    // The selection tool's update, then the edge scrolling while an object drag runs (the objects follow).
    void Update() override;
    int GetCommandId() const override;
    void SetCursorOverSelected() override;
    std::unique_ptr<TransformRecord> CreateTransformRecord(Object& object) override;
    void UpdateTransformRecord(TransformRecord& record) override;

    // The displacement of the step in progress.
    const Vec3& GetStepDisplacement() const { return displacement; }

protected:
    // Where the cursor's ray meets the drag plane now, against where it met it first.
    void PrepareStep() override;

private:
    Vec3 anchor;
    Plane dragPlane;
    // The drag plane and its anchor were found (a ray that missed the plane leaves them to the next step).
    bool anchored = false;
    Vec3 displacement;
};
