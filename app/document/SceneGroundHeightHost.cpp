/*
 * Passes ground-height questions to the scene queries, point and mode unchanged.
 */
#include "app/document/SceneGroundHeightHost.h"

#include "app/document/SceneQueries.h"

float SceneGroundHeightHost::GroundHeight(const Vec3& point, int mode)
{
    return GroundHeightAt(point, mode);
}
