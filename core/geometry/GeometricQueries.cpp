/*
 * Answers geometric questions for rays, segments, polygons, directions and screen positions,
 * mostly as free functions that work on their arguments alone. The larger queries build on the
 * small ones: a mesh asks its triangles one by one, polyline crossings rest on
 * LineLineClosestPoints in the ground plane, and screen rectangles on ProjectToScreen. Results
 * come back through out parameters, and the return value tells whether they count. Outside state
 * enters in two places: the random numbers of RandomTurnDirection and the current view, which is
 * fetched through CurrentViewSource.
 */
#include "core/geometry/GeometricQueries.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "core/math/MathUtil.h"
#include "core/math/Random.h"

namespace {

// The squared distance at which the polyline crossing searches start (the float 1e14).
constexpr float kFarDistSq = 1e14f;

// Dropping the height makes the polyline searches decide crossings in plan only, so a segment
// passing far above an edge still crosses it.
Vec3 Flat(const Vec3& p)
{
    return {p.x, 0.0f, p.z};
}

// Sign test of a crossing parameter's numerator against the common denominator: the
// parameter lies within [0, 1] exactly when this holds.
bool WithinUnit(float numerator, float denom)
{
    // Comparing against the denominator saves the division. Numerator -2 over denominator -4
    // (parameter 0.5) passes the second test; a zero denominator lets only a zero numerator
    // through, which is why SegmentsIntersectXZ still has to look at the denominator itself.
    if (denom > 0.0f)
        return !(numerator < 0.0f || numerator > denom);
    return !(numerator > 0.0f || numerator < denom);
}

// The integer extents [lo, hi] of two coordinates, each truncated toward zero.
void TruncExtent(float a, float b, int32_t& lo, int32_t& hi)
{
    // Truncation keeps the order of two numbers, so spans that overlap as floats overlap as
    // integers too and the quick rejection loses no crossing.
    const int32_t ia = SaturateToInt32(a);
    const int32_t ib = SaturateToInt32(b);
    lo = std::min(ia, ib);
    hi = std::max(ia, ib);
}

} // namespace

// ---- Intersections and closest points

bool IntersectRayTriangle(const Vec3& origin, const Vec3& dir, float maxDist, const Vec3& p0, const Vec3& p1,
                          const Vec3& p2, Vec3* outPoint, Vec2* outUV)
{
    // DownwardRayReach and DownwardRayMisses bound the rounding of exactly these float differences
    // and products. Changing the order or precision of the steps here means working out those
    // bounds again, or probes will skip triangles that this test would hit.
    const Vec3 e1 = p1 - p0;
    const Vec3 e2 = p2 - p0;
    const Vec3 pv = dir.Cross(e2);
    // The determinant is positive when the ray runs against the cross product e1 x e2, so the
    // corner order decides which side can be hit. It grows with the length of dir and the
    // triangle's area, and so does what the threshold lets through.
    const float det = e1.Dot(pv);
    // Back faces and edge-on triangles are not hit.
    if (det < kEpsilon)
        return false;

    const Vec3 tv = origin - p0;
    // Both barycentric values stay multiplied by the determinant until the hit is certain, hence
    // the comparison with det instead of 1; the one costly division comes last.
    float u = tv.Dot(pv);
    if (u < 0.0f || u > det)
        return false;

    const Vec3 qv = tv.Cross(e1);
    float v = dir.Dot(qv);
    if (v < 0.0f || u + v > det)
        return false;

    // The parameter counts in lengths of dir, so maxDist is a true distance only for a unit
    // direction. A hit exactly at maxDist still counts.
    const float t = e2.Dot(qv) / det;
    u /= det;
    v /= det;
    if (t < 0.0f || t > maxDist)
        return false;

    if (outPoint)
        *outPoint = origin + dir * t;
    if (outUV)
        *outUV = Vec2(u, v);
    return true;
}

// Accepts a point inside the triangle's bounding box widened by a margin, not one on the triangle
// itself. The margin follows the largest coordinate involved, the start included, because float
// error grows with it: coordinates up to 500 give 0.05, and nothing gives less than 0.0001.
bool HitNearTriangle(const Vec3& point, const Vec3& start, const Vec3& a, const Vec3& b, const Vec3& c)
{
    float scale = 1.0f;
    for (const Vec3* v : {&point, &start, &a, &b, &c})
        scale = std::max({scale, std::fabs(v->x), std::fabs(v->y), std::fabs(v->z)});
    const float margin = 1e-4f * scale;
    const auto within = [margin](float p, float u, float v, float w) {
        return p >= std::min({u, v, w}) - margin && p <= std::max({u, v, w}) + margin;
    };
    return within(point.x, a.x, b.x, c.x) && within(point.y, a.y, b.y, c.y) && within(point.z, a.z, b.z, c.z);
}

