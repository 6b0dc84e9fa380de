#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/Plane.h"
#include "core/math/ScreenPoint.h"
#include "core/math/ScreenRect.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"
#include "platform/seam/Seam.h"

// Free functions answering geometric questions: intersections and closest points, normals,
// polylines and polygons, headings, snapping, and the projections between the world and the
// screen. None keeps state; the screen operations that need "the current view" read it through
// the installed CurrentViewSource. The ground plane is x and z (y is the height);
// the tolerance is kEpsilon (0.000001).

// Clip flags of ProjectToScreen, for the point (x, y, z, w) in clip space.
enum ClipFlags : int
{
    kClipLeft = 1,   // x < -w
    kClipRight = 2,  // x > w
    kClipTop = 4,    // y > w
    kClipBottom = 8, // y < -w
    kClipNear = 16,  // z < 0.000001
    kClipFar = 32,   // z > w
};

// ---- Intersections and closest points

// One-sided ray-triangle test: only triangles whose normal (p1 - p0) x (p2 - p0) faces against
// dir are hit; edges and corners count. The distance is in units of dir's length and must lie in
// [0, maxDist]. outUV receives the barycentric weights of p1 and p2.
bool IntersectRayTriangle(const Vec3& origin, const Vec3& dir, float maxDist, const Vec3& p0, const Vec3& p1,
                          const Vec3& p2, Vec3* outPoint = nullptr, Vec2* outUV = nullptr);
// Whether a hit point computed for the triangle a, b, c lies within its box grown by a ten-thousandth of the largest
// coordinate of the point, the corners and the ray's start (at least of 1). A hit lies on its triangle, give or take
// the test's rounding, which is far less; on a sliver standing almost on edge the rounding of the distance can put the
// computed point far off the triangle, where nothing was met.
bool HitNearTriangle(const Vec3& point, const Vec3& start, const Vec3& a, const Vec3& b, const Vec3& c);

// The first triangle in index order that the ray hits (not the nearest). Triangles naming a
// point outside the point array are skipped.
bool IntersectRayMesh(const Vec3& origin, const Vec3& dir, float maxDist, const Vec3* points, int pointCount,
                      const uint16_t* indices, int indexCount, Vec3* outPoint);
bool IntersectRayMesh(const Vec3& origin, const Vec3& dir, float maxDist, const Vec3List& points,
                      const std::vector<uint16_t>& indices, Vec3* outPoint);
// The ray against the box; an origin inside the box hits at the origin. A hit must lie below
// maxDist (and at least 0.000001 along dir).
bool IntersectRayBox(const Box& box, const Vec3& origin, const Vec3& dir, float maxDist, Vec3* outPoint = nullptr);
// The segment against the plane; both ends count.
bool IntersectSegmentPlane(const Vec3& start, const Vec3& end, const Plane& plane, Vec3* outPoint = nullptr);
// The infinite line through p0 and p1 against the plane; a parallel line gives false and (0,0,0).
bool IntersectLinePlane(const Vec3& p0, const Vec3& p1, const Plane& plane, Vec3& outPoint);
// The closest points of the lines p1p2 and p3p4, each parameter then limited to [0, 1] on its
// own. False for a degenerate segment or parallel lines.
bool LineLineClosestPoints(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4, Vec3& pa, Vec3& pb,
                           float& mua, float& mub);
// Whether the segments p1p2 and p3p4 cross in the ground plane (touching ends count; parallel
// and collinear segments do not).
bool SegmentsIntersectXZ(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4);
// The point of the segment a-b nearest p; outT receives the parameter before limiting.
Vec3& ClosestPointOnSegment(Vec3& out, const Vec3& p, const Vec3& a, const Vec3& b, float* outT = nullptr);

// ---- Normals

// (p1 - p0) x (p2 - p0), normalised when longer than 0.000001.
Vec3& TriangleNormal(Vec3& out, const Vec3& p0, const Vec3& p1, const Vec3& p2);
// The polygon's plane by Newell's method, normalised; all 0 for fewer than 3 points.
void PolygonNormal(Plane& out, const Vec3* points, int n);
// The normal part of PolygonNormal of the whole list.
Vec3 PolygonNormalOfList(const Vec3List& points);

// ---- Polylines and polygons

float PolylineLengthOfArray(const Vec3* points, int n, bool closed);
float PolylineLength(const Vec3List& points, bool closed);
// The point at the given distance along the path, walking on from the caller's segment (index of
// the current segment's first point) and segmentStart (path distance at that point), which are
// updated so that a steadily growing distance costs one step per call. Beyond the end of an open
// path it gives the last point; with loop it wraps to the start at most twice. outDirection, when
// given, receives the unit direction of the segment the point lies on (the last segment's at
// the end of the path; (0, 0, 0) for a single point). An empty list leaves out unchanged.
void MoveAlongPolyline(const Vec3List& points, float distance, Vec3& out, int& segment, float& segmentStart, bool loop,
                       Vec3* outDirection = nullptr);
