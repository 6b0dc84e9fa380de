#include "objects/water/WaterOutline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/geometry/GeometricQueries.h"
#include "core/math/MathUtil.h"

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
    // The edges as the test takes them.
    std::vector<Vec3> ends(2 * n);
    for (size_t k = 0; k < n; ++k) {
        ends[2 * k] = Vec3(static_cast<float>(edges[k].x0), 0.0f, static_cast<float>(edges[k].z0));
        ends[2 * k + 1] = Vec3(static_cast<float>(edges[k].x1), 0.0f, static_cast<float>(edges[k].z1));
    }
    // The edges' lengths, as the test's differences give them. The test takes two edges whose directions' cross
    // product is below kEpsilon for parallel, never crossing: two edges whose lengths multiply to less than that
    // cannot cross (a curve whose points lie all but on top of each other has only such edges).
    std::vector<float> lengths(n);
    for (size_t k = 0; k < n; ++k) {
        const float ax = ends[2 * k + 1].x - ends[2 * k].x, az = ends[2 * k + 1].z - ends[2 * k].z;
        lengths[k] = std::sqrt(ax * ax + az * az);
    }
    const auto tooShort = [](float a, float b) { return a * b * 1.01f < kEpsilon; };
    // A tree of boxes over runs of consecutive edges: two runs are looked into only where their boxes meet and their
    // longest edges are long enough, so that a ring of many short edges (a curve) compares each edge with its few
    // neighbours instead of with every edge near it. A box is grown by far more than the rounding of the crossing
    // test, which may find two segments that only come within its rounding of each other crossing.
    struct Node
    {
        float x0, x1, z0, z1;
        size_t first, last;
        int32_t low = -1, high = -1;
        float longest = 0.0f;
    };
    constexpr size_t kLeafEdges = 8;
    std::vector<Node> nodes;
    nodes.reserve(2 * (n / kLeafEdges + 1));
    const auto build = [&](auto&& self, size_t first, size_t last) -> int32_t {
        const auto index = static_cast<int32_t>(nodes.size());
        nodes.push_back(Node{ends[2 * first].x, ends[2 * first].x, ends[2 * first].z, ends[2 * first].z, first, last});
        if (last - first > kLeafEdges) {
            const size_t middle = first + (last - first) / 2;
            const int32_t low = self(self, first, middle);
            const int32_t high = self(self, middle, last);
            Node& node = nodes[static_cast<size_t>(index)];
            node.low = low;
            node.high = high;
            for (const int32_t child : {low, high}) {
                const Node& c = nodes[static_cast<size_t>(child)];
                node.x0 = std::min(node.x0, c.x0);
                node.x1 = std::max(node.x1, c.x1);
                node.z0 = std::min(node.z0, c.z0);
                node.z1 = std::max(node.z1, c.z1);
                node.longest = std::max(node.longest, c.longest);
            }
            return index;
        }
        Node& node = nodes[static_cast<size_t>(index)];
        // A length that is not a number is never taken for short.
        for (size_t e = first; e < last; ++e)
            node.longest =
                std::isnan(lengths[e]) ? std::numeric_limits<float>::infinity() : std::max(node.longest, lengths[e]);
        for (size_t e = 2 * first; e < 2 * last; ++e) {
            node.x0 = std::min(node.x0, ends[e].x);
            node.x1 = std::max(node.x1, ends[e].x);
            node.z0 = std::min(node.z0, ends[e].z);
            node.z1 = std::max(node.z1, ends[e].z);
        }
        const float reach = std::max({std::fabs(node.x0), std::fabs(node.x1), std::fabs(node.z0), std::fabs(node.z1)});
        const float margin = 1e-3f + 1e-6f * reach;
        node.x0 -= margin;
        node.x1 += margin;
        node.z0 -= margin;
        node.z1 += margin;
        return index;
    };
    build(build, 0, n);
    // Two edges whose boxes (grown as the runs' are) do not meet are not asked: most pairs of a leaf and its
    // neighbour are a curve's consecutive pieces, which meet only end to end.
    const auto apart = [&](size_t i, size_t j) {
        const Vec3 &a0 = ends[2 * i], &a1 = ends[2 * i + 1], &b0 = ends[2 * j], &b1 = ends[2 * j + 1];
        const float reach = std::max({std::fabs(a0.x), std::fabs(a0.z), std::fabs(a1.x), std::fabs(a1.z),
                                      std::fabs(b0.x), std::fabs(b0.z), std::fabs(b1.x), std::fabs(b1.z)});
        const float margin = 2e-3f + 2e-6f * reach;
        return std::max(a0.x, a1.x) + margin < std::min(b0.x, b1.x) ||
               std::max(b0.x, b1.x) + margin < std::min(a0.x, a1.x) ||
               std::max(a0.z, a1.z) + margin < std::min(b0.z, b1.z) ||
               std::max(b0.z, b1.z) + margin < std::min(a0.z, a1.z);
    };
    const auto crosses = [&](size_t i, size_t j) {
        const size_t gap = i > j ? i - j : j - i;
        if (gap <= 1 || gap == n - 1 || tooShort(lengths[i], lengths[j]) || apart(i, j))
            return false;
        return SegmentsIntersectXZ(ends[2 * i], ends[2 * i + 1], ends[2 * j], ends[2 * j + 1]);
    };
    std::vector<std::pair<int32_t, int32_t>> pending{{0, 0}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        const Node& p = nodes[static_cast<size_t>(a)];
        const Node& q = nodes[static_cast<size_t>(b)];
        if (a == b) {
            if (tooShort(p.longest, p.longest))
                continue;
            if (p.low >= 0) {
                pending.push_back({p.low, p.low});
                pending.push_back({p.high, p.high});
                pending.push_back({p.low, p.high});
                continue;
            }
            for (size_t i = p.first; i < p.last; ++i)
                for (size_t j = i + 1; j < p.last; ++j)
                    if (crosses(i, j))
                        return true;
            continue;
        }
        if (p.x1 < q.x0 || q.x1 < p.x0 || p.z1 < q.z0 || q.z1 < p.z0 || tooShort(p.longest, q.longest))
            continue;
        if (p.low < 0 && q.low < 0) {
            for (size_t i = p.first; i < p.last; ++i)
                for (size_t j = q.first; j < q.last; ++j)
                    if (crosses(i, j))
                        return true;
            continue;
        }
        // The larger run is split.
        if (q.low < 0 || (p.low >= 0 && p.last - p.first >= q.last - q.first)) {
            pending.push_back({p.low, b});
            pending.push_back({p.high, b});
        } else {
            pending.push_back({a, q.low});
            pending.push_back({a, q.high});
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
    const auto rowZ = [z0, dz](int r) { return z0 + static_cast<float>(r) * dz; };
    // Each edge goes to the rows whose height lies in its z range (a crossing needs low < z <= high), found among the
    // rows' own heights; a row then asks only those, so that a ring of many short edges (a curve) costs its edges
    // once and not once a row. Edges whose z is not a number, and every edge when the rows do not climb (a step that
    // is not above 0), are asked by every row.
    std::vector<std::vector<int>> rowEdges(static_cast<size_t>(rows));
    std::vector<int> always;
    const bool climbs = dz > 0.0f && std::isfinite(dz) && std::isfinite(z0);
    for (int i = 0; i < n; ++i) {
        const Vec3& prev = ring[i == 0 ? n - 1 : i - 1];
        const Vec3& cur = ring[i];
        if (!climbs || std::isnan(prev.z) || std::isnan(cur.z)) {
            always.push_back(i);
            continue;
        }
        const float low = std::min(prev.z, cur.z), high = std::max(prev.z, cur.z);
        // The first row above low, and the first row above high: the rows between them.
        int first = 0, end = rows;
        for (int span = rows; span > 0;) {
            const int half = span / 2;
            if (!(rowZ(first + half) > low)) {
                first += half + 1;
                span -= half + 1;
            } else {
                span = half;
            }
        }
        int after = first;
        for (int span = end - first; span > 0;) {
            const int half = span / 2;
            if (!(rowZ(after + half) > high)) {
                after += half + 1;
                span -= half + 1;
            } else {
                span = half;
            }
        }
        for (int r = first; r < after; ++r)
            rowEdges[static_cast<size_t>(r)].push_back(i);
    }
    std::vector<float> crossings;
    for (int r = 0; r < rows; ++r) {
        const float z = rowZ(r);
        crossings.clear();
        // A crossing that is not a number lies left of no point: it counts as right of every one.
        size_t notNumbers = 0;
        for (const std::vector<int>* list : {&rowEdges[static_cast<size_t>(r)], &always})
            for (const int i : *list) {
                const Vec3& prev = ring[i == 0 ? n - 1 : i - 1];
                const Vec3& cur = ring[i];
                if ((prev.z >= z) == (cur.z >= z))
                    continue;
                const float x = cur.x - (cur.z - z) * (prev.x - cur.x) / (prev.z - cur.z);
                if (std::isnan(x))
                    ++notNumbers;
                else
                    crossings.push_back(x);
            }
        std::sort(crossings.begin(), crossings.end());
        size_t passed = 0;
        for (int c = 0; c < cols; ++c) {
            const float x = x0 + static_cast<float>(c) * dx;
            // Crossings at or right of the point decide: count those left of it.
            while (passed < crossings.size() && crossings[passed] < x)
                ++passed;
            const size_t right = crossings.size() - passed + notNumbers;
            inside[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)] = right % 2 ? 1 : 0;
        }
    }
    return inside;
}