// Stops at the first triangle hit in index order, which need not be the nearest one. Leftover
// indices that make no full triple are ignored.
bool IntersectRayMesh(const Vec3& origin, const Vec3& dir, float maxDist, const Vec3* points, int pointCount,
                      const uint16_t* indices, int indexCount, Vec3* outPoint)
{
    if (!points || !indices)
        return false;
    for (int i = 0; i + 2 < indexCount; i += 3) {
        const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // Indices are unsigned, so the upper bound is the only one to check; a triangle naming a
        // point beyond the array is passed over.
        if (a >= pointCount || b >= pointCount || c >= pointCount)
            continue;
        if (IntersectRayTriangle(origin, dir, maxDist, points[a], points[b], points[c], outPoint, nullptr))
            return true;
    }
    return false;
}

bool IntersectRayMesh(const Vec3& origin, const Vec3& dir, float maxDist, const Vec3List& points,
                      const std::vector<uint16_t>& indices, Vec3* outPoint)
{
    return IntersectRayMesh(origin, dir, maxDist, points.Data(), points.Size(), indices.data(),
                            static_cast<int>(indices.size()), outPoint);
}

bool IntersectRayBox(const Box& box, const Vec3& origin, const Vec3& dir, float maxDist, Vec3* outPoint)
{
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {dir.x, dir.y, dir.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z};
    const float hi[3] = {box.max.x, box.max.y, box.max.z};

    // For each axis, picks the box face on the origin's side. An axis on which the origin already
    // lies between the faces has no candidate.
    bool inside = true;
    bool middle[3];
    float candidate[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        middle[i] = false;
        if (o[i] < lo[i]) {
            candidate[i] = lo[i];
            inside = false;
        } else if (o[i] > hi[i]) {
            candidate[i] = hi[i];
            inside = false;
        } else {
            middle[i] = true;
        }
    }
    // A start inside the box or on its surface is a hit at the origin itself, whatever the
    // direction and maxDist.
    if (inside) {
        if (outPoint)
            *outPoint = origin;
        return true;
    }

    float t[3];
    // The value -1 marks an axis that cannot supply the entry face: the origin lies between its
    // faces, or the ray runs parallel to them.
    for (int i = 0; i < 3; ++i)
        t[i] = (!middle[i] && std::fabs(d[i]) > kEpsilon) ? (candidate[i] - o[i]) / d[i] : -1.0f;

    // The ray is inside only once it has passed every candidate face, so the largest parameter is
    // the entry. For a box from 0 to 1, origin (-1, -1.5, 0.5) and direction (1, 1, 0) the
    // parameters are 1, 1.5 and -1; the y face wins and the hit is (0.5, 0, 0.5).
    int plane = 0;
    for (int i = 1; i < 3; ++i)
        if (t[plane] < t[i])
            plane = i;
    const float tHit = t[plane];
    // This also turns away the case where all three are -1, and a NaN parameter. Unlike the
    // triangle test, a hit exactly at maxDist is refused.
    if (tHit < kEpsilon || !(tHit < maxDist))
        return false;

    float hit[3];
    for (int j = 0; j < 3; ++j) {
        if (j == plane) {
            // The face's own coordinate is taken over unrounded, so only the other two axes need
            // the check against the box.
            hit[j] = candidate[j];
        } else {
            hit[j] = o[j] + tHit * d[j];
            if (hit[j] < lo[j] || hit[j] > hi[j])
                return false;
        }
    }
    if (outPoint)
        *outPoint = Vec3(hit[0], hit[1], hit[2]);
    return true;
}

