#pragma once

#include "tools/create/AddShapeTool.h"

// Draws a patio: a closed outline of at least three points on the terrain, each corner with the class's corner
// sharpness, laid with the class's defaults of paving, elevation, height, material size and material angle.
class AddPatioTool : public AddShapeTool
{
public:
    explicit AddPatioTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddPatioTool, AddShapeTool);

    const OutlineRow& GetOutlineRow() const override;
    // The corner sharpness of every point, the texture, the elevation, the height, the material size and angle.
    Object* CreateObject(bool closed) override;
};
