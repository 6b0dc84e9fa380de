#pragma once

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
