#include "core/geometry/Triangulation.h"

#include <cmath>
#include <numeric>
#include <vector>

#include "core/geometry/OutlineCleanup.h"
#include "core/math/Vec2.h"

namespace {

// Points closer than this to the line between their neighbours are dropped before clipping.
constexpr float kRedundantTolerance = 0.1f;
// The least doubled area of an ear.
constexpr float kMinEarCross = 0.000001f;

float Cross(const Vec2& u, const Vec2& w)
{
    return u.x * w.y - u.y * w.x;
}

// The point projected along the normal's dominant axis, as (a, b).
Vec2 Project(const Vec3& p, const Vec3& n)
{
    const float ax = std::fabs(n.x);
    const float ay = std::fabs(n.y);
    const float az = std::fabs(n.z);
    if (ax > ay && ax > az)
        return n.x > 0.0f ? Vec2(p.z, p.y) : Vec2(p.y, p.z);
    if (ay > az)
        return n.y >= 0.0f ? Vec2(p.x, p.z) : Vec2(p.z, p.x);
    return n.z > 0.0f ? Vec2(p.y, p.x) : Vec2(p.x, p.y);
}

// Whether the corner u, v, w of the working polygon is an ear: convex (counterclockwise by at
// least the least area) and holding no other remaining point inside or on it.
bool IsEar(const std::vector<Vec2>& points, const std::vector<int>& order, int count, int u, int v, int w)
{
    const Vec2& a = points[static_cast<size_t>(order[static_cast<size_t>(u)])];
    const Vec2& b = points[static_cast<size_t>(order[static_cast<size_t>(v)])];
    const Vec2& c = points[static_cast<size_t>(order[static_cast<size_t>(w)])];
    if (!(Cross(b - a, c - a) >= kMinEarCross))
        return false;
    for (int p = 0; p < count; ++p) {
        if (p == u || p == v || p == w)
            continue;
        if (PointInTriangle2D(a, b, c, points[static_cast<size_t>(order[static_cast<size_t>(p)])]))
            return false;
    }
    return true;
}

} // namespace

float PolygonSignedArea(const Vec2* points, int count)
{
    if (count <= 0)
        return 0.0f;
    float sum = 0.0f;
    for (int i = 0, previous = count - 1; i < count; previous = i++)
        sum += points[previous].x * points[i].y - points[previous].y * points[i].x;
    return -0.5f * sum;
}

bool PointInTriangle2D(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& q)
{
    return Cross(b - a, q - a) >= 0.0f && Cross(c - b, q - b) >= 0.0f && Cross(a - c, q - c) >= 0.0f;
}

bool TriangulatePolygon(const Vec3List& polygon, const Vec3& normal, Vec3List& triangles)
{
    Vec3List outline = polygon;
    RemoveRedundantPoints(outline, true, nullptr, kRedundantTolerance);
    int n = outline.Size();
    if (n < 3)
        return false;

    std::vector<Vec2> flat(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        flat[static_cast<size_t>(i)] = Project(outline[i], normal);

    // The working order runs counterclockwise in (a, b).
    std::vector<int> order(static_cast<size_t>(n));
    if (PolygonSignedArea(flat.data(), n) > 0.0f)
        for (int i = 0; i < n; ++i)
            order[static_cast<size_t>(i)] = n - 1 - i;
    else
        std::iota(order.begin(), order.end(), 0);

    triangles.Reserve(triangles.Size() + 3 * (n - 2));
    int tries = 2 * n;
    for (int v = n - 1; n > 2;) {
        // Once every corner has been tried twice without an ear the polygon is not simple (or too
        // thin to cut).
        if (tries-- <= 0)
            return false;
        int u = v < n ? v : 0;
        v = u + 1 < n ? u + 1 : 0;
        const int w = v + 1 < n ? v + 1 : 0;
        if (IsEar(flat, order, n, u, v, w)) {
            triangles.PushBack(outline[order[static_cast<size_t>(w)]]);
            triangles.PushBack(outline[order[static_cast<size_t>(v)]]);
            triangles.PushBack(outline[order[static_cast<size_t>(u)]]);
            order.erase(order.begin() + v);
            --n;
            tries = 2 * n;
        }
    }
    return true;
}
