#pragma once

// Rays of the roof skeleton: outline edges and the bisectors along which the
// wavefront corners travel, in the horizontal x-z plane with y as height.
// Everything here is double precision and compares with the skeleton's fixed
// tolerance, because the wavefront events of a house outline are routinely
// simultaneous (rectangles, symmetric wings) and must be recognised as such.

// The skeleton's tolerance for coordinates, angles, heights and distances.
inline constexpr double kSkeletonEpsilon = 0.00005;

// "No value": a point with this x and z is the none point; an event with this
// height does not happen.
inline constexpr double kSkeletonNone = 1.797693e308;

// Tolerant comparisons: equal when both differences are below the tolerance.
bool SkeletonEqual(double a, double b);
bool SkeletonLess(double a, double b);
bool SkeletonGreater(double a, double b);

// Normalises an angle into [-pi, pi).
double SkeletonNormalizeAngle(double angle);

// A position of the skeleton: x, height, z.
struct SkeletonPoint
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    static SkeletonPoint None() { return {kSkeletonNone, kSkeletonNone, kSkeletonNone}; }
    bool IsNone() const;
    // Same position on the ground (heights are not compared).
    bool SamePoint(const SkeletonPoint& other) const;
    // Horizontal distance.
    double DistanceTo(const SkeletonPoint& other) const;
    // Horizontal direction toward another point, normalised.
    double AngleTo(const SkeletonPoint& other) const;
};

// How much of two rays an intersection looks at: the rays from their origins on, or the whole lines they
// lie on.
enum class SkeletonReach
{
    Rays,
    Lines,
};

class SkeletonRay
{
public:
    SkeletonRay() = default;
    // A ray from origin toward target.
    SkeletonRay(const SkeletonPoint& origin, const SkeletonPoint& target, double pitch, bool bisector);
    // A ray from origin in the given direction.
    SkeletonRay(const SkeletonPoint& origin, double angle, double pitch, bool bisector);

    SkeletonPoint Origin() const { return {x, y, z}; }
    // The unit direction of the ray's angle.
    double DirX() const { return dx; }
    double DirZ() const { return dz; }

    // Same origin, opposite direction, same pitch, marked as a bisector.
    SkeletonRay Reversed() const;
    bool IsParallel(const SkeletonRay& other) const;
    // Horizontal distance of p from the ray's line.
    double DistanceTo(const SkeletonPoint& p) const;
    // p is the origin or lies ahead along the ray.
    bool Contains(const SkeletonPoint& p) const;
    // Meeting point of the two rays (with Lines, the crossing of the two full lines), or the none point. An
    // origin on the other ray, and two rays facing each other on one line, meet there with either reach.
    SkeletonPoint Intersect(const SkeletonRay& other, SkeletonReach reach = SkeletonReach::Rays) const;
    // Height above this (edge) ray's roof plane at p.
    double HeightAt(const SkeletonPoint& p) const;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double angle = 0.0;
    double pitch = 0.0;
    bool isBisector = false;

private:
    // The unit direction of the angle, fixed at construction: the solver
    // asks rays for containment and crossings millions of times per roof.
    double dx = 1.0;
    double dz = 0.0;

    // Both rays on one line facing each other: where they meet.
    SkeletonPoint FacingMeet(const SkeletonRay& other) const;
};

// The bisector of an outline corner at p between the edge toward prevPoint
// (pitch prevPitch) and the edge toward nextPoint (pitch nextPitch): along it
// the heights above both edges' roof planes are equal. The outline's inside is
// on the right of each edge (clockwise with x right and z up).
SkeletonRay MakeCornerBisector(const SkeletonPoint& p, const SkeletonPoint& prevPoint, double prevPitch,
                               const SkeletonPoint& nextPoint, double nextPitch);