// The edge crossed by the segment a-b nearest to a (in the ground plane; the closing edge only
// when closed), or -1. outPoint (y = 0) and outDistSq (squared distance from a, starting at 1e14)
// describe that crossing; both keep their start values when nothing is crossed.
int IntersectSegmentPolyline(const Vec3& a, const Vec3& b, const Vec3List& points, Vec3& outPoint, float& outDistSq,
                             bool closed);
// The nearest crossing of the segment with any of the closed outlines.
bool IntersectSegmentPolylines(const Vec3& a, const Vec3& b, const std::vector<Vec3List>& lists, Vec3& outPoint,
                               float& outDistSq);
bool IntersectSegmentPolylines(const Vec3& a, const Vec3& b, const std::vector<const Vec3List*>& lists, Vec3& outPoint,
                               float& outDistSq);
// Even-odd test of the ground-plane point (point.x = x, point.y = z) against the outline.
bool PointInPolygon(const Vec3List& points, const Vec2& point);
// The ground-plane area of the outline (shoelace); 0 for fewer than 3 points.
float PolygonArea(const Vec3List& points);

// ---- Directions

// The heading about y: the angle by which Matrix::RotateY turns +x toward the direction.
float DirectionYaw(const Vec3& dir);
// DirectionYaw + pi/2: the rotation about y that turns +z (a camera's forward axis) toward dir.
float CameraYawOfDirection(const Vec3& dir);
// The rotation about x that tilts +z to the direction's elevation (up gives a negative pitch).
float DirectionPitch(const Vec3& dir);
// out = dir - 2 (dir . normal) normal.
Vec3& ReflectDirection(Vec3& out, const Vec3& normal, const Vec3& dir);
// dir turned about its own frame by a random pitch, then a random yaw (two draws of the shared
// generator); its length is kept.
Vec3& RandomTurnDirection(Vec3& out, const Vec3& dir, float yawRange, float pitchRange);

// ---- Snapping

// x and z each rounded to the nearest multiple of grid; y unchanged.
Vec3& SnapToGrid(Vec3& out, const Vec3& p, float grid);
// value rounded to the nearest multiple of step.
float SnapToStep(float value, float step);

// ---- Screen operations

// Projects the point: the clip flags from (point, 1) x worldViewProjection, and the pixel
// position through world x view x projection into the viewport {0, 0, width, height} of rect
// (filled whatever the flags).
int ProjectToScreen(const Matrix& world, const Matrix& view, const Matrix& projection,
                    const Matrix& worldViewProjection, const Vec3& point, Vec2& out, const ScreenRect& rect);
// A world point on the pick ray of the pixel (near the far plane); the pixel is relative to the
// rectangle's own top-left corner.
Vec3& UnprojectScreenPoint(Vec3& out, const Matrix& inverseViewProjection, const ScreenPoint& pixel,
                           const ScreenRect& rect);

// What the screen operations read of the current view: its world-to-camera and projection
// matrices, the client rectangle of its window (the viewport of projections) and the client
// rectangle of the render surface (what counts as on screen).
struct CurrentViewState
{
    Matrix view;
    Matrix projection;
    ScreenRect viewRect;
    ScreenRect clientRect;
};
// Where the screen operations read the current view. The view module installs its own; the default
// source has no view.
class CurrentViewSource : public Seam<CurrentViewSource>
{
public:
    // The current view's state; false while there is none (the default).
    virtual bool GetState(CurrentViewState& out);
};

extern template class Seam<CurrentViewSource>;

// The installed source's state; false while there is no current view.
bool GetCurrentViewState(CurrentViewState& out);

// The screen rectangle covered by points (stride bytes apart) under world x view x projection of
// the given view state. True when it is not empty and overlaps state.clientRect; out keeps the
// full rectangle. Points behind the camera are skipped.
bool ScreenRectOfPointsInState(const CurrentViewState& state, const Matrix& world, const void* points, int count,
                               int stride, ScreenRect& out);
// The same in the current view; false while there is no current view.
bool ScreenRectOfPointsInView(const Matrix& world, const void* points, int count, int stride, ScreenRect& out);
// Replaces the box by the bounds of its eight corners transformed by the matrix; corners (when
// given) receives the transformed corners, bottom face first.
void BoundsOfTransformedPoints(Box& box, const Matrix& matrix, Vec3* corners = nullptr);
// An eye on the -z side of the box looking along +z at the middle of its near face, far enough
// for the box to fit the view and at least minDist away.
void FrameBoxInView(const Box& box, const ScreenRect& rect, float fovY, float minDist, Vec3& outEye, Vec3& outTarget);
