/*
 * Gathers generated triangles into one 16-bit index list and one vertex list, and makes a Mesh of
 * both. Triangles, quads, polygons and boxes pass each corner through AddVertex, which stores it
 * in the welding pool or the plain list and gives back the index to record. AddMesh does the same
 * when welding, but a plain builder takes the other mesh's vertices and indices over as blocks.
 * GetVertices chooses between pool and list by Weld as well, so Weld must not change between the
 * first vertex added and CreateMesh.
 */
#include "engine/mesh/MeshBuilder.h"

#include <algorithm>

#include "core/base/Program.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/Triangulation.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3List.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"

namespace {

// Makes room for more elements, at least doubling the room when it must grow.
template <typename List>
void GrowFor(List& list, size_t more)
{
    const size_t wanted = list.size() + more;
    // With 100 elements in room for 100, 10 more reserve 200 and 150 more reserve 250. Reserving
    // just the wanted size could move the whole list on each call.
    if (wanted > list.capacity())
        list.reserve(std::max(wanted, 2 * list.capacity()));
}

} // namespace

MeshBuilder::MeshBuilder(bool weld) : Weld(weld ? 1 : 0) {}

MeshBuilder::~MeshBuilder() = default;

void MeshBuilder::Clear()
{
    Pool.Clear();
    Vertices.clear();
    Indices.clear();
}

const std::vector<MeshVertex>& MeshBuilder::GetVertices() const
{
    return Weld ? Pool.GetVertices() : Vertices;
}

int32_t MeshBuilder::GetVertexCount() const
{
    return static_cast<int32_t>(GetVertices().size());
}

uint16_t MeshBuilder::AddVertex(const MeshVertex& vertex)
{
    if (Weld)
        return static_cast<uint16_t>(Pool.Add(vertex));
    Vertices.push_back(vertex);
    // The new vertex is the last one, so its index is the size less one. The cast keeps the low 16
    // bits: index 65,536 would come back as 0 and join the triangle to the first vertex.
    return static_cast<uint16_t>(Vertices.size() - 1);
}

void MeshBuilder::AddTriangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c)
{
    Indices.push_back(AddVertex(a));
    Indices.push_back(AddVertex(b));
    Indices.push_back(AddVertex(c));
}

void MeshBuilder::AddQuad(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4, float scale)
{
    Vec3 normal;
    TriangleNormal(normal, p1, p2, p3);
    // Without a usable normal there is no plane to project the texture on. Leaving here, before
    // the first AddVertex, keeps the builder as it was.
    if (normal.Length() < 0.000001f)
        return;
    Matrix uvMatrix;
    Matrix::SetFaceProjection(uvMatrix, p1, p2, normal, scale);
    uvMatrix.ScaleXYZ(-1.0f, 1.0f, 1.0f);
    // p4 takes the normal of the first three points too, so a quad bent along p1-p3 is still lit
    // as if flat.
    auto vertex = [&](const Vec3& p) {
        const Vec3 t = p.TransformCoord(uvMatrix);
        return MeshVertex(p, normal, t.x, t.y);
    };
    const uint16_t i1 = AddVertex(vertex(p1));
    const uint16_t i2 = AddVertex(vertex(p2));
    const uint16_t i3 = AddVertex(vertex(p3));
    const uint16_t i4 = AddVertex(vertex(p4));
    // The indices are those AddVertex answered, not counted up from the list's size, because a
    // welding builder may answer with vertices added long before.
    Indices.insert(Indices.end(), {i1, i2, i3, i1, i3, i4});
}

void MeshBuilder::AddConcavePoly(const Vec3List& outline, const Vec3& normal, const Matrix& uvMatrix)
{
    Vec3List corners;
    const bool triangulated = TriangulatePolygon(outline, normal, corners);
    if (!triangulated) {
        Program::Log("AddConcavePoly: Ignoring invalid polygon");
        return;
    }
    // The corners are a flat run of points, three to a triangle, so each adds one index. A
    // four-cornered outline cut into two triangles stores six vertices in a plain builder, where
    // welding can share the repeated ones.
    for (const Vec3& p : corners) {
        const Vec3 t = p.TransformCoord(uvMatrix);
        Indices.push_back(AddVertex(MeshVertex(p, normal, t.x, t.y)));
    }
}

