#pragma once

#include "core/math/Vec2.h"
#include "core/math/Vec3.h"

struct BackPictureSettings;

// The camera that looks through the background picture: it stands at
// (1344, height, 0) and looks along +z, turned down by the settings' angle;
// up is +y. fov is in radians, zoom a factor (the settings' percent / 100) and
// pan in clip-space units. While the walkthrough runs the picture is shown as
// taken: zoom 1 and no pan.
void GetBackPictureCamera(const BackPictureSettings& settings, bool walkthroughRunning, Vec3& eye, Vec3& at, Vec3& up,
                          float& zoom, float& fov, Vec2& pan);
