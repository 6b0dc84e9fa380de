#include "objects/water/WaterOutline.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/geometry/GeometricQueries.h"

namespace {

struct Edge
{
    double x0, z0, x1, z1;
};

std::vector<Edge> FiniteEdges(const Vec3List& ring)
{
    std::vector<Vec3> points;
    points.reserve(static_cast<size_t>(ring.Size()));
    for (const Vec3& p : ring)
        if (std::isfinite(p.x) && std::isfinite(p.z) &&
            (points.empty() || points.back().x != p.x || points.back().z != p.z))
            points.push_back(p);
    // A curve that returns to its start repeats its first point.
    while (points.size() > 1 && points.back().x == points.front().x && points.back().z == points.front().z)
        points.pop_back();
    std::vector<Edge> edges;
    const size_t n = points.size();
    if (n < 3)
        return edges;
    edges.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        const Vec3& p = points[k];
        const Vec3& q = points[(k + 1) % n];
        edges.push_back(Edge{p.x, p.z, q.x, q.z});
    }
    return edges;
}

// The total length of the even-odd inside along the line z = const.
double InsideWidth(const std::vector<const Edge*>& active, double z, std::vector<double>& crossings)
{
    crossings.clear();
    for (const Edge* e : active) {
        const double lo = std::min(e->z0, e->z1), hi = std::max(e->z0, e->z1);
        if (!(lo <= z && z < hi))
            continue;
        crossings.push_back(e->x0 + (z - e->z0) * (e->x1 - e->x0) / (e->z1 - e->z0));
    }
    std::sort(crossings.begin(), crossings.end());
    double width = 0.0;
    for (size_t k = 0; k + 1 < crossings.size(); k += 2)
        width += crossings[k + 1] - crossings[k];
    return width;
}

} // namespace

double EvenOddArea(const Vec3List& ring)
{
    const std::vector<Edge> edges = FiniteEdges(ring);
    if (edges.empty())
        return 0.0;
    // Between two heights where no corner lies, the inside's width changes linearly except where edges cross, so
    // each band between corners is summed at the middles of thin slices: exact for a simple ring, and within the
    // slices' square error where edges cross.
    std::vector<double> levels;
    for (const Edge& e : edges)
        levels.push_back(e.z0);
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    if (levels.size() < 2)
        return 0.0;
    const double span = levels.back() - levels.front();
    const double slice = span / 4096.0;
    std::vector<const Edge*> order;
    for (const Edge& e : edges)
        if (e.z0 != e.z1)
            order.push_back(&e);
    std::sort(order.begin(), order.end(),
              [](const Edge* a, const Edge* b) { return std::min(a->z0, a->z1) < std::min(b->z0, b->z1); });
    std::vector<const Edge*> active;
    std::vector<double> crossings;
    size_t next = 0;
    double area = 0.0;
    for (size_t b = 0; b + 1 < levels.size(); ++b) {
        const double z0 = levels[b], z1 = levels[b + 1];
        const int slices = std::max(1, static_cast<int>(std::ceil((z1 - z0) / slice)));
        const double h = (z1 - z0) / slices;
        for (int s = 0; s < slices; ++s) {
            const double z = z0 + (s + 0.5) * h;
            while (next < order.size() && std::min(order[next]->z0, order[next]->z1) <= z)
                active.push_back(order[next++]);
            active.erase(std::remove_if(active.begin(), active.end(),
                                        [z](const Edge* e) { return std::max(e->z0, e->z1) <= z; }),
                         active.end());
            area += InsideWidth(active, z, crossings) * h;
        }
    }
    return area;
}

bool RingCrossesItself(const Vec3List& ring)
{
    const std::vector<Edge> edges = FiniteEdges(ring);
    const size_t n = edges.size();
    if (n < 4)
        return false;
    double minX = edges[0].x0, maxX = minX, minZ = edges[0].z0, maxZ = minZ;
    for (const Edge& e : edges) {
        minX = std::min(minX, e.x0);
        maxX = std::max(maxX, e.x0);
        minZ = std::min(minZ, e.z0);
        maxZ = std::max(maxZ, e.z0);
    }
    // The edges in square buckets; only edges sharing a bucket are compared.
    const int side = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(n))), 1, 256);
    const double cellX = std::max((maxX - minX) / side, 1e-9), cellZ = std::max((maxZ - minZ) / side, 1e-9);
    auto column = [&](double x) { return std::clamp(static_cast<int>((x - minX) / cellX), 0, side - 1); };
    auto row = [&](double z) { return std::clamp(static_cast<int>((z - minZ) / cellZ), 0, side - 1); };
    std::unordered_map<int, std::vector<size_t>> buckets;
    for (size_t k = 0; k < n; ++k) {
        const Edge& e = edges[k];
        for (int r = row(std::min(e.z0, e.z1)); r <= row(std::max(e.z0, e.z1)); ++r)
            for (int c = column(std::min(e.x0, e.x1)); c <= column(std::max(e.x0, e.x1)); ++c)
                buckets[r * side + c].push_back(k);
    }
    for (const auto& [cell, list] : buckets) {
        for (size_t a = 0; a < list.size(); ++a)
            for (size_t b = a + 1; b < list.size(); ++b) {
                const size_t i = list[a], j = list[b];
                const size_t gap = i > j ? i - j : j - i;
                if (gap <= 1 || gap == n - 1)
                    continue;
                const Edge& p = edges[i];
                const Edge& q = edges[j];
                const Vec3 p0(static_cast<float>(p.x0), 0.0f, static_cast<float>(p.z0));
                const Vec3 p1(static_cast<float>(p.x1), 0.0f, static_cast<float>(p.z1));
                const Vec3 q0(static_cast<float>(q.x0), 0.0f, static_cast<float>(q.z0));
                const Vec3 q1(static_cast<float>(q.x1), 0.0f, static_cast<float>(q.z1));
                if (SegmentsIntersectXZ(p0, p1, q0, q1))
                    return true;
            }
    }
    return false;
}

std::vector<uint8_t> EvenOddInsideGrid(const Vec3List& ring, float x0, float z0, float dx, float dz, int cols, int rows)
{
    std::vector<uint8_t> inside(static_cast<size_t>(std::max(cols, 0)) * static_cast<size_t>(std::max(rows, 0)), 0);
    const int n = ring.Size();
    if (n < 3 || inside.empty())
        return inside;
    std::vector<float> crossings;
    for (int r = 0; r < rows; ++r) {
        const float z = z0 + static_cast<float>(r) * dz;
        crossings.clear();
        Vec3 prev = ring[n - 1];
        for (int i = 0; i < n; ++i) {
            const Vec3& cur = ring[i];
            if ((prev.z >= z) != (cur.z >= z))
                crossings.push_back(cur.x - (cur.z - z) * (prev.x - cur.x) / (prev.z - cur.z));
            prev = cur;
        }
        std::sort(crossings.begin(), crossings.end());
        size_t passed = 0;
        for (int c = 0; c < cols; ++c) {
            const float x = x0 + static_cast<float>(c) * dx;
            // Crossings at or right of the point decide: count those left of it.
            while (passed < crossings.size() && crossings[passed] < x)
                ++passed;
            const size_t right = crossings.size() - passed;
            inside[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)] = right % 2 ? 1 : 0;
        }
    }
    return inside;
}
