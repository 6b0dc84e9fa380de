#pragma once

#include "tools/create/AddShapeTool.h"

// Draws an area grader: a closed outline of at least three points on the terrain, which raises, lowers or levels
// the terrain inside it as the class's defaults say.
class AddAreaGraderTool : public AddShapeTool
{
public:
    explicit AddAreaGraderTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddAreaGraderTool, AddShapeTool);

    const OutlineRow& GetOutlineRow() const override;
    // The corner sharpness, the amount, the height, the edge smoothing, the level mode.
    Object* CreateObject(bool closed) override;
};
