#pragma once

#include "tools/create/AddShapeTool.h"

// Draws a retaining wall: an open or closed wall of at least two points on the terrain, as wide and as high as the
// class's defaults at every point, with the defaults' cut into the terrain and its cap.
class AddRetWallTool : public AddShapeTool
{
public:
    explicit AddRetWallTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddRetWallTool, AddShapeTool);

    const OutlineRow& GetOutlineRow() const override;
    // The corner sharpness, closed, the width and the height at every point, the cut's height, cutting the terrain,
    // the automatic height, the reversed cut, a cap, and level.
    Object* CreateObject(bool closed) override;
};
