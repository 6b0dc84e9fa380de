/*
 * Keeps a turned rectangle fitted to the ground and answers picks against it. Build makes corners
 * and outline together, UpdateBounds then derives the box, and the box drives both the pick and
 * CellRectOf's cell rectangle. Since Build leaves the old box standing, a caller can still use the
 * area covered before the change until it calls UpdateBounds. The free functions check and limit
 * the sizes and boxes that come in.
 */
#include "objects/terrain/grading/GroundRectangle.h"

#include <algorithm>
#include <cmath>

#include "app/document/objects/SceneHost.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/RayQuery.h"
#include "core/geometry/SplineCurves.h"
#include "engine/draw/TextDrawing.h"
#include "objects/terrain/Terrain.h"

namespace {

constexpr float kPickHeight = 1200.0f;
constexpr float kMinScaledSize = 60.0f;
constexpr float kMaxScaledSize = 5952.0f;

} // namespace

bool IsFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool CellRectOf(const Terrain* terrain, const Box& box, GridRect& rect)
{
    rect = GridRect();
    // The result was reset first, so a refused box leaves a default rectangle and not the caller's
    // earlier one.
    if (!terrain || !IsFinite(box.min) || !IsFinite(box.max) || box.IsEmpty())
        return false;
    return terrain->WorldBoxToCellRect(box, rect);
}

float LimitScaledSize(float size)
{
    // Clamping would pass a NaN through, because its comparisons are all false, so NaN is caught
    // first. An infinite size ends at 5952.
    return std::isnan(size) ? kMinScaledSize : std::clamp(size, kMinScaledSize, kMaxScaledSize);
}

void ScaleRectangle(const Vec3& centre, const Vec3& position, const Vec3& factors, const Vec3& extraFactors, Vec3& pos,
                    float& width, float& length)
{
    const Vec3 offset = position - centre;
    // The extra factors are growth beyond 1: with 0.5 an offset of 10 becomes 15 and a side of 100
    // becomes 150, while -0.9 would make that side 10, raised to 60.
    pos = centre + Vec3(offset.x * (1.0f + extraFactors.x), offset.y * (1.0f + extraFactors.y),
                        offset.z * (1.0f + extraFactors.z));
    width = LimitScaledSize(factors.x * (1.0f + extraFactors.x));
    length = LimitScaledSize(factors.z * (1.0f + extraFactors.z));
}

void GroundRectangle::Build(const Matrix& placement, float width, float length)
{
    corners.Clear();
    footprint.points.Clear();
    footprint.closed = true;
    const float w = width * 0.5f, l = length * 0.5f;
    if (!(std::isfinite(w) && std::isfinite(l) && w > 0.0f && l > 0.0f))
        return;
    GroundHeightHost& ground = GroundHeightHost::Get();
    for (const Vec3& local : {Vec3(-w, 0, -l), Vec3(-w, 0, l), Vec3(w, 0, l), Vec3(w, 0, -l)}) {
        Vec3 world = local.TransformCoord(placement);
        if (!IsFinite(world)) {
            // Dropping the corners gathered so far keeps their count at 0 or 4, which
            // DrawEdgeLengths relies on.
            corners.Clear();
            return;
        }
        world.y = ground.GroundHeight(world, GroundHeightHost::kTerrain);
        corners.PushBack(world);
    }
    const float sharp[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    SplinePolyline(corners, sharp, footprint.points, true, nullptr, GroundHeightHost::kTerrain, kStepsPerSide);
    footprint.UpdateLength();
}

void GroundRectangle::UpdateBounds()
{
    bounds.Reset();
    bounds.ExtendByPoints(footprint.points);
}

bool GroundRectangle::HasBounds() const
{
    return IsFinite(bounds.min) && IsFinite(bounds.max) && !bounds.IsEmpty();
}

void GroundRectangle::HitTest(RayQuery& query, Control* owner) const
{
    if (!HasBounds() || footprint.points.Size() < 3)
        return;
    // The box knows only heights along the border; ground inside may rise above or sink below
    // them.
    Box widened = bounds;
    widened.min.y = -kPickHeight;
    widened.max.y = kPickHeight;
    const Vec3 delta = query.end - query.start;
    const float length = delta.Length();
    // The zero length test must come first, as the direction is divided by the length.
    if (length <= 0.0f || !IntersectRayBox(widened, query.start, delta * (1.0f / length), length))
        return;
    Vec3 ground;
    bool found = false;
    if (Terrain* terrain = SceneTerrain()) {
        // A separate probe keeps the terrain's own hit out of the caller's query.
        RayQuery probe(query.start, query.end, RayQuery::kTerrain);
        terrain->HitTest(probe);
        if (probe.HasHit()) {
            ground = probe.hitPoint;
            found = true;
        }
    }
    if (!found) {
        if (std::fabs(delta.y) < 1e-12f)
            return;
        // The crossing with y = 0 as a share of the segment: from y 100 to y -300, t is 0.25.
        // Outside 0 .. 1 the segment ends before the plane or points away from it.
        const float t = -query.start.y / delta.y;
        if (t < 0.0f || t > 1.0f)
            return;
        ground = query.start + delta * t;
    }
    if (!footprint.Contains(ground))
        return;
    query.RecordHit(owner, ground, Vec3(0.0f, 1.0f, 0.0f), (ground - query.start).Length(), 0, 0);
}

void GroundRectangle::DrawEdgeLengths(DrawContext& context) const
{
    // The leading colons select the free function; the member of the same name would hide it.
    if (corners.Size() == 4)
        ::DrawEdgeLengths(context, corners, Matrix(), true, false);
}
