#pragma once

#include "core/math/Vec3.h"

// One sun-facing triangle of the shadow grid, in grid space (x and y select the cell, z is the depth along the
// sun light): three edge equations, the triangle's plane solved for depth, and its nearest corner depth.
class ShadowCaster
{
public:
    // Tolerance of the edge tests: a point on an edge is inside.
    static constexpr float kEdgeTolerance = 0.000001f;

    // The caster of triangle a, b, c (grid space) with the unit plane normal n and plane offset d. The caller
    // made sure the triangle faces the sun (n.z clearly below 0).
    ShadowCaster(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n, float d);

    // The plane's depth at (x, y) is at most p.z and (p.x, p.y) lies inside all three edges.
    bool Covers(const Vec3& p) const;
    // The plane's depth at (x, y).
    float DepthAt(float x, float y) const { return -(planeA * x + planeB * y + planeD) * planeInvC; }
    float GetNearestDepth() const { return nearestDepth; }
    // Edge i's a, b and c.
    const float* GetEdge(int i) const { return edges[i]; }

private:
    // a x + b y + c per edge; inside when below the tolerance.
    float edges[3][3];
    float planeA;
    float planeB;
    float planeInvC;
    float planeD;
    float nearestDepth;
};
