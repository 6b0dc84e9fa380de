/*
 * Turns the stored percent and degrees into the factor, radians and points that describe a view,
 * working from its arguments alone and keeping no state.
 */
#include "app/document/BackPictureCamera.h"

#include <cmath>

#include "app/document/BackPictureSettings.h"
#include "core/math/MathUtil.h"

namespace {

// The picture camera stands over the front edge of the land, at its middle.
constexpr float kPictureCameraX = 1344.0f;

} // namespace

void GetBackPictureCamera(const BackPictureSettings& settings, bool walkthroughRunning, Vec3& eye, Vec3& at, Vec3& up,
                          float& zoom, float& fov, Vec2& pan)
{
    if (walkthroughRunning) {
        zoom = 1.0f;
        pan = Vec2();
    } else {
        zoom = settings.zoom * 0.01f;
        pan = settings.pan;
    }
    fov = settings.fieldOfView * kPi / 180.0f;
    eye = Vec3(kPictureCameraX, settings.cameraHeight, 0.0f);
    const float angle = settings.angle * kPi / 180.0f;
    // Already unit length: an angle of 30 gives (0, -0.5, 0.866). Only at 90 degrees would it run
    // parallel to up.
    const Vec3 direction(0.0f, -std::sin(angle), std::cos(angle));
    at = eye + direction;
    up = Vec3(0.0f, 1.0f, 0.0f);
}
