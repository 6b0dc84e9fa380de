#pragma once

#include "tools/create/AddShapeTool.h"

// Draws a dimension chain: an open row of at least two points on the walkable ground; closing it on its first point
// measures back to the start. The chain takes the class's default line colour and elevation.
class AddDimensionTool : public AddShapeTool
{
public:
    explicit AddDimensionTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddDimensionTool, AddShapeTool);

    const OutlineRow& GetOutlineRow() const override;
    Object* CreateObject(bool closed) override;
};
