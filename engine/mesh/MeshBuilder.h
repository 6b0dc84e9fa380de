#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/mesh/MeshVertex.h"
#include "engine/mesh/VertexPool.h"

class Material;
class Mesh;
class Vec3List;
struct Box;
struct Matrix;

// Collects the vertices and 16-bit indices of generated geometry (walls,
// roofs, decks, fences, stairs, hedges, rocks, previews) through a few
// primitives and makes a Mesh of them. A welding builder gives equal vertices
// one shared index; a plain one appends every vertex. Indices are the low 16
// bits of the vertex index, so a builder must stay below 65,536 vertices.
class MeshBuilder
{
public:
    explicit MeshBuilder(bool weld);
    virtual ~MeshBuilder();

    // Empties the pool, both vertex lists and the index list.
    void Clear();
    // Vertices in the builder's vertex list (welded vertices counted once).
    int32_t GetVertexCount() const;
    // The builder's vertex list: the pool's when welding, else Vertices.
    const std::vector<MeshVertex>& GetVertices() const;

    // The three vertices in order, with their three indices.
    void AddTriangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c);
    // Two triangles (p1, p2, p3) and (p1, p3, p4) with the normal
    // (p2 - p1) x (p3 - p1) and texture coordinates projected along the edge
    // p1 -> p2 times the scale. Nothing when the first three points are
    // collinear.
    void AddQuad(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4, float scale);
    // The planar polygon, triangulated by ear clipping, with the normal; each
    // corner's (u, v) are x and y of the corner under the uv matrix. An
    // outline that cannot be triangulated is logged and adds nothing.
    void AddConcavePoly(const Vec3List& outline, const Vec3& normal, const Matrix& uvMatrix);
    // The four sides of the box under the matrix, and its top and bottom when
    // asked, as outward-facing quads.
    void AddBox(const Box& box, const Matrix& matrix, float scale, bool top, bool bottom);
    // The mesh's triangles, positions under the matrix and normals under its
    // rotation part (matrix null: as they are).
    void AddMesh(const Mesh& mesh, const Matrix* matrix);
    void AddMeshes(const std::vector<Mesh*>& meshes, const Matrix* matrix);

    // A new mesh of the collected geometry (an empty mesh when nothing was
    // collected). Vertex-lit: with a white colour stream; otherwise sorted
    // into connected parts, ready for a lightmap. The builder keeps its
    // contents.
    std::unique_ptr<Mesh> CreateMesh(const Material& material, bool vertexLit = false) const;

    uint8_t Weld = 0;
    VertexPool Pool;
    std::vector<MeshVertex> Vertices;
    std::vector<uint16_t> Indices;

private:
    // Adds the vertex (through the pool when welding) and answers its index
    // in 16 bits; the caller appends it to Indices.
    uint16_t AddVertex(const MeshVertex& vertex);
};
