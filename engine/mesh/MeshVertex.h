#pragma once

#include "core/math/Vec2.h"
#include "core/math/Vec3.h"

// One vertex of every mesh vertex buffer and of the mesh builder: position,
// normal and texture coordinates, 32 bytes, in this order.
struct MeshVertex
{
    Vec3 position;
    Vec3 normal;
    float u = 0.0f;
    float v = 0.0f;

    constexpr MeshVertex() = default;
    constexpr MeshVertex(const Vec3& p, const Vec3& n, const Vec2& uv) : position(p), normal(n), u(uv.x), v(uv.y) {}
    constexpr MeshVertex(const Vec3& p, const Vec3& n, float pu, float pv) : position(p), normal(n), u(pu), v(pv) {}
};

static_assert(sizeof(MeshVertex) == 32, "mesh vertex buffers hold 32-byte vertices");
