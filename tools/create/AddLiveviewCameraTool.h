#pragma once

#include <string>

#include "tools/create/AddShapeTool.h"

// Draws a walkthrough camera path: an open or closed line of at least two points on the walkable ground, raised to
// eye height, every point looking at the middle of the path. The new path takes the name of the class's default
// unless that reads "Camera ..." (or is empty): then it is "Camera N", one more than the largest such number in the
// landscape.
class AddLiveviewCameraTool : public AddShapeTool
{
public:
    // Eye height above the picked ground.
    static constexpr float kEyeHeight = 72.0f;
    static constexpr float kRadiansToDegrees = 57.295776f;

    explicit AddLiveviewCameraTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddLiveviewCameraTool, AddShapeTool);

    const OutlineRow& GetOutlineRow() const override;
    // The name, the raised points, the headings and pitches towards the centre, sharp-free corners, closed.
    Object* CreateObject(bool closed) override;

    // The name a new path takes with this default: the default itself unless it is empty or begins with "camera "
    // (any case); otherwise "Camera N" after the largest number of the scene's camera names that begin so.
    static std::string NextCameraName(const std::string& defaultName);
};
