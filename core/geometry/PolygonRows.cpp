#include "core/geometry/PolygonRows.h"

#include <algorithm>
#include <cmath>
#include <utility>

PolygonRows::PolygonRows(const Vec3List& points, std::vector<float> rowHeights)
    : heights(std::move(rowHeights)), crossing(heights.size())
{
    const int n = points.Size();
    if (n < 3)
        return;
    edges.reserve(static_cast<size_t>(n));
    Vec3 prev = points[n - 1];
    for (int i = 0; i < n; ++i) {
        const Vec3& cur = points[i];
        const Edge edge{prev.x, prev.z, cur.x, cur.z};
        prev = cur;
        if (std::isnan(edge.prevX) || std::isnan(edge.prevZ) || std::isnan(edge.curX) || std::isnan(edge.curZ)) {
            odd.push_back(edge);
            continue;
        }
        // An edge crosses a row when one end lies at or above it and the other below: low < z <= high. Those rows
        // follow one another among the ascending heights.
        const float low = std::min(edge.prevZ, edge.curZ), high = std::max(edge.prevZ, edge.curZ);
        if (!(low < high))
            continue;
        const auto first = std::upper_bound(heights.begin(), heights.end(), low);
        const auto after = std::upper_bound(first, heights.end(), high);
        if (first == after)
            continue;
        edges.push_back(edge);
        for (auto row = first; row != after; ++row)
            crossing[static_cast<size_t>(row - heights.begin())].push_back(edges.size() - 1);
    }
}

bool PolygonRows::Counts(const Edge& e, float x, float z)
{
    // PointInPolygon's test, step for step.
    if ((e.prevZ >= z) == (e.curZ >= z))
        return false;
    const bool prevRight = e.prevX >= x;
    const bool curRight = e.curX >= x;
    if (prevRight == curRight)
        return curRight;
    return e.curX - (e.curZ - z) * (e.prevX - e.curX) / (e.prevZ - e.curZ) >= x;
}

void PolygonRows::SetRow(size_t row)
{
    limits.clear();
    if (row >= heights.size())
        return;
    z = heights[row];
    for (const size_t k : crossing[row]) {
        const Edge& e = edges[k];
        // The edge counts for an x when both its ends lie at or right of x, and, for an x between its ends, when
        // the crossing (worked out as PointInPolygon works it out) lies at or right of x: for every x up to one
        // limit, which is never a NaN (a crossing that is one counts for no x between the ends).
        const float least = std::min(e.prevX, e.curX);
        const float most = std::max(e.prevX, e.curX);
        const float at = e.curX - (e.curZ - z) * (e.prevX - e.curX) / (e.prevZ - e.curZ);
        limits.push_back(at >= most ? most : (at > least ? at : least));
    }
    std::sort(limits.begin(), limits.end());
}

bool PolygonRows::Inside(float x) const
{
    // No edge is counted for an x that is not a number: both its ends lie "left" of it.
    if (std::isnan(x))
        return false;
    // The edges counted for x are those whose limit lies at or right of it.
    size_t counted = static_cast<size_t>(limits.end() - std::lower_bound(limits.begin(), limits.end(), x));
    for (const Edge& e : odd)
        counted += Counts(e, x, z) ? 1 : 0;
    return (counted & 1) != 0;
}
