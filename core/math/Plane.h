#pragma once

#include "core/math/Vec3.h"

// The plane a*x + b*y + c*z + d = 0; (a, b, c) is its normal.
struct Plane
{
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;

    constexpr Plane() = default;
    constexpr Plane(float pa, float pb, float pc, float pd) : a(pa), b(pb), c(pc), d(pd) {}
    // The plane through the point with the given normal (not normalised here).
    static constexpr Plane FromPointNormal(const Vec3& point, const Vec3& normal)
    {
        return {normal.x, normal.y, normal.z, -normal.Dot(point)};
    }

    constexpr bool operator==(const Plane&) const = default;

    constexpr Vec3 Normal() const { return {a, b, c}; }
    // a*p.x + b*p.y + c*p.z + d: the signed distance when the normal has unit length.
    constexpr float DotCoord(const Vec3& p) const { return a * p.x + b * p.y + c * p.z + d; }
    // a*v.x + b*v.y + c*v.z: the normal's dot product with a direction.
    constexpr float DotNormal(const Vec3& v) const { return a * v.x + b * v.y + c * v.z; }
};
