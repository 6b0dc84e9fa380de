#include "core/geometry/PointTree.h"

#include <cmath>

void PointTree::Build(const Vec3List& points, bool clearFirst)
{
    if (clearFirst)
        Free();
    nodes.reserve(nodes.size() + static_cast<size_t>(points.Size()));
    for (const Vec3& p : points)
        Insert(p.x, p.z);
}

void PointTree::Insert(float x, float z)
{
    const float key[2] = {x, z};
    const int32_t added = static_cast<int32_t>(nodes.size());
    if (added > 0) {
        int32_t node = 0;
        int component = 0;
        for (;;) {
            Node& n = nodes[static_cast<size_t>(node)];
            int32_t& child = key[component] < n.key[component] ? n.left : n.right;
            if (child < 0) {
                child = added;
                break;
            }
            node = child;
            component ^= 1;
        }
    }
    nodes.push_back(Node{{x, z}, -1, -1});
}

float PointTree::FindNearest(const Key& query, Key* out) const
{
    const float q[2] = {query.x, query.z};
    float bestSquared = kNoPointDistanceSquared;
    int32_t best = -1;

    // Depth first: a node, then its near side in full, then - if the splitting line is still
    // nearer than the best so far - its far side. The stack holds the pending steps: a node to
    // visit, or the far-side test of a node whose near side is under way.
    struct Step
    {
        int32_t node;
        int component;
        bool farSide;
    };
    // Kept between searches so that the many queries of a rasterisation allocate nothing.
    static thread_local std::vector<Step> stack;
    stack.clear();
    if (!nodes.empty())
        stack.push_back({0, 0, false});
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        const Node& n = nodes[static_cast<size_t>(step.node)];
        const int c = step.component;
        const bool nearIsLeft = q[c] < n.key[c];

        if (step.farSide) {
            const float gap = q[c] - n.key[c];
            const int32_t far = nearIsLeft ? n.right : n.left;
            if (far >= 0 && gap * gap < bestSquared)
                stack.push_back({far, c ^ 1, false});
            continue;
        }

        const float dx = n.key[0] - q[0];
        const float dz = n.key[1] - q[1];
        const float d2 = dx * dx + dz * dz;
        if (d2 < bestSquared) {
            bestSquared = d2;
            best = step.node;
        }
        stack.push_back({step.node, c, true});
        const int32_t nearChild = nearIsLeft ? n.left : n.right;
        if (nearChild >= 0)
            stack.push_back({nearChild, c ^ 1, false});
    }

    if (out && best >= 0) {
        const Node& n = nodes[static_cast<size_t>(best)];
        out->x = n.key[0];
        out->z = n.key[1];
    }
    return std::sqrt(bestSquared);
}

void PointTree::Free()
{
    nodes.clear();
}
