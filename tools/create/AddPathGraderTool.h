#pragma once

#include "tools/create/AddPathTool.h"

// Draws a path grader as a path is drawn: a band of the class's default width along which the terrain is graded to
// the class's default height.
class AddPathGraderTool : public AddPathTool
{
public:
    explicit AddPathGraderTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddPathGraderTool, AddPathTool);

    // The grader of the points, their sharpness and widths, and the height at every point.
    Object* CreateObject() override;
    float GetDefaultWidth() override;
    float GetDefaultSharpness() override;
};
