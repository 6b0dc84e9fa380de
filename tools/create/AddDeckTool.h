#pragma once

#include "tools/create/AddShapeTool.h"

// Draws a deck: a closed outline of at least three points on the walkable ground, every corner sharp, laid with the
// class's defaults of texture, elevation, board direction and cap style, its edges railed when the railing default
// is on.
class AddDeckTool : public AddShapeTool
{
public:
    explicit AddDeckTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddDeckTool, AddShapeTool);

    const OutlineRow& GetOutlineRow() const override;
    // The texture, the elevation, the board direction, the cap style and whether the edges have railings.
    Object* CreateObject(bool closed) override;
};