bool IntersectSegmentPlane(const Vec3& start, const Vec3& end, const Plane& plane, Vec3* outPoint)
{
    const Vec3 n = plane.Normal();
    const Vec3 delta = end - start;
    const float denom = delta.Dot(n);
    // A segment parallel to the plane gives no point, even when it lies in the plane.
    if (std::fabs(denom) < kEpsilon)
        return false;
    // Plane points satisfy n . p + d = 0. For the plane y = 2 (normal (0, 1, 0), d = -2) and a
    // segment from y = 0 to y = 4 this is (2 - 0) / 4 = 0.5.
    const float t = (-plane.d - start.Dot(n)) / denom;
    if (t < 0.0f || t > 1.0f)
        return false;
    if (outPoint)
        *outPoint = start + delta * t;
    return true;
}

bool IntersectLinePlane(const Vec3& p0, const Vec3& p1, const Plane& plane, Vec3& outPoint)
{
    const Vec3 n = plane.Normal();
    const float denom = (p0 - p1).Dot(n);
    // Here the out point is overwritten on failure too, while IntersectSegmentPlane leaves it
    // alone.
    if (std::fabs(denom) <= kEpsilon) {
        outPoint = Vec3();
        return false;
    }
    // The parameter is not limited, since p0 and p1 only name a line: the point may lie before p0
    // or beyond p1.
    const float t = (p0.Dot(n) + plane.d) / denom;
    outPoint = p0 + (p1 - p0) * t;
    return true;
}

bool LineLineClosestPoints(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4, Vec3& pa, Vec3& pb,
                           float& mua, float& mub)
{
    // A segment shorter than the tolerance on every axis has no direction to solve with. On each
    // false return the four outputs keep their old values.
    const auto degenerate = [](const Vec3& v) {
        return std::fabs(v.x) < kEpsilon && std::fabs(v.y) < kEpsilon && std::fabs(v.z) < kEpsilon;
    };
    const Vec3 p43 = p4 - p3;
    if (degenerate(p43))
        return false;
    const Vec3 p21 = p2 - p1;
    if (degenerate(p21))
        return false;

    const Vec3 p13 = p1 - p3;
    const float d1343 = p13.Dot(p43);
    const float d4321 = p43.Dot(p21);
    const float d1321 = p13.Dot(p21);
    const float d4343 = p43.Dot(p43);
    const float d2121 = p21.Dot(p21);

    // This is the product of the squared lengths times the squared sine of the angle between the
    // lines, so it falls to zero for parallel ones.
    const float denom = d2121 * d4343 - d4321 * d4321;
    if (std::fabs(denom) < kEpsilon)
        return false;

    float a = (d1343 * d4321 - d1321 * d4343) / denom;
    // Uses the parameter before it is limited, so this is the point on the second line closest to
    // the unlimited first one.
    float b = (d1343 + d4321 * a) / d4343;
    // Each parameter is limited on its own; the pair is not re-minimised afterwards.
    a = a <= 0.0f ? 0.0f : (a >= 1.0f ? 1.0f : a);
    b = b <= 0.0f ? 0.0f : (b >= 1.0f ? 1.0f : b);
    mua = a;
    mub = b;
    pa = p1 + p21 * a;
    pb = p3 + p43 * b;
    return true;
}

bool SegmentsIntersectXZ(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4)
{
    // Far-apart segments are rejected on integer extents before any multiplication.
    int32_t lo1, hi1, lo2, hi2;
    TruncExtent(p1.x, p2.x, lo1, hi1);
    TruncExtent(p3.x, p4.x, lo2, hi2);
    if (hi1 < lo2 || hi2 < lo1)
        return false;
    TruncExtent(p1.z, p2.z, lo1, hi1);
    TruncExtent(p3.z, p4.z, lo2, hi2);
    if (hi1 < lo2 || hi2 < lo1)
        return false;

    // Solves p1 + s (p2 - p1) = p3 + t (p4 - p3) in x and z, with s = d / f and t = e / f. From
    // (0, 0) to (4, 0) against (1, -1) to (1, 1): f = 8, d = 2 and e = 4, so s = 0.25 and t = 0.5.
    // Touching at an end counts as crossing.
    const float ax = p2.x - p1.x, bx = p3.x - p4.x;
    const float az = p2.z - p1.z, bz = p3.z - p4.z;
    const float cx = p1.x - p3.x, cz = p1.z - p3.z;

    const float f = az * bx - ax * bz;
    const float d = bz * cx - bx * cz;
    if (!WithinUnit(d, f))
        return false;
    const float e = ax * cz - az * cx;
    if (!WithinUnit(e, f))
        return false;
    // Parallel and collinear segments never cross.
    return !IsNearZero(f, kEpsilon);
}

