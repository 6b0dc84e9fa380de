#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "engine/mesh/MeshVertex.h"

// What a mesh's ray test over every triangle in index order records, as it did before any grid: the nearest hit (the
// first of equally near ones) of those that lie on their triangle, or the first hit when the query takes the first;
// for a query that comes with a hit that far (nearest), only a nearer one. The judge of the grids' answers.
struct EveryTriangleHit
{
    bool hit = false;
    Vec3 point;
    Vec3 normal;
    float distance = RayQuery::kNoHit;
};

inline EveryTriangleHit EveryTriangle(const MeshVertex* vertices, size_t vertexCount, const uint16_t* indices,
                                      size_t indexCount, const Box& bounds, const Matrix& world, const Vec3& from,
                                      const Vec3& to, uint32_t flags, float nearest = RayQuery::kNoHit)
{
    EveryTriangleHit out;
    out.distance = nearest;
    Matrix toMesh = world;
    if (!toMesh.TryInvert())
        return out;
    const Vec3 start = from.TransformCoord(toMesh);
    const Vec3 end = to.TransformCoord(toMesh);
    const Vec3 dir = (end - start).Normalized();
    float limit = (end - start).Length();
    if (!IntersectRayBox(bounds, start, dir, limit))
        return out;
    for (size_t t = 0; t + 2 < indexCount; t += 3) {
        if (indices[t] >= vertexCount || indices[t + 1] >= vertexCount || indices[t + 2] >= vertexCount)
            continue;
        const MeshVertex& v0 = vertices[indices[t]];
        const MeshVertex& v1 = vertices[indices[t + 1]];
        const MeshVertex& v2 = vertices[indices[t + 2]];
        Vec3 h;
        Vec2 weights;
        if (!IntersectRayTriangle(start, dir, limit, v0.position, v1.position, v2.position, &h, &weights))
            continue;
        const Vec3 point = h.TransformCoord(world);
        const float distance = (point - from).Length();
        if (!(distance < out.distance))
            continue;
        if (!HitNearTriangle(point, from, v0.position.TransformCoord(world), v1.position.TransformCoord(world),
                             v2.position.TransformCoord(world)))
            continue;
        Vec3 normal = v0.normal + (v1.normal - v0.normal) * weights.x + (v2.normal - v0.normal) * weights.y;
        normal = normal.TransformNormal(world);
        normal.NormalizeVec3();
        out = {true, point, normal, distance};
        if (flags & RayQuery::kFirstHit)
            break;
        limit = (h - start).Length();
    }
    return out;
}

// Bit for bit.
inline bool SameBits(const Vec3& a, const Vec3& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
