#pragma once

#include "core/geometry/GridRect.h"
#include "core/math/Plane.h"
#include "core/math/Vec3.h"

class Vec3List;

// Cutting polylines, closed polygons and single segments against planes. A point is inside a plane
// when the plane's value at it, a*x + b*y + c*z + d evaluated in single precision, is >= 0: the
// point and list clippers use no tolerance, the segment clipper the tolerance of SignWithTolerance.
// Crossings are interpolated from the inside end toward the outside end.

// -1 below -0.000001, +1 above 0.000001, else 0 (also for NaN).
int SignWithTolerance(float v);

// One plane, open polyline of count points (count >= 1): the parts outside are cut away and the
// crossings added; the parts are not split, so a line that leaves and comes back is one list. The
// output needs room for 2 * count points. Answers the number of points written.
int ClipPolylineByPlane(const Vec3* in, int count, Vec3* out, const Plane& plane);
// One plane, closed polygon (Sutherland-Hodgman). The output needs room for 2 * count points.
int ClipPolygonByPlane(const Vec3* in, int count, Vec3* out, const Plane& plane);

// The planes in array order, ping-ponging between the two buffers of `capacity` points each: the
// input buffer is overwritten when there are two or more planes; the result always ends in the
// output buffer. Answers its point count, or 0 when the polyline (fewer than 2 points) or polygon
// (fewer than 3) vanished. A pass that would not fit the buffers also answers 0 rather than
// writing past them.
int ClipPolylineSequence(Vec3* in, int count, Vec3* out, int capacity, const Plane* planes, int planeCount);
int ClipPolygonSequence(Vec3* in, int count, Vec3* out, int capacity, const Plane* planes, int planeCount);

// The list clipped by the planes in turn. False, with the list emptied, when fewer than 2 points
// (polyline) or 3 points (polygon) are left.
bool ClipPolylineInPlace(Vec3List& points, const Plane* planes, int planeCount);
bool ClipPolygonInPlace(Vec3List& points, const Plane* planes, int planeCount);

// The segment against one plane: false when nothing of it is inside (an end within 0.000001 of
// the plane counts as on it, so a segment touching the plane from outside is rejected); a segment
// crossing the plane has its outside end moved onto the plane and `clipped` set. `clipped` is
// cleared first.
bool ClipSegmentByPlane(Vec3& p0, Vec3& p1, const Plane& plane, bool& clipped);
// The planes in array order; false at the first plane that rejects the segment (trims made by
// earlier planes stay). `clipped` ends true when any plane trimmed an end. No planes: true.
bool ClipSegmentByPlanes(Vec3& p0, Vec3& p1, const Plane* planes, int planeCount, bool& clipped);

// The four planes bounding the rectangle in its own grid coordinates (x from 0 to its width,
// z from 0 to its height), moved inward by the margin (a negative margin widens it), in the order
// z <= height - margin, z >= margin, x >= margin, x <= width - margin.
void ClipPlanesOfRect(const GridRect& rect, float margin, Plane planes[4]);
