#pragma once

#include <cstdint>
#include <vector>

#include "core/math/Vec3List.h"

// A 2-d tree over the ground position (x and z) of points, for "which outline point is
// nearest" questions asked many times while a shape is rasterised onto the ground. Points are
// inserted in list order and nothing rebalances the tree, so its shape - and which of two
// equally near points a search returns - follows the order of the list.
class PointTree
{
public:
    // A stored ground position: a point's x and z.
    struct Key
    {
        float x = 0.0f;
        float z = 0.0f;
    };

    // The squared distance a search starts from (the float nearest to 1e14): an empty tree
    // answers its square root, about 9999999.2.
    static constexpr float kNoPointDistanceSquared = 99999983599616.0f;

    PointTree() = default;

    // Inserts the x and z of every point in list order; with clearFirst the old points are
    // removed before, else they stay in the tree.
    void Build(const Vec3List& points, bool clearFirst);
    // The distance from the query to the nearest stored key; that key is written to out when
    // out is given (out is left unchanged when no key is nearer than the starting distance, as
    // in an empty tree). Of keys at the same distance the first one the search visits wins.
    float FindNearest(const Key& query, Key* out) const;
    // Removes every point.
    void Free();

    bool Empty() const { return nodes.empty(); }
    int32_t Size() const { return static_cast<int32_t>(nodes.size()); }

private:
    // A node splits on x at even depths and on z at odd ones: smaller keys go left, equal
    // or greater ones right. Children are indices into nodes (-1 for none); the root is
    // node 0. Keeping the nodes in one array makes freeing and deep (degenerate) trees cheap
    // and safe.
    struct Node
    {
        float key[2];
        int32_t left;
        int32_t right;
    };

    void Insert(float x, float z);

    std::vector<Node> nodes;
};
