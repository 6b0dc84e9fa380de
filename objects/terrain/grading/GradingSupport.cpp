/*
 * Casts rays at the terrain for the grading objects and holds the rules they share for outline
 * colours and mesh size. Nothing is remembered between calls: the ground queries work on the
 * terrain passed in, while a dirty box goes to the scene's own terrain.
 */
#include "objects/terrain/grading/GradingSupport.h"

#include <algorithm>
#include <cmath>

#include "app/document/objects/Object.h"
#include "app/document/objects/SceneHost.h"
#include "core/geometry/RayQuery.h"
#include "core/math/MathUtil.h"
#include "objects/terrain/Terrain.h"

namespace Grading {

bool IsValidBox(const Box& box)
{
    return box.max.x >= box.min.x && box.max.y >= box.min.y && box.max.z >= box.min.z;
}

void InvalidateOnTerrain(const Box& box)
{
    if (Terrain* terrain = SceneTerrain())
        terrain->InvalidateBox(box);
}

float TerrainHeightUnder(Terrain* terrain, float x, float z)
{
    if (!terrain)
        return 0.0f;
    RayQuery query(Vec3(x, kProbeReach, z), Vec3(x, -kProbeReach, z), RayQuery::kTerrain);
    terrain->HitTest(query);
    return query.HasHit() ? query.hitPoint.y : 0.0f;
}

bool GroundPointOfRay(Terrain* terrain, const RayQuery& query, Vec3& point)
{
    if (terrain) {
        RayQuery ground(query.start, query.end, RayQuery::kTerrain);
        terrain->HitTest(ground);
        if (ground.hitDistance < RayQuery::kNoHit) {
            point = ground.hitPoint;
            return true;
        }
    }
    // The plane y = 0 along the whole line of the ray, as far as it goes.
    const Vec3 d = query.end - query.start;
    if (std::fabs(d.y) < 1e-6f)
        return false;
    // Solves start.y + t * d.y = 0: from y = 100 to y = -100, d.y is -200 and t is 0.5. A t above
    // 1, past the ray's end, is accepted; one behind the start is not.
    const float t = -query.start.y / d.y;
    if (!(t >= 0.0f))
        return false;
    point = query.start + d * t;
    point.y = 0.0f;
    return true;
}

uint32_t OutlineColor(const Object& object)
{
    if (!object.GetParent().IsNull())
        return kPlainColor;
    if (object.IsSelected())
        return kSelectedColor;
    if (object.HasFlag(Object::kFlagHighlighted))
        return kHighlightedColor;
    return kPlainColor;
}

int64_t GradeMeshVertexCount(float gap, float rowLength, float cellSize)
{
    if (!(cellSize > 0.0f))
        return 0;
    if (!(gap >= 1e-6f))
        gap = 1.0f;
    const int64_t columns = std::max<int64_t>(SaturateToInt64(static_cast<double>(gap) / cellSize), 2);
    const int64_t rows = std::max<int64_t>(SaturateToInt64(static_cast<double>(rowLength) / cellSize), 2);
    // Each side is held to the limit before multiplying, so the product stays within 2^44 and
    // cannot overflow. A gap of 120 and rows of 600 with cells of 6 give 20 * 100 = 2000.
    if (columns > kMaxMeshVertices || rows > kMaxMeshVertices)
        return kMaxMeshVertices + 1;
    return columns * rows;
}

} // namespace Grading
