#pragma once

#include "core/geometry/GroundHeightHost.h"

// The scene's answer to the curve builders and the outline drawing: the ground height of the scene queries over
// the current scene (GroundHeightAt). The application installs it once its scene exists.
class SceneGroundHeightHost : public GroundHeightHost
{
public:
    float GroundHeight(const Vec3& point, int mode) override;
};
