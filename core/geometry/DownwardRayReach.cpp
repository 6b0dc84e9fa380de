#include "core/geometry/DownwardRayReach.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/math/MathUtil.h"

namespace {

// The relative rounding of one float operation.
constexpr double kFloatUnit = 1.0 / 16777216.0;
// Corners farther out than this could overflow the products of the float test: such a triangle is asked always.
constexpr double kLargestCorner = 1e15;

bool Finite(const Vec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

// For a direction (0, dy, 0) with dy below 0 (down to -1 and a few roundings), the test's determinant is
// dy (x1 z2 - z1 x2) of its float edges e1 = b - a and e2 = c - a to within a few roundings of the two products; it
// accepts only a determinant of at least kEpsilon. Its two barycentric numerators and their sum read x and z alone
// (the direction's zeros wipe out y), each within a few roundings of |a - start| |e|: relative to the determinant,
// a slack of those roundings over the area, which grows the triangle by that share of its edges. A slack beyond a
// quarter (a sliver, or a triangle seen almost edge-on) is not bounded here.
DownwardRayReach ReachOfDownwardRay(const Vec3& a, const Vec3& b, const Vec3& c)
{
    DownwardRayReach out;
    for (const Vec3* p : {&a, &b, &c})
        if (!Finite(*p) || std::fabs(p->x) > kLargestCorner || std::fabs(p->y) > kLargestCorner ||
            std::fabs(p->z) > kLargestCorner)
            return out;
    const Vec3 e1 = b - a;
    const Vec3 e2 = c - a;
    const double x1 = e1.x, z1 = e1.z, x2 = e2.x, z2 = e2.z;
    const double area = x1 * z2 - z1 * x2;
    const double products = std::fabs(x1 * z2) + std::fabs(z1 * x2);
    const double largestDeterminant = (1.0 + 4.0 * kFloatUnit) * (-area + 8.0 * kFloatUnit * products);
    if (!(largestDeterminant >= static_cast<double>(kEpsilon))) {
        out.reachable = false;
        return out;
    }
    const double sides = std::fabs(x1) + std::fabs(z1) + std::fabs(x2) + std::fabs(z2);
    const double slack = 256.0 * kFloatUnit * sides * sides / std::fabs(area);
    if (!(slack <= 0.25))
        return out;
    out.always = false;
    const double corner[2] = {a.x, a.z};
    const double edges[2][2] = {{x1, x2}, {z1, z2}};
    for (int k = 0; k < 2; ++k) {
        const double p0 = corner[k], p1 = corner[k] + edges[k][0], p2 = corner[k] + edges[k][1];
        const double grow = slack * (std::fabs(edges[k][0]) + std::fabs(edges[k][1])) +
                            4.0 * kFloatUnit * (std::fabs(corner[k]) + sides);
        out.lo[k] = std::min({p0, p1, p2}) - grow;
        out.hi[k] = std::max({p0, p1, p2}) + grow;
    }
    return out;
}

DownwardRayEdges UnboundedDownwardRayEdges()
{
    // Every comparison with a number that is not one fails: nothing is refused.
    const float none = std::numeric_limits<float>::quiet_NaN();
    DownwardRayEdges out;
    out.corner[0] = out.corner[1] = none;
    out.e1[0] = out.e1[1] = out.e2[0] = out.e2[1] = none;
    return out;
}

DownwardRayEdges EdgesOfDownwardRay(const Vec3& a, const Vec3& b, const Vec3& c)
{
    for (const Vec3* p : {&a, &b, &c})
        if (!Finite(*p) || std::fabs(p->x) > kLargestCorner || std::fabs(p->y) > kLargestCorner ||
            std::fabs(p->z) > kLargestCorner)
            return UnboundedDownwardRayEdges();
    const Vec3 e1 = b - a;
    const Vec3 e2 = c - a;
    DownwardRayEdges out;
    out.corner[0] = a.x;
    out.corner[1] = a.z;
    out.e1[0] = e1.x;
    out.e1[1] = e1.z;
    out.e2[0] = e2.x;
    out.e2[1] = e2.z;
    return out;
}
