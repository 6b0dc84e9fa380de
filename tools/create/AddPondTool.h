#pragma once

#include "tools/create/AddRegionTool.h"

// Draws a pond as a region is drawn, from the pond's own defaults (its corner sharpness and fill size are the
// pond's copies of the region's, which the pond's panel shows): the water's depth and the rocks round its edge.
class AddPondTool : public AddRegionTool
{
public:
    explicit AddPondTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddPondTool, AddRegionTool);

    // The corner sharpness, the depth, the rocks' size, smoothness and texture, rocks on every segment, the fill
    // size.
    Object* CreateObject(bool closed) override;
};
