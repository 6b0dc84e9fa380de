#pragma once

#include <string>

#include "core/math/Vec2.h"

// The background picture: a photograph of the real site shown behind the
// design, seen through a camera that matches the one that took it. The
// values here are a new landscape's.
struct BackPictureSettings
{
    bool enabled = false;
    // The picture's file name.
    std::string picture;
    // The picture camera: height in world units, field of view and the angle
    // below the horizontal in degrees.
    float cameraHeight = 69.0f;
    float fieldOfView = 36.0f;
    float angle = 0.0f;
    // The picture's zoom in percent and its pan in clip-space units.
    float zoom = 100.0f;
    Vec2 pan;

    bool operator==(const BackPictureSettings&) const = default;
};