Vec3& ClosestPointOnSegment(Vec3& out, const Vec3& p, const Vec3& a, const Vec3& b, float* outT)
{
    const Vec3 ab = b - a;
    const float l2 = ab.Dot(ab);
    // Too short to divide by its squared length: the segment is treated as the single point a.
    if (l2 <= kEpsilon) {
        if (outT)
            *outT = 0.0f;
        out = a;
        return out;
    }
    float t = ab.Dot(p - a) / l2;
    // Stored before the clamp, so the caller can tell that p lies past an end: for a segment from
    // x = 0 to x = 10 and p at x = 15 it is 1.5, while the point is b.
    if (outT)
        *outT = t;
    t = std::clamp(t, 0.0f, 1.0f);
    out = a + ab * t;
    return out;
}

// ---- Normals

Vec3& TriangleNormal(Vec3& out, const Vec3& p0, const Vec3& p1, const Vec3& p2)
{
    // The direction follows the corner order, and it points to the side from which
    // IntersectRayTriangle accepts hits. A local takes the result, so out may be one of the
    // corners.
    Vec3 n = (p1 - p0).Cross(p2 - p0);
    n.NormalizeVec3();
    out = n;
    return out;
}

void PolygonNormal(Plane& out, const Vec3* points, int n)
{
    if (n < 3 || !points) {
        out = Plane();
        return;
    }
    // Newell's method: each edge, the closing one included, adds its share, so concave and
    // slightly warped polygons get a usable average normal. The sum is twice the area long and
    // points the same way as TriangleNormal for the same order.
    Vec3 normal;
    for (int i = 0; i < n; ++i) {
        const Vec3& pi = points[i];
        const Vec3& pj = points[(i + 1) % n];
        normal.x += (pi.y - pj.y) * (pi.z + pj.z);
        normal.y += (pi.z - pj.z) * (pi.x + pj.x);
        normal.z += (pi.x - pj.x) * (pi.y + pj.y);
    }
    // The plane is put through the first point; the others lie on it only as far as the polygon is
    // flat.
    float d = -normal.Dot(points[0]);
    const float length = normal.Length();
    // A polygon with almost no area keeps its tiny, unnormalised sum, so callers cannot count on a
    // unit normal.
    if (length > kEpsilon) {
        normal /= length;
        d /= length;
    }
    out = Plane(normal.x, normal.y, normal.z, d);
}

Vec3 PolygonNormalOfList(const Vec3List& points)
{
    Plane plane;
    PolygonNormal(plane, points.Data(), points.Size());
    return plane.Normal();
}

// ---- Polylines and polygons

float PolylineLengthOfArray(const Vec3* points, int n, bool closed)
{
    if (!points || n <= 0)
        return 0.0f;
    float length = 0.0f;
    for (int i = 1; i < n; ++i)
        length += (points[i] - points[i - 1]).Length();
    if (closed)
        length += (points[n - 1] - points[0]).Length();
    return length;
}

float PolylineLength(const Vec3List& points, bool closed)
{
    return PolylineLengthOfArray(points.Data(), points.Size(), closed);
}

