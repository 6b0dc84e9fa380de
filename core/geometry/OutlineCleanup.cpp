#include "core/geometry/OutlineCleanup.h"

#include <algorithm>
#include <cmath>

#include "core/geometry/GeometricQueries.h"

namespace {

constexpr float kDegenerate = 0.000001f;

// (-d.z, 0, d.x) of the direction from a to b, normalised in the ground plane when it is long
// enough.
Vec3 SegmentSide(const Vec3& a, const Vec3& b)
{
    Vec3 d = b - a;
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    if (length > kDegenerate) {
        d.x /= length;
        d.z /= length;
    }
    return {-d.z, 0.0f, d.x};
}

} // namespace

bool PointsNearlyEqual(const Vec3& a, const Vec3& b, float tolerance)
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

void RemoveRedundantPoints(Vec3List& points, bool closed, std::vector<int>* removed, float tolerance)
{
    int i = 0;
    // Every round removes a point or moves i on, so the walk ends.
    while (i < points.Size()) {
        const int count = points.Size();
        int j = i + 1;
        if (j == count) {
            if (!closed)
                break;
            j = 0;
        }
        int k = j + 1;
        if (k == count) {
            if (!closed)
                break;
            k = 0;
        }
        bool redundant = PointsNearlyEqual(points[i], points[j], tolerance);
        if (!redundant) {
            Vec3 nearest;
            ClosestPointOnSegment(nearest, points[j], points[i], points[k]);
            redundant = (points[j] - nearest).Length() < tolerance;
        }
        if (redundant) {
            points.RemoveAt(j);
            if (removed)
                removed->push_back(j);
        } else {
            ++i;
        }
    }
}

void PolylineSideVectors(const Vec3List& points, const std::vector<float>* lengths, Vec3List& sides,
                         std::vector<float>* scales, bool closed)
{
    const int n = points.Size();
    sides.Resize(n);
    const bool withScales = lengths && scales;
    if (scales)
        scales->assign(static_cast<size_t>(n), 0.0f);
    if (n == 0)
        return;
    auto lengthAt = [lengths](int i) {
        return static_cast<size_t>(i) < lengths->size() ? (*lengths)[static_cast<size_t>(i)] : 0.0f;
    };
    if (n == 1) {
        sides[0] = Vec3();
        if (withScales)
            (*scales)[0] = lengthAt(0);
        return;
    }
    const Vec3 closing = SegmentSide(points[n - 1], points[0]);
    Vec3 prev;
    for (int i = 0; i < n; ++i) {
        Vec3 cur;
        if (i + 1 < n)
            cur = SegmentSide(points[i], points[i + 1]);
        else
            cur = closed ? closing : SegmentSide(points[n - 2], points[n - 1]);
        if (i == 0)
            prev = closed ? closing : cur;
        Vec3 side = prev + cur;
        side.NormalizeVec3();
        sides[i] = side;
        if (withScales)
            (*scales)[static_cast<size_t>(i)] = lengthAt(i) / std::max(side.Dot(prev), 1.0f);
        prev = cur;
    }
}
