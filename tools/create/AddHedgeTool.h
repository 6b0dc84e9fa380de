#pragma once

#include "tools/create/AddShapeTool.h"

// Draws a hedge: an open line of at least two points on the walkable ground, as wide and as high as the class's
// defaults at every point, with the class's corner sharpness, leaf density and roundness. Closing the line on its
// first point makes the same open hedge.
class AddHedgeTool : public AddShapeTool
{
public:
    explicit AddHedgeTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddHedgeTool, AddShapeTool);

    const OutlineRow& GetOutlineRow() const override;
    // The corner sharpness, the width and the height at every point, the leaf density and the roundness.
    Object* CreateObject(bool closed) override;
};
