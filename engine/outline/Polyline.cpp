/*
 * Keeps a world-space line, open or closed, with its length, and measures, picks, draws and clips
 * it. DistanceTo and RayDistance search the segments in world units; PickDistance and PickRay
 * build on them and accept the result only if the two points are also close on screen. In all
 * four, kFar means that nothing was found. The length is stored, so whatever changes the points
 * must call UpdateLength afterwards, as Build and Clip do.
 */
#include "engine/outline/Polyline.h"

#include <algorithm>
#include <cmath>

#include "core/geometry/GeometricQueries.h"
#include "core/geometry/PointPick.h"
#include "core/geometry/PolygonClipping.h"
#include "engine/device/Device.h"
#include "engine/draw/LineDrawing.h"

namespace {

// The cursor meets the outline closer than this many pixels.
constexpr float kPickPixels = 8.0f;

} // namespace

void Polyline::Build(const Vec3List& source, const Matrix& m, bool isClosed)
{
    closed = isClosed;
    points = source;
    m.TransformPoints(points.Data(), points.Size());
    UpdateLength();
}

int Polyline::SegmentCount() const
{
    const int n = points.Size();
    // A closed line of one point has one segment, from the point to itself, so distances to it can
    // still be measured.
    if (n < 2)
        return closed && n == 1 ? 1 : 0;
    return closed ? n : n - 1;
}

int Polyline::InsertIndexOf(int segment) const
{
    // Turns a sample segment into an insert position among the control points: with 32 samples per
    // segment, segment 70 gives 70 / 32 + 1 = 3. A sample count of 0 is treated as 1.
    return std::min(segment / std::max(samplesPerSegment, 1) + 1, points.Size());
}

void Polyline::UpdateLength()
{
    length = PolylineLength(points, closed);
}

bool Polyline::Contains(const Vec3& point) const
{
    if (!closed)
        return false;
    // Tested in the ground plane; heights play no part.
    return PointInPolygon(points, Vec2(point.x, point.z));
}

void Polyline::Draw(DrawContext&, uint32_t color)
{
    const int n = points.Size();
    if (n < 3)
        return;
    DrawLineStrip3D(points.Data(), n, color, RenderModeLine2D);
    if (closed) {
        // The first point is not repeated at the end of the list, so the closing segment is drawn
        // on its own.
        const Vec3 closing[2] = {points[n - 1], points[0]};
        DrawLineStrip3D(closing, 2, color, RenderModeLine2D);
    }
}

bool Polyline::ScreenRectOf(const Vec3List& points, ScreenRect* out)
{
    if (points.Empty())
        return false;
    ScreenRect rect;
    if (!ScreenRectOfPointsInView(Matrix(), points.Data(), points.Size(), static_cast<int>(sizeof(Vec3)), rect))
        return false;
    if (out)
        *out = rect;
    return true;
}

float Polyline::DistanceTo(const Vec3& p, Vec3* closest, int* insertIndex) const
{
    float best = kFar;
    int bestSegment = -1;
    const int n = points.Size();
    const int segments = SegmentCount();
    for (int i = 0; i < segments; ++i) {
        Vec3 nearest;
        // The modulo leads the last segment of a closed line back to point 0.
        ClosestPointOnSegment(nearest, p, points[i], points[(i + 1) % n]);
        const float distance = (nearest - p).Length();
        if (distance < best) {
            best = distance;
            bestSegment = i;
            if (closest)
                *closest = nearest;
        }
    }
    if (insertIndex)
        *insertIndex = n == 0 ? 0 : InsertIndexOf(bestSegment);
    return best;
}

float Polyline::PickDistance(const Vec3& p, Vec3* closest, int* insertIndex) const
{
    Vec3 nearest;
    // The insert index is written even when the screen test then fails; closest is set only on
    // success.
    const float distance = DistanceTo(p, &nearest, insertIndex);
    if (distance < kFar && CloseOnScreen(p, nearest, kPickPixels)) {
        if (closest)
            *closest = nearest;
        return distance;
    }
    return kFar;
}

float Polyline::RayDistance(const Vec3& start, const Vec3& end, Vec3* pointOnRay, Vec3* pointOnPolyline,
                            int* insertIndex) const
{
    // Holds a squared distance until the root is taken at the return.
    float best = kFar;
    int bestSegment = -1;
    const int n = points.Size();
    const int segments = SegmentCount();
    for (int i = 0; i < segments; ++i) {
        Vec3 onRay, onSegment;
        float mua = 0.0f, mub = 0.0f;
        if (!LineLineClosestPoints(start, end, points[i], points[(i + 1) % n], onRay, onSegment, mua, mub))
            continue;
        const float distanceSquared = (onRay - onSegment).LengthSquared();
        if (distanceSquared < best) {
            best = distanceSquared;
            bestSegment = i;
            if (pointOnRay)
                *pointOnRay = onRay;
            if (pointOnPolyline)
                *pointOnPolyline = onSegment;
        }
    }
    if (bestSegment < 0)
        return kFar;
    // Left unwritten when no segment gave a result, unlike in DistanceTo.
    if (insertIndex)
        *insertIndex = InsertIndexOf(bestSegment);
    return std::sqrt(best);
}

float Polyline::PickRay(const Vec3& start, const Vec3& end, Vec3* out, int* insertIndex) const
{
    Vec3 onRay, onPolyline;
    const float distance = RayDistance(start, end, &onRay, &onPolyline, insertIndex);
    if (distance < kFar && CloseOnScreen(onRay, onPolyline, kPickPixels)) {
        if (out)
            *out = onPolyline;
        // This is the gap between the ray and the line, not the distance along the ray.
        return (onRay - onPolyline).Length();
    }
    return kFar;
}

void Polyline::Clip(const Plane* planes, int planeCount)
{
    // A closed line is clipped as an area, an open one as a strip.
    if (closed)
        ClipPolygonInPlace(points, planes, planeCount);
    else
        ClipPolylineInPlace(points, planes, planeCount);
    UpdateLength();
}
