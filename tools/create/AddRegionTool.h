#pragma once

#include "tools/create/AddShapeTool.h"

class Object;

// Draws a region: a closed outline of at least three points on the terrain, each corner as sharp as the class's
// default corner sharpness, textured with the class's default material at its default size. Also the base of the
// pond tool, which reads the same rows from the pond's own defaults.
class AddRegionTool : public AddShapeTool
{
public:
    explicit AddRegionTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddRegionTool, AddShapeTool);

    const OutlineRow& GetOutlineRow() const override;
    // The region of the points (always closed): the corner sharpness, then the material size.
    Object* CreateObject(bool closed) override;
};
