#pragma once

#include "core/math/Vec3.h"

// A viewpoint: where the eye is, what it looks at, which way is up and the
// vertical field of view in radians. Also the form in which the landscape file
// and the undo stack keep a viewpoint (40 bytes).
struct Camera
{
    Vec3 Eye{0.0f, 0.0f, 0.0f};
    Vec3 At{0.0f, 0.0f, 1.0f};
    Vec3 Up{0.0f, 1.0f, 0.0f};
    // 70 degrees.
    float Fov = 1.2217305f;
};
static_assert(sizeof(Camera) == 40);
