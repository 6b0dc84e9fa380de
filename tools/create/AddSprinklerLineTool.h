#pragma once

#include "tools/create/AddShapeTool.h"

// Draws a sprinkler line: an open pipe run of at least two points on the terrain, its corners as sharp as the class's
// default (a percentage), in the class's colour. Closing it on its first point ends the run there.
class AddSprinklerLineTool : public AddShapeTool
{
public:
    explicit AddSprinklerLineTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddSprinklerLineTool, AddShapeTool);

    const OutlineRow& GetOutlineRow() const override;
    // The corner sharpness and the colour (white when the defaults hold none).
    Object* CreateObject(bool closed) override;
};
