/*
 * Reduces a triangle to three edge equations and a plane solved for depth, so that testing a point
 * takes no division.
 */
#include "engine/lightmap/ShadowCaster.h"

#include <algorithm>
#include <cmath>

ShadowCaster::ShadowCaster(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n, float d)
    : planeA(n.x), planeB(n.y), planeInvC(1.0f / n.z), planeD(d), nearestDepth(std::min({a.z, b.z, c.z}))
{
    const Vec3* corners[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        const Vec3& start = *corners[i];
        const Vec3& end = *corners[(i + 1) % 3];
        // The edge turned by a quarter: its inside is the triangle's side for a sun-facing winding.
        float nx = -(end.y - start.y);
        float ny = end.x - start.x;
        const float length = std::sqrt(nx * nx + ny * ny);
        // A zero-length edge stays unscaled: its equation is 0 everywhere, which passes the inside
        // test.
        if (length > 0.000001f) {
            nx /= length;
            ny /= length;
        }
        edges[i][0] = nx;
        edges[i][1] = ny;
        // Edge (0,0) to (0,2) gives -1, 0, 0: a point at x = 3 yields -3, inside.
        edges[i][2] = -(nx * start.x + ny * start.y);
    }
}

bool ShadowCaster::Covers(const Vec3& p) const
{
    // Written negated so that a NaN depth or coordinate counts as not covered.
    if (!(DepthAt(p.x, p.y) <= p.z))
        return false;
    for (const auto& e : edges) {
        if (!(e[0] * p.x + e[1] * p.y + e[2] < kEdgeTolerance))
            return false;
    }
    return true;
}
