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

// A triangle's edges in x and z as IntersectRayTriangle forms them (its first corner, and the float differences
// b - a and c - a), from which a ray straight down that surely misses it is told without the test.
struct DownwardRayEdges
{
    float corner[2] = {0, 0};
    float e1[2] = {0, 0};
    float e2[2] = {0, 0};
};

// The edges of the triangle a, b, c (in IntersectRayTriangle's corner order).
DownwardRayEdges EdgesOfDownwardRay(const Vec3& a, const Vec3& b, const Vec3& c);

// The edges of a triangle that no ray straight down can be told to miss: every ray is tested.
DownwardRayEdges UnboundedDownwardRayEdges();

// Whether IntersectRayTriangle surely refuses the ray straight down from (x, y, z) along (0, dy, 0), the triangle's
// corners finite and within 1e15 (its reach bounded), the start within its reach, |y| at most 1e18 and dy from -2 to
// -0.5: its start lies outside one of the triangle's sides in x and z by far more than the test's rounding.
bool DownwardRayMisses(const DownwardRayEdges& edges, double x, double z);