void MeshBuilder::AddBox(const Box& box, const Matrix& matrix, float scale, bool top, bool bottom)
{
    const Vec3& a = box.min;
    const Vec3& b = box.max;
    // Corners 0 to 3 go round the y = min face and corner i + 4 lies above corner i. They are
    // transformed before the quads are made, so normals and texture scale follow the transformed
    // box.
    Vec3 c[8] = {
        {a.x, a.y, a.z}, {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, a.y, a.z},
        {a.x, b.y, a.z}, {a.x, b.y, b.z}, {b.x, b.y, b.z}, {b.x, b.y, a.z},
    };
    for (Vec3& corner : c)
        corner = corner.TransformCoord(matrix);
    // The corner order makes the normals point outward: on a unit box this side has edges (1, 0,
    // 0) and (1, -1, 0) from c[4], whose cross product is (0, 0, -1). A mirroring matrix would
    // turn them inward. Sides of a box without height are collinear, and AddQuad drops them.
    AddQuad(c[4], c[7], c[3], c[0], scale); // the z = min side
    AddQuad(c[6], c[5], c[1], c[2], scale); // the z = max side
    AddQuad(c[5], c[4], c[0], c[1], scale); // the x = min side
    AddQuad(c[7], c[6], c[2], c[3], scale); // the x = max side
    if (top)
        AddQuad(c[5], c[6], c[7], c[4], scale);
    if (bottom)
        AddQuad(c[0], c[3], c[2], c[1], scale);
}

void MeshBuilder::AddMesh(const Mesh& mesh, const Matrix* matrix)
{
    if (mesh.VertexCount <= 0)
        return;
    MeshBufferLock<GfxVertexBuffer> vertexLock(mesh.VertexBuffer, D3DLOCK_READONLY);
    MeshBufferLock<GfxIndexBuffer> indexLock(mesh.IndexBuffer, D3DLOCK_READONLY);
    const MeshVertex* vertices = vertexLock.As<MeshVertex>();
    const uint16_t* indices = indexLock.As<uint16_t>();
    const uint32_t vertexCount = std::min(static_cast<uint32_t>(mesh.VertexCount), vertexLock.CountOf<MeshVertex>());
    // Rounded down to whole triangles: 10 readable indices give 9, so the welding loop can read t
    // + 1 and t + 2 without a check.
    const uint32_t indexCount =
        std::min(static_cast<uint32_t>(std::max(mesh.IndexCount, 0)), indexLock.CountOf<uint16_t>()) / 3 * 3;

    auto transformed = [matrix](MeshVertex v) {
        if (matrix) {
            v.position = v.position.TransformCoord(*matrix);
            v.normal = v.normal.TransformNormal(*matrix);
        }
        return v;
    };

    if (!Weld) {
        // Must be read before the vertices are appended: with 100 vertices already collected, the
        // mesh's index 2 becomes 102.
        const uint16_t base = static_cast<uint16_t>(Vertices.size());
        // Room grows by doubling: a builder fed thousands of small meshes (rocks, boards) would otherwise move its
        // whole list once a mesh.
        GrowFor(Vertices, vertexCount);
        for (uint32_t i = 0; i < vertexCount; ++i)
            Vertices.push_back(transformed(vertices[i]));
        GrowFor(Indices, indexCount);
        for (uint32_t i = 0; i < indexCount; ++i)
            Indices.push_back(static_cast<uint16_t>(indices[i] + base));
        return;
    }
    // Welding can answer with an arbitrary earlier index, so no single offset fits and the mesh is
    // walked corner by corner. Vertices that no triangle uses are therefore not taken over, unlike
    // in the plain case.
    for (uint32_t t = 0; t < indexCount; t += 3) {
        // A triangle naming a vertex the mesh does not hold is left out.
        if (indices[t] >= vertexCount || indices[t + 1] >= vertexCount || indices[t + 2] >= vertexCount)
            continue;
        for (uint32_t corner = 0; corner < 3; ++corner)
            Indices.push_back(AddVertex(transformed(vertices[indices[t + corner]])));
    }
}

void MeshBuilder::AddMeshes(const std::vector<Mesh*>& meshes, const Matrix* matrix)
{
    for (const Mesh* mesh : meshes) {
        if (mesh)
            AddMesh(*mesh, matrix);
    }
}

std::unique_ptr<Mesh> MeshBuilder::CreateMesh(const Material& material, bool vertexLit) const
{
    const std::vector<MeshVertex>& vertices = GetVertices();
    // Vertices without indices count as nothing too. The empty mesh keeps its default material,
    // not the one passed in.
    if (vertices.empty() || Indices.empty())
        return std::make_unique<Mesh>();
    return std::make_unique<Mesh>(vertices.data(), Indices.data(), 0, static_cast<int32_t>(vertices.size()),
                                  static_cast<int32_t>(Indices.size()), material, vertexLit);
}
