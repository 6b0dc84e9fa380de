/*
 * Welds vertices: Add gives equal ones a single index into Vertices, while MeshVertexLess orders
 * them by their eight floats.
 */
#include "engine/mesh/VertexPool.h"

namespace {

// -1, 0 or 1 in the welding order of floats.
int CompareFloats(float a, float b)
{
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    // Neither is less: equal values, 0 and -0 included, or a NaN. NaNs tie with each other and
    // sort after numbers, keeping the order consistent.
    const bool nanA = a != a;
    const bool nanB = b != b;
    if (nanA == nanB)
        return 0;
    return nanA ? 1 : -1;
}

} // namespace

bool MeshVertexLess::operator()(const MeshVertex& a, const MeshVertex& b) const
{
    const float keysA[8] = {a.position.x, a.position.y, a.position.z, a.normal.x, a.normal.y, a.normal.z, a.u, a.v};
    const float keysB[8] = {b.position.x, b.position.y, b.position.z, b.normal.x, b.normal.y, b.normal.z, b.u, b.v};
    for (int i = 0; i < 8; ++i) {
        if (const int order = CompareFloats(keysA[i], keysB[i]))
            return order < 0;
    }
    return false;
}

VertexPool::~VertexPool() = default;

int32_t VertexPool::Add(const MeshVertex& vertex)
{
    // The size before the push is the new index: with 5 stored, an unseen vertex gets 5.
    const auto [at, inserted] = Map.try_emplace(vertex, static_cast<int32_t>(Vertices.size()));
    if (inserted)
        Vertices.push_back(vertex);
    return at->second;
}

void VertexPool::Clear()
{
    // Emptied together, since Map's values index Vertices.
    Map.clear();
    Vertices.clear();
}
