#pragma once

#include "tools/create/AddShapeTool.h"

// Draws a rock border: rocks laid along an open or closed line of at least two points on the walkable ground, its
// corners as sharp as the class's default (a percentage, as every outline tool reads it).
class AddRockBorderTool : public AddShapeTool
{
public:
    explicit AddRockBorderTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddRockBorderTool, AddShapeTool);

    const OutlineRow& GetOutlineRow() const override;
    // The corner sharpness, the rocks' size, smoothness, closed, the rock texture.
    Object* CreateObject(bool closed) override;
};
