/*
 * Answers ground heights without probing any surface.
 */
#include "core/geometry/GroundHeightHost.h"

template class Seam<GroundHeightHost>;

float GroundHeightHost::GroundHeight(const Vec3& point, int mode)
{
    // The range test needs contiguous mode values.
    if (mode >= kTerrain && mode <= kEverything)
        return 0.0f;
    return point.y;
}