// Finds the point at a given length along the line, with segment and segmentStart as a cursor the
// caller keeps between calls, so that a steady advance need not walk from the start each time. For
// points at x = 0, 10 and 30, distance 15 stops with segment 1, segmentStart 10 and x = 15.
// Without loop the distance must not fall below segmentStart, or the walk runs on to the last
// point. An empty list changes nothing.
void MoveAlongPolyline(const Vec3List& points, float distance, Vec3& out, int& segment, float& segmentStart, bool loop,
                       Vec3* outDirection)
{
    const int n = points.Size();
    if (n == 0)
        return;

    const auto directionOf = [&](int from, int to) {
        if (outDirection)
            *outDirection = (points[to] - points[from]).Normalized();
    };
    const auto atEnd = [&]() {
        out = points[n - 1];
        if (outDirection) {
            if (n >= 2)
                directionOf(n - 2, n - 1);
            else
                *outDirection = Vec3();
        }
    };

    // A cursor the caller never set up (or a list that shrank below it) starts over.
    if (segment < 0) {
        segment = 0;
        segmentStart = 0.0f;
    }
    Vec3 prev = segment < n ? points[segment] : points[n - 1];
    // One wrap lets a looping walk begin again at the start when the distance lies behind the
    // cursor; the second ends the search. The distance is not reduced by the loop's length, so one
    // beyond it yields the last point.
    int wraps = 0;
    for (;;) {
        if (segment >= n) {
            if (!loop)
                break;
            ++wraps;
            segment = 0;
            segmentStart = 0.0f;
            prev = points[0];
            if (wraps >= 2)
                break;
            continue;
        }
        int next = segment + 1;
        if (next == n) {
            // The open line ends here: distances past its length stay on the last point, with the
            // direction of the last edge.
            if (!loop) {
                out = points[segment];
                if (outDirection) {
                    if (n >= 2)
                        directionOf(segment - 1, segment);
                    else
                        *outDirection = Vec3();
                }
                return;
            }
            next = 0;
        }
        float len = (points[next] - prev).Length();
        const float end = segmentStart + len;
        if (segmentStart <= distance && distance <= end) {
            // Keeps a segment between two equal points from dividing by zero; the tiny delta makes
            // the result the point itself.
            if (len < kEpsilon)
                len = 1.0f;
            const Vec3 delta = points[next] - prev;
            out = prev + delta * ((distance - segmentStart) / len);
            if (outDirection)
                *outDirection = delta.Normalized();
            return;
        }
        prev = points[next];
        segmentStart = end;
        segment += 1;
    }
    atEnd();
}

int IntersectSegmentPolyline(const Vec3& a, const Vec3& b, const Vec3List& points, Vec3& outPoint, float& outDistSq,
                             bool closed)
{
    // Searches in plan for the crossing nearest to a and returns the index of its edge, or -1. The
    // far start value also serves as the answer for no crossing and limits the search to 10000000
    // units from a.
    outDistSq = kFarDistSq;
    int result = -1;
    const int n = points.Size();
    const Vec3 fa = Flat(a);
    const Vec3 fb = Flat(b);
    // The closing edge runs from the last point back to the first, which the modulo below
    // provides.
    const int edges = closed ? n : n - 1;
    for (int i = 0; i < edges; ++i) {
        const Vec3 e0 = Flat(points[i]);
        const Vec3 e1 = Flat(points[(i + 1) % n]);
        Vec3 pa, pb;
        float mua, mub;
        if (!LineLineClosestPoints(fa, fb, e0, e1, pa, pb, mua, mub))
            continue;
        // Closest points that coincide mean a crossing. Parallel edges were already skipped above,
        // since LineLineClosestPoints refuses them.
        if ((pa - pb).LengthSquared() >= kEpsilon)
            continue; // the segments pass each other
        const float distSq = (pa - fa).LengthSquared();
        if (distSq < outDistSq) {
            outDistSq = distSq;
            outPoint = Vec3(pa.x, 0.0f, pa.z);
            result = i;
        }
    }
    return result;
}

namespace {

// Shared search of both IntersectSegmentPolylines overloads; get turns an index into a list
// pointer, and null entries are skipped. Each list is taken as closed. On equal distances the
// earlier list wins, and outPoint is written only when something is found.
template <typename Get>
bool NearestCrossing(const Vec3& a, const Vec3& b, size_t count, Get get, Vec3& outPoint, float& outDistSq)
{
    outDistSq = kFarDistSq;
    bool found = false;
    for (size_t i = 0; i < count; ++i) {
        const Vec3List* list = get(i);
        if (!list)
            continue;
        Vec3 point;
        float distSq;
        if (IntersectSegmentPolyline(a, b, *list, point, distSq, true) >= 0 && distSq < outDistSq) {
            outDistSq = distSq;
            outPoint = point;
            found = true;
        }
    }
    return found;
}

} // namespace

bool IntersectSegmentPolylines(const Vec3& a, const Vec3& b, const std::vector<Vec3List>& lists, Vec3& outPoint,
                               float& outDistSq)
{
    return NearestCrossing(
        a, b, lists.size(), [&](size_t i) { return &lists[i]; }, outPoint, outDistSq);
}

bool IntersectSegmentPolylines(const Vec3& a, const Vec3& b, const std::vector<const Vec3List*>& lists, Vec3& outPoint,
                               float& outDistSq)
{
    return NearestCrossing(
        a, b, lists.size(), [&](size_t i) { return lists[i]; }, outPoint, outDistSq);
}

