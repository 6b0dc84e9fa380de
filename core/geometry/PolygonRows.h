#pragma once

#include <cstddef>
#include <vector>

#include "core/math/Vec3List.h"

// The even-odd inside of a closed polygon in the ground plane (x and z) at the points of a grid's rows, each answer
// exactly PointInPolygon's. Each edge is put to the rows it crosses once, so that a grid over a long outline (a
// drawn outline's curve has 32 points a span) costs its edges, the crossings and its cells, not the one times the
// other.
class PolygonRows
{
public:
    // The polygon's points, closed from the last to the first (fewer than 3 enclose nothing), and the rows' z, in
    // ascending order.
    PolygonRows(const Vec3List& points, std::vector<float> rowHeights);

    // Makes row the current one (an index into the rows given).
    void SetRow(size_t row);
    // Whether (x, z of the current row) is inside: PointInPolygon(points, Vec2(x, z)).
    bool Inside(float x) const;

private:
    // The edge from the point before to the point, as PointInPolygon takes it.
    struct Edge
    {
        float prevX, prevZ, curX, curZ;
    };

    // Whether PointInPolygon counts the edge for (x, z).
    static bool Counts(const Edge& e, float x, float z);

    std::vector<float> heights;
    std::vector<Edge> edges;
    // For each row, the edges that cross it; the edges with a coordinate that is not a number, which every row asks
    // as PointInPolygon does.
    std::vector<std::vector<size_t>> crossing;
    std::vector<Edge> odd;
    float z = 0.0f;
    // For each edge crossing the current row, the greatest x that it counts for (ascending).
    std::vector<float> limits;
};
