#pragma once

#include "tools/create/AddShapeTool.h"
#include "tools/create/AddHostedObjectTool.h"
#include "tools/create/SingleClickTool.h"

class FenceGate;

// Draws a fence: an open outline of at least two points on the walkable ground, from the class's defaults of
// texture, style, elevation, stepped and switched sides. Closing the outline on its first point appends that point
// again (unless the last point is already there), which makes a closed fence.
class AddFenceTool : public AddShapeTool
{
public:
    explicit AddFenceTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddFenceTool, AddShapeTool);

    const OutlineRow& GetOutlineRow() const override;
    Object* CreateObject(bool closed) override;
};

// Draws the property line: a closed outline of at least three points on the terrain in the class's colour.
// Closing the outline on its first point makes the same boundary.
class AddLotBoundaryTool : public AddShapeTool
{
public:
    explicit AddLotBoundaryTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddLotBoundaryTool, AddShapeTool);

    const OutlineRow& GetOutlineRow() const override;
    Object* CreateObject(bool closed) override;
};

// Clicks a gate into a fence: from the first mouse move a preview gate made from the class's defaults follows the
// cursor, snapped into the nearest fence's nearest segment (the host placement the wall-object tools use, with the
// fence as the host). It is drawn and placed only while it stands in a fence: without a fence nothing shows and a
// click adds nothing.
class AddFenceGateTool : public AddHostedObjectTool
{
public:
    explicit AddFenceGateTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddFenceGateTool, AddHostedObjectTool);

    // The model, the width, the opening angle and the hinge side.
    void InitObject(const Vec3& at) override;

    FenceGate* GetGatePreview() const;
    // The preview stands in a fence.
    bool IsPreviewAttached() const override;

protected:
    void AttachPreview(const ScreenPoint& point) override;
};
