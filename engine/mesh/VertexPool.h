#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/mesh/MeshVertex.h"

// The vertex order of welding: the eight floats x, y, z, nx, ny, nz, u, v
// compared in turn; the first that differs decides. Equal means exactly equal
// floats (0.0 and -0.0 are equal); a NaN sorts after every number and equals
// another NaN, so that damaged data still gives a consistent order.
struct MeshVertexLess
{
    bool operator()(const MeshVertex& a, const MeshVertex& b) const;
};

// The unique vertices of a welding mesh builder: equal vertices share one
// index, found in logarithmic time.
class VertexPool
{
public:
    VertexPool() = default;
    virtual ~VertexPool();

    // The index of an equal vertex already in the pool, or the index of the
    // vertex appended at the end of the list.
    int32_t Add(const MeshVertex& vertex);
    // Empties the map and the list.
    void Clear();

    // The unique vertices in order of first insertion.
    const std::vector<MeshVertex>& GetVertices() const { return Vertices; }

    std::map<MeshVertex, int32_t, MeshVertexLess> Map;
    std::vector<MeshVertex> Vertices;
};
