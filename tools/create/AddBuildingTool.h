#pragma once

#include "tools/create/AddShapeTool.h"

// Draws a house: a closed outline of at least three points on the walkable ground, every corner sharp, raised with
// the class's defaults of wall height, elevation, roof pitch, the two textures and the trim colour.
class AddBuildingTool : public AddShapeTool
{
public:
    explicit AddBuildingTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddBuildingTool, AddShapeTool);

    const OutlineRow& GetOutlineRow() const override;
    // The wall height, the elevation, the roof pitch, the roof and wall textures and the trim colour.
    Object* CreateObject(bool closed) override;
};
