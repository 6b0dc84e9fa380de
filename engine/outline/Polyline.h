#pragma once

#include <cstdint>

#include "core/math/Matrix.h"
#include "core/math/Plane.h"
#include "core/math/ScreenRect.h"
#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"

class DrawContext;

// The generated outline of an outline-drawn object (regions, paths, edgings, streams, slopes,
// sprinkler lines, water features) and of their add tools: a point list with a closed flag and its
// length, drawn, hit-tested with the cursor, tested for containing a point and clipped by planes.
// The length includes the closing segment when closed; every operation that changes the points
// recomputes it.
//
// The cursor tests work in the current view (GetCurrentViewState): without one, nothing is picked.
class Polyline
{
public:
    // What the distance operations answer when nothing is near.
    static constexpr float kFar = 9999999.0f;
    // Samples per control segment of the outlines; maps a segment back to its control point.
    static constexpr int kSamplesPerSegment = 32;

    // Empty and closed.
    Polyline() = default;

    // closed as given; the points are a copy of the source, each transformed by m.
    void Build(const Vec3List& source, const Matrix& m, bool closed);
    void UpdateLength();
    // False when open; otherwise the even-odd test of the point's x and z against the points.
    bool Contains(const Vec3& point) const;
    // Nothing below 3 points; otherwise one line strip in the 2D line mode and, when closed, the
    // closing segment as a further two-point strip.
    void Draw(DrawContext& context, uint32_t color);
    // The screen rectangle of the points in the current view (out may be null); false when there
    // are no points, no current view, or the rectangle is empty or off the view.
    bool GetScreenRect(ScreenRect* out) const { return ScreenRectOf(points, out); }
    // The same for any points.
    static bool ScreenRectOf(const Vec3List& points, ScreenRect* out);
    // The distance from p to the nearest segment (the closing one only when closed; 9999999 when
    // there is none), the nearest point on it, and the control point after which a new point
    // belongs: nearest segment / 32 + 1, at most the point count (0 for an empty polyline).
    float DistanceTo(const Vec3& p, Vec3* closest, int* insertIndex) const;
    // DistanceTo when the nearest point lies closer than 8 pixels to p on the current view's screen,
    // else 9999999.
    float PickDistance(const Vec3& p, Vec3* closest, int* insertIndex) const;
    // The smallest distance between the line through start and end and a segment, with the points
    // on each; 9999999 with the outputs untouched when no segment gives closest points.
    float RayDistance(const Vec3& start, const Vec3& end, Vec3* pointOnRay, Vec3* pointOnPolyline,
                      int* insertIndex) const;
    // RayDistance when the two points lie closer than 8 pixels on the current view's screen (out =
    // the point on the polyline), else 9999999.
    float PickRay(const Vec3& start, const Vec3& end, Vec3* out, int* insertIndex) const;
    // Closed: the polygon clipped by the planes; open: the polyline; then the length.
    void Clip(const Plane* planes, int planeCount);

    Vec3List points;
    bool closed = true;
    float length = 0.0f;
    // The samples each control segment took, which map a segment back to its control point (an outline of thousands
    // of points takes fewer than kSamplesPerSegment).
    int samplesPerSegment = kSamplesPerSegment;

private:
    int SegmentCount() const;
    int InsertIndexOf(int segment) const;
};