bool PointInPolygon(const Vec3List& points, const Vec2& point)
{
    const int n = points.Size();
    if (n < 3)
        return false;
    // The polygon lies in x and z, so the y of the 2D point stands for z.
    const float px = point.x, pz = point.y;
    bool inside = false;
    Vec3 prev = points[n - 1];
    bool prevAbove = prev.z >= pz;
    for (int i = 0; i < n; ++i) {
        const Vec3& cur = points[i];
        // Counting a corner level with the point as above gives it to one side only, so a line
        // passing through a corner is not counted twice.
        const bool curAbove = cur.z >= pz;
        if (prevAbove != curAbove) {
            const bool prevRight = prev.x >= px;
            const bool curRight = cur.x >= px;
            // Counts the edges met on the way toward larger x; an odd number means inside. An edge
            // wholly on one side needs no division. Otherwise the crossing is computed: for the
            // edge (0, 0) to (4, 4) and the point (1, 2) it is at x = 2, so the edge counts. The
            // divisor cannot be zero, as the ends differ in z.
            if (prevRight == curRight) {
                if (curRight)
                    inside = !inside;
            } else if (cur.x - (cur.z - pz) * (prev.x - cur.x) / (prev.z - cur.z) >= px) {
                inside = !inside;
            }
        }
        prev = cur;
        prevAbove = curAbove;
    }
    return inside;
}

float PolygonArea(const Vec3List& points)
{
    const int n = points.Size();
    if (n < 3)
        return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const Vec3& pi = points[i];
        const Vec3& pj = points[(i + 1) % n];
        sum += pi.x * pj.z - pi.z * pj.x;
    }
    // The shoelace sum changes sign with the winding, which the absolute value removes: a 3 by 2
    // rectangle sums to 12 or -12 and gives 6.
    return std::fabs(0.5f * sum);
}

// ---- Directions

float DirectionYaw(const Vec3& dir)
{
    const float h = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    // A vertical direction has no heading to normalise; its x near 0 then yields about a quarter
    // turn.
    float c = h > kEpsilon ? dir.x / h : dir.x;
    // Rounding can push the quotient just past 1, where acos would return NaN.
    c = std::clamp(c, -1.0f, 1.0f);
    const float angle = std::acos(c);
    // Yaw 0 is along +x and the angle turns negative toward +z: (0, 0, 1) gives minus a quarter
    // turn, (0, 0, -1) a quarter turn.
    return dir.z > 0.0f ? -angle : angle;
}

float CameraYawOfDirection(const Vec3& dir)
{
    // Shifts the zero so that +z has yaw 0 and +x a quarter turn. The sum is not wrapped back into
    // a half turn either way.
    return DirectionYaw(dir) + kHalfPi;
}

float DirectionPitch(const Vec3& dir)
{
    const float length = dir.Length();
    float s = length > kEpsilon ? dir.y / length : dir.y;
    if (std::fabs(s) < kEpsilon)
        return 0.0f;
    s = std::clamp(s, -1.0f, 1.0f);
    // Upward directions give a negative pitch: (0, 1, 0) is minus a quarter turn.
    return -std::asin(s);
}

Vec3& ReflectDirection(Vec3& out, const Vec3& normal, const Vec3& dir)
{
    // Needs a unit normal. Direction (1, -1, 0) on normal (0, 1, 0) has the dot product -1 and
    // leaves as (1, 1, 0).
    out = dir - normal * (2.0f * dir.Dot(normal));
    return out;
}

Vec3& RandomTurnDirection(Vec3& out, const Vec3& dir, float yawRange, float pitchRange)
{
    // Too short to look along: handed back unchanged, without drawing a random number.
    if (dir.LengthSquared() < 1e-12f) {
        out = dir;
        return out;
    }
    // The turn is applied between the view matrix along dir and its inverse, so pitch and yaw act
    // about the direction's own axes and not the world's.
    Matrix look;
    Matrix::SetLookAt(look, Vec3(), dir, Vec3(0.0f, 1.0f, 0.0f));
    Matrix back = look;
    back.Invert();
    // The pitch is drawn before the yaw.
    const float pitch = RandomFloat(-pitchRange, pitchRange);
    const float yaw = RandomFloat(-yawRange, yawRange);
    Matrix m = look;
    m.RotateX(pitch);
    m.RotateY(yaw);
    m *= back;
    out = dir.TransformCoord(m);
    return out;
}

// ---- Snapping

