/*
 * Gives bounds, reversal and viewport-clipped screen rectangles for point sets, leaving the
 * projection itself to the geometric queries.
 */
#include "engine/outline/PointSets.h"

#include <algorithm>

#include "core/geometry/GeometricQueries.h"
#include "engine/render/DrawContext.h"

void GetPointsBounds(const Vec3List& points, Box& out)
{
    out.Reset();
    out.ExtendByPoints(points);
}

void ReversePoints(Vec3List& points)
{
    // With an odd count the middle point stays: of 5 points, 0 and 4 then 1 and 3 change places.
    const int n = points.Size();
    for (int i = 0; i < n / 2; ++i)
        SwapPoints(points[i], points[n - 1 - i]);
}

void SwapPoints(Vec3& a, Vec3& b)
{
    std::swap(a, b);
}

bool ScreenRectOfPoints(const DrawContext& context, const Matrix& world, const void* points, int count, int stride,
                        ScreenRect& out)
{
    CurrentViewState state;
    state.view = context.view;
    state.projection = context.projection;
    state.viewRect = context.viewport;
    state.clientRect = context.viewport;
    if (!ScreenRectOfPointsInState(state, world, points, count, stride, out))
        return false;
    const ScreenRect& v = context.viewport;
    // A rectangle from 900 to 950 against a viewport ending at 800 gets left 900 and right 800,
    // which counts as empty.
    out = ScreenRect(std::max(out.left, v.left), std::max(out.top, v.top), std::min(out.right, v.right),
                     std::min(out.bottom, v.bottom));
    return !out.IsEmpty();
}
