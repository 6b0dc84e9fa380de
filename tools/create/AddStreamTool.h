#pragma once

#include "tools/create/AddPathTool.h"

// Draws a stream as a path is drawn, with the stream's own width and corner sharpness (the stream's rows of them
// carry the path's ids).
class AddStreamTool : public AddPathTool
{
public:
    explicit AddStreamTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddStreamTool, AddPathTool);

    // The stream of the points, their sharpness and widths.
    Object* CreateObject() override;
};