Vec3& SnapToGrid(Vec3& out, const Vec3& p, float grid)
{
    // Only x and z snap, the height stays. With a grid of 5, x = 7.4 becomes 1.48, rounds to 1 and
    // ends at 5. The grid must not be 0.
    const float inv = 1.0f / grid;
    const float x = static_cast<float>(RoundToInt(p.x * inv)) * grid;
    const float z = static_cast<float>(RoundToInt(p.z * inv)) * grid;
    out = Vec3(x, p.y, z);
    return out;
}

float SnapToStep(float value, float step)
{
    return static_cast<float>(RoundToInt(value / step)) * step;
}

// ---- Screen operations

int ProjectToScreen(const Matrix& world, const Matrix& view, const Matrix& projection,
                    const Matrix& worldViewProjection, const Vec3& point, Vec2& out, const ScreenRect& rect)
{
    // The combined matrix must be the product of the other three: it decides the clip flags, while
    // the position below is computed from the separate ones. The flags compare before the division
    // by w, which would lose the sign for points behind the viewer.
    const Matrix& c = worldViewProjection;
    const float x = point.x * c._11 + point.y * c._21 + point.z * c._31 + c._41;
    const float y = point.x * c._12 + point.y * c._22 + point.z * c._32 + c._42;
    const float z = point.x * c._13 + point.y * c._23 + point.z * c._33 + c._43;
    const float w = point.x * c._14 + point.y * c._24 + point.z * c._34 + c._44;
    int flags = 0;
    if (x < -w)
        flags |= kClipLeft;
    if (x > w)
        flags |= kClipRight;
    if (y > w)
        flags |= kClipTop;
    if (y < -w)
        flags |= kClipBottom;
    if (z < kEpsilon)
        flags |= kClipNear;
    if (z > w)
        flags |= kClipFar;

    // The position is filled in even for a clipped point, so callers have to look at the flags
    // before using it.
    const Vec3 p = point.TransformCoord(world * view * projection);
    const float width = static_cast<float>(rect.Width());
    const float height = static_cast<float>(rect.Height());
    // Pixels count from the rectangle's own corner, as only its size enters, and y is turned to
    // run downward. At 800 by 600, (0.5, 0.5) lands on (600, 150).
    out.x = (1.0f + p.x) * width / 2.0f;
    out.y = (1.0f - p.y) * height / 2.0f;
    return flags;
}

Vec3& UnprojectScreenPoint(Vec3& out, const Matrix& inverseViewProjection, const ScreenPoint& pixel,
                           const ScreenRect& rect)
{
    const float hw = static_cast<float>(rect.Width()) / 2.0f;
    const float hh = static_cast<float>(rect.Height()) / 2.0f;
    // Normalised device coordinates at depth 0.999, scaled by w = 10.
    const float cx = 10.0f * (static_cast<float>(pixel.x) - hw) / hw;
    // The reverse of ProjectToScreen's mapping: pixel (600, 150) at 800 by 600 gives 5 and 5,
    // which is 0.5 after division by w = 10. The rectangle must have a width and a height.
    const float cy = 10.0f * (hh - static_cast<float>(pixel.y)) / hh;
    const float cz = 9.99f;
    const float cw = 10.0f;
    const Matrix& m = inverseViewProjection;
    const float x = cx * m._11 + cy * m._21 + cz * m._31 + cw * m._41;
    const float y = cx * m._12 + cy * m._22 + cz * m._32 + cw * m._42;
    const float z = cx * m._13 + cy * m._23 + cz * m._33 + cw * m._43;
    const float w = cx * m._14 + cy * m._24 + cz * m._34 + cw * m._44;
    // The inverse projection leaves a w other than 1, so the division is needed to get a world
    // position.
    out = Vec3(x / w, y / w, z / w);
    return out;
}

template class Seam<CurrentViewSource>;

bool CurrentViewSource::GetState(CurrentViewState&)
{
    // Reports that there is no view, on which ScreenRectOfPointsInView answers false.
    return false;
}

bool GetCurrentViewState(CurrentViewState& out)
{
    return CurrentViewSource::Get().GetState(out);
}

