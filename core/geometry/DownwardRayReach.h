#pragma once

#include <cmath>

#include "core/math/Vec3.h"

// What IntersectRayTriangle can accept of a triangle for rays straight down (a direction whose x and z are exactly 0,
// its y below 0): the ground probes ask by the thousand, and a box in x and z outside which a triangle accepts none of
// them lets a probe pass over most triangles without testing them, with the same hits.
struct DownwardRayReach
{
    // False: the test can accept no ray straight down (it faces up from below, or stands on edge).
    bool reachable = true;
    // True: where it may be met cannot be bounded closely (corners not finite or huge, a sliver): every ray asks it.
    bool always = true;
    // Otherwise the box in x (0) and z (1) outside which the test accepts no ray.
    double lo[2] = {0, 0};
    double hi[2] = {0, 0};
};

// The reach of the triangle a, b, c (in IntersectRayTriangle's corner order).
DownwardRayReach ReachOfDownwardRay(const Vec3& a, const Vec3& b, const Vec3& c);

// A triangle's edges in x and z as IntersectRayTriangle forms them (its first corner, and the float differences
// b - a and c - a), from which a ray straight down that surely misses it is told without the test.
struct DownwardRayEdges
{
    float corner[2] = {0, 0};
    float e1[2] = {0, 0};
    float e2[2] = {0, 0};
};

// The edges of a triangle that no ray straight down can be told to miss: every ray is tested.
DownwardRayEdges UnboundedDownwardRayEdges();

// The edges of the triangle a, b, c (in IntersectRayTriangle's corner order); unbounded for corners that are not
// finite or lie beyond 1e15.
DownwardRayEdges EdgesOfDownwardRay(const Vec3& a, const Vec3& b, const Vec3& c);

// Whether IntersectRayTriangle surely refuses the ray from start along (0, dy, 0): the start lies outside one of the
// triangle's sides in x and z by far more than the test's rounding. Told only for dy from -2 to -0.5 (a direction
// about a unit long), the start's x and z within 4e15 and its y within 1e18; otherwise false.
//
// For such a direction the test's numerators are u = dy U and v = dy V, and its determinant dy D, of the crosses in x
// and z U = t x e2, V = e1 x t and D = e1 x e2 (t the start less the first corner), each within four roundings of
// the sum of its two products' sizes (times |dy|); it refuses u below 0, v below 0 and u + v above the determinant.
// With dy below 0, U, V or D - U - V above 64 roundings of those sizes (and a floor far above any product's
// underflow) is surely refused. The bounds on the corners, the start and dy keep every product the test forms
// before those refusals finite.
inline bool DownwardRayMisses(const DownwardRayEdges& edges, const Vec3& start, float dy)
{
    if (!(dy >= -2.0f && dy <= -0.5f && std::fabs(start.y) <= 1e18f && std::fabs(start.x) <= 4e15f &&
          std::fabs(start.z) <= 4e15f))
        return false;
    constexpr double kRoom = 64.0 / 16777216.0;
    constexpr double kFloor = 1e-30;
    const double tx = static_cast<double>(start.x) - static_cast<double>(edges.corner[0]);
    const double tz = static_cast<double>(start.z) - static_cast<double>(edges.corner[1]);
    const double x1 = edges.e1[0], z1 = edges.e1[1], x2 = edges.e2[0], z2 = edges.e2[1];
    const double u = tx * z2 - tz * x2;
    const double uSize = std::fabs(tx * z2) + std::fabs(tz * x2);
    if (u > kRoom * uSize + kFloor)
        return true;
    const double v = tz * x1 - tx * z1;
    const double vSize = std::fabs(tz * x1) + std::fabs(tx * z1);
    if (v > kRoom * vSize + kFloor)
        return true;
    const double d = x1 * z2 - z1 * x2;
    const double dSize = std::fabs(x1 * z2) + std::fabs(z1 * x2);
    return d - u - v > kRoom * (uSize + vSize + dSize) + kFloor;
}
