#pragma once

#include "tools/create/AddShapeTool.h"

// Draws an edging: an open or closed band of at least two points on the walkable ground, as wide and as high as
// the class's defaults at every point.
class AddEdgingTool : public AddShapeTool
{
public:
    explicit AddEdgingTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddEdgingTool, AddShapeTool);

    const OutlineRow& GetOutlineRow() const override;
    // The corner sharpness, closed, the width and the height at every point.
    Object* CreateObject(bool closed) override;
};