bool ScreenRectOfPointsInState(const CurrentViewState& state, const Matrix& world, const void* points, int count,
                               int stride, ScreenRect& out)
{
    constexpr int32_t kFar = 2147483647;
    // Starts inside out, so that the first point kept sets all four sides.
    out = ScreenRect(kFar, kFar, -kFar, -kFar);
    if (!points || count <= 0)
        return false;

    const Matrix wvp = world * state.view * state.projection;
    const auto* bytes = static_cast<const unsigned char*>(points);
    for (int i = 0; i < count; ++i) {
        Vec3 p;
        // Each record must begin with its position; copying the bytes allows any stride, also one
        // that leaves floats unaligned.
        std::memcpy(&p, bytes + static_cast<std::ptrdiff_t>(i) * stride, sizeof(Vec3));
        Vec2 s;
        const int flags = ProjectToScreen(world, state.view, state.projection, wvp, p, s, state.viewRect);
        // Points before the near plane have no meaningful pixel and are left out, so the rectangle
        // covers just the remaining ones.
        if (flags & kClipNear)
            continue;
        if (flags != 0) {
            // Points outside the view can project enormously far away; they are held within 8000
            // pixels, while visible points keep their exact place.
            s.x = std::clamp(s.x, -8000.0f, 8000.0f);
            s.y = std::clamp(s.y, -8000.0f, 8000.0f);
        }
        // Saturating: a pixel of a degenerate projection (NaN) must not be undefined.
        const int32_t x = SaturateToInt32(s.x);
        const int32_t y = SaturateToInt32(s.y);
        out.left = std::min(out.left, x);
        out.top = std::min(out.top, y);
        // Right and bottom are exclusive: a single point at pixel (10, 20) gives 10, 20, 11, 21.
        // The largest integer is left as it is, since adding 1 would overflow.
        out.right = std::max(out.right, x == kFar ? x : x + 1);
        out.bottom = std::max(out.bottom, y == kFar ? y : y + 1);
    }
    // If every point was left out, the rectangle is still inside out and the answer is false.
    return !out.IsEmpty() && out.Overlaps(state.clientRect);
}

bool ScreenRectOfPointsInView(const Matrix& world, const void* points, int count, int stride, ScreenRect& out)
{
    CurrentViewState state;
    if (!GetCurrentViewState(state)) {
        constexpr int32_t kFar = 2147483647;
        // The same inside-out rectangle as for an empty point array, so callers see one form of no
        // result.
        out = ScreenRect(kFar, kFar, -kFar, -kFar);
        return false;
    }
    return ScreenRectOfPointsInState(state, world, points, count, stride, out);
}

void BoundsOfTransformedPoints(Box& box, const Matrix& matrix, Vec3* corners)
{
    // These refer into the box that is rebuilt below, so all eight corners are copied out before
    // Reset.
    const Vec3& a = box.min;
    const Vec3& b = box.max;
    Vec3 c[8] = {
        {a.x, a.y, a.z}, {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, a.y, a.z},
        {a.x, b.y, a.z}, {a.x, b.y, b.z}, {b.x, b.y, b.z}, {b.x, b.y, a.z},
    };
    for (Vec3& p : c)
        p = p.TransformCoord(matrix);
    box.Reset();
    for (int i = 0; i < 8; ++i) {
        // The optional array needs room for eight: the four corners at the lowest y in turn around
        // the box, then the four above them in the same order.
        if (corners)
            corners[i] = c[i];
        box.Extend(c[i]);
    }
}

void FrameBoxInView(const Box& box, const ScreenRect& rect, float fovY, float minDist, Vec3& outEye, Vec3& outTarget)
{
    const float h = static_cast<float>(std::max(1, rect.Height()));
    // A zero-width view would divide by a zero aspect; it frames as one pixel wide.
    const float aspect = static_cast<float>(std::max(1, rect.Width())) / h;
    const Vec3 c = box.Center();
    const Vec3 half = box.Size() * 0.5f;
    // Brings the half width into units of height, so one vertical angle serves both. Half sizes 8
    // and 3 in an 800 by 400 view give max(8 / 2, 3) = 4, and with a 90 degree angle a distance of
    // 4.
    const float e = std::max(half.x / aspect, half.y);
    float dist = e / std::tan(fovY / 2.0f);
    dist = std::max(dist, minDist);
    // The distance is measured from the face at the lowest z, not from the centre, so the nearest
    // part of the box fits as well; the eye looks along +z.
    outTarget = Vec3(c.x, c.y, box.min.z);
    outEye = Vec3(c.x, c.y, box.min.z - dist);
}
