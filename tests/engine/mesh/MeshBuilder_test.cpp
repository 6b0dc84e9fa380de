/*
 * Checks how MeshBuilder turns triangles, quads, boxes, polygons and whole meshes into vertex and
 * index lists, and those lists into a Mesh. Many cases are run on a welding builder, which shares
 * equal vertices, and on a plain one, which appends every vertex it is given. The results are read
 * straight from the builder's public lists: Vertices for plain builders, Pool.Vertices for welding
 * ones, and Indices for both. Expected values are worked out by hand or recomputed from the
 * geometry.
 */
#include "engine/mesh/MeshBuilder.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/math/Box.h"
#include "core/math/MathUtil.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3List.h"
#include "engine/mesh/Mesh.h"
#include "tests/engine/MeshFixture.h"

namespace {

using testing::ElementsAre;

class MeshBuilderTest : public MeshFixture
{
};

// The normal is the same for every vertex made here, so two of them differ only in the position or
// texture coordinates a test passes.
MeshVertex At(float x, float y, float z, float u = 0.0f, float v = 0.0f)
{
    return MeshVertex({x, y, z}, {0, 0, 1}, u, v);
}

// ---- Welding ----

TEST_F(MeshBuilderTest, WeldingSharesOnlyExactlyEqualVertices)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The zero and NaN rows pin down what equal means. A comparison of bytes would tell -0.0 from
    // 0, and a float == would find NaN unequal even to itself, so neither alone passes the table.
    const struct
    {
        const char* what;
        MeshVertex a, b;
        bool shared;
    } cases[] = {
        {"equal", At(1, 2, 3, 0.5f, 0.5f), At(1, 2, 3, 0.5f, 0.5f), true},
        {"differ in u only", At(1, 2, 3, 0.5f, 0.5f), At(1, 2, 3, 0.25f, 0.5f), false},
        {"differ in the normal only", At(1, 2, 3), MeshVertex({1, 2, 3}, {0, 1, 0}, 0, 0), false},
        {"zero and negative zero", At(0, 0, 0), At(-0.0f, 0, -0.0f), true},
        {"NaN and NaN", At(nan, 0, 0), At(nan, 0, 0), true},
        {"NaN and a number", At(nan, 0, 0), At(0, 0, 0), false},
    };
    for (const auto& c : cases) {
        MeshBuilder builder(true);
        // Both triangles have the same second and third corners, so only the first can add a
        // vertex. The first triangle takes indices 0, 1 and 2; if c.b matches c.a it reuses 0 and
        // the count stays 3, otherwise it becomes vertex 3 and the count is 4.
        builder.AddTriangle(c.a, At(5, 5, 5), At(6, 6, 6));
        builder.AddTriangle(c.b, At(5, 5, 5), At(6, 6, 6));
        EXPECT_EQ(builder.GetVertexCount(), c.shared ? 3 : 4) << c.what;
        EXPECT_EQ(builder.Indices[3], c.shared ? 0 : 3) << c.what;
        EXPECT_EQ(builder.Indices[4], 1) << c.what;
    }

    MeshBuilder plain(false);
    plain.AddTriangle(At(0, 0, 0), At(1, 0, 0), At(0, 1, 0));
    plain.AddTriangle(At(0, 0, 0), At(1, 0, 0), At(0, 1, 0));
    EXPECT_EQ(plain.GetVertexCount(), 6);
    EXPECT_THAT(plain.Indices, ElementsAre(0, 1, 2, 3, 4, 5));

    MeshBuilder welded(true);
    welded.AddTriangle(At(0, 0, 0), At(1, 0, 0), At(0, 1, 0));
    welded.AddTriangle(At(0, 0, 0), At(1, 0, 0), At(0, 1, 0));
    EXPECT_EQ(welded.GetVertexCount(), 3);
    EXPECT_THAT(welded.Indices, ElementsAre(0, 1, 2, 0, 1, 2));

    welded.Clear();
    EXPECT_EQ(welded.GetVertexCount(), 0);
    EXPECT_TRUE(welded.Indices.empty());
    // The same corners as before the Clear: a pool that still remembered them would hand out
    // indices of vertices that are gone.
    welded.AddTriangle(At(0, 0, 0), At(1, 0, 0), At(0, 1, 0));
    EXPECT_THAT(welded.Indices, ElementsAre(0, 1, 2)) << "the pool was emptied too";
}

// ---- Quads and boxes ----

TEST_F(MeshBuilderTest, AQuadGetsItsNormalAndProjectedTextureCoordinates)
{
    MeshBuilder builder(false);
    builder.AddQuad(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0), 1.0f);
    ASSERT_EQ(builder.GetVertexCount(), 4);
    EXPECT_THAT(builder.Indices, ElementsAre(0, 1, 2, 0, 2, 3));
    // Here x is (1, 0, 0) and n is (0, 0, 1), so y = x cross n is (0, -1, 0). The corner (1, 1, 0)
    // thus gets u = -1 and v = -1.
    const float expected[4][2] = {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}};
    for (int i = 0; i < 4; ++i) {
        ExpectVec3Near(builder.Vertices[i].normal, Vec3(0, 0, 1));
        EXPECT_NEAR(builder.Vertices[i].u, expected[i][0], 1e-6f) << i;
        EXPECT_NEAR(builder.Vertices[i].v, expected[i][1], 1e-6f) << i;
    }

    // Any quad: u = -s (d . x), v = s (d . y) with x along p1 -> p2 and
    // y = x cross n.
    const Vec3 p[4] = {{2, 1, 3}, {5, 2, 1}, {6, 6, 2}, {2, 5, 4}};
    const float s = 0.5f;
    MeshBuilder slanted(false);
    slanted.AddQuad(p[0], p[1], p[2], p[3], s);
    const Vec3 x = (p[1] - p[0]).Normalized();
    // The fourth corner lies off the plane of the first three: their cross product is (9, -5, 11),
    // and its dot product with p3 - p0 = (0, 4, 1) is -9. The checks below therefore fix that the
    // normal comes from p0, p1 and p2 alone and is given to all four corners.
    const Vec3 n = (p[1] - p[0]).Cross(p[2] - p[0]).Normalized();
    const Vec3 y = x.Cross(n);
    for (int i = 0; i < 4; ++i) {
        const Vec3 d = p[i] - p[0];
        EXPECT_NEAR(slanted.Vertices[i].u, -s * d.Dot(x), 1e-4f) << i;
        EXPECT_NEAR(slanted.Vertices[i].v, s * d.Dot(y), 1e-4f) << i;
        ExpectVec3Near(slanted.Vertices[i].normal, n);
    }

    MeshBuilder collinear(true);
    // The first three corners lie on one line, so their cross product is zero and there is no
    // normal to give. The quad is dropped whole, although its fourth corner is off that line.
    collinear.AddQuad(Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(2, 2, 2), Vec3(0, 5, 0), 1.0f);
    EXPECT_EQ(collinear.GetVertexCount(), 0);
    EXPECT_TRUE(collinear.Indices.empty());
}

TEST_F(MeshBuilderTest, BoxFacesFaceOutwardUnderTheMatrix)
{
    const Box box(Vec3(-1, 0, -2), Vec3(3, 2, 1));
    Matrix m;
    m.RotateY(0.7f);
    m.RotateX(0.3f);
    m.TranslateXYZ(10, -4, 2);
    const Vec3 centre = box.Center().TransformCoord(m);

    const struct
    {
        bool top, bottom;
        // The four sides are present in every case; each flag adds one quad.
        int quads;
    } cases[] = {{false, false, 4}, {true, false, 5}, {false, true, 5}, {true, true, 6}};
    for (const auto& c : cases) {
        MeshBuilder builder(false);
        builder.AddBox(box, m, 0.08f, c.top, c.bottom);
        EXPECT_EQ(builder.GetVertexCount(), 4 * c.quads);
        EXPECT_EQ(builder.Indices.size(), 6u * c.quads);
        Box bounds;
        for (size_t t = 0; t < builder.Indices.size(); t += 3) {
            const MeshVertex& a = builder.Vertices[builder.Indices[t]];
            const MeshVertex& b = builder.Vertices[builder.Indices[t + 1]];
            const MeshVertex& d = builder.Vertices[builder.Indices[t + 2]];
            const Vec3 middle = (a.position + b.position + d.position) / 3.0f;
            // From the centre of a box, any point on a face lies on the outer side of that face,
            // so a positive dot product means the normal points outward.
            EXPECT_GT(a.normal.Dot(middle - centre), 0.0f) << "triangle " << t / 3;
            // The winding agrees with the normal.
            EXPECT_GT((b.position - a.position).Cross(d.position - a.position).Dot(a.normal), 0.0f);
            bounds.Extend(a.position);
        }
        // The matrix only turns and moves, so normals keep length 1. Against the turned up
        // direction the top gives about 1, the bottom about -1 and the sides about 0, which leaves
        // 0.99 as a clear divide.
        const Vec3 top = Vec3(0, 1, 0).TransformNormal(m);
        bool hasTop = false;
        bool hasBottom = false;
        for (const MeshVertex& v : builder.Vertices) {
            hasTop = hasTop || v.normal.Dot(top) > 0.99f;
            hasBottom = hasBottom || v.normal.Dot(top) < -0.99f;
        }
        EXPECT_EQ(hasTop, c.top);
        EXPECT_EQ(hasBottom, c.bottom);
    }

    MeshBuilder welded(true);
    welded.AddBox(box, Matrix(), 1.0f, true, true);
    // Eight corners, each in three faces with different normals, make 24. Only the two triangles
    // within a face can share vertices.
    EXPECT_EQ(welded.GetVertexCount(), 24) << "corners differ by face normal";
}

// ---- Polygons ----

TEST_F(MeshBuilderTest, AnInvalidPolygonIsLoggedAndAddsNothing)
{
    MeshBuilder builder(true);
    builder.AddConcavePoly(Vec3List{{0, 0, 0}, {1, 0, 0}}, Vec3(0, 1, 0), Matrix());
    // Three corners, but all on one line, so they enclose no area.
    builder.AddConcavePoly(Vec3List{{0, 0, 0}, {0, 0, 0.01f}, {0, 0, 0.02f}}, Vec3(0, 1, 0), Matrix());
    EXPECT_EQ(builder.GetVertexCount(), 0);
    EXPECT_TRUE(builder.Indices.empty());
    EXPECT_EQ(LogCount("AddConcavePoly: Ignoring invalid polygon"), 2);
}

TEST_F(MeshBuilderTest, APolygonBecomesItsTrianglesWithMappedCoordinates)
{
    // An L-shaped floor, normal up, with a texture frame on the ground.
    const Vec3List outline{{0, 0, 0}, {4, 0, 0}, {4, 0, 2}, {2, 0, 2}, {2, 0, 4}, {0, 0, 4}};
    Matrix uv;
    // Only x and y of the mapped point become u and v. The floor has y = 0 throughout, so without
    // this turn v would not change across it.
    uv.RotateX(-kHalfPi);
    uv.ScaleXYZ(0.5f, 0.25f, 1.0f);
    MeshBuilder builder(true);
    builder.AddConcavePoly(outline, Vec3(0, 1, 0), uv);
    // A simple outline of n corners splits into n - 2 triangles: 6 corners give 4 triangles and 12
    // indices.
    ASSERT_EQ(builder.Indices.size(), 12u) << "four triangles";
    EXPECT_EQ(builder.GetVertexCount(), 6) << "each corner once when welding";
    float area = 0.0f;
    for (size_t t = 0; t < builder.Indices.size(); t += 3) {
        const Vec3& a = builder.Pool.Vertices[builder.Indices[t]].position;
        const Vec3& b = builder.Pool.Vertices[builder.Indices[t + 1]].position;
        const Vec3& c = builder.Pool.Vertices[builder.Indices[t + 2]].position;
        area += 0.5f * (b - a).Cross(c - a).Length();
    }
    // The L is a 4 by 2 strip plus a 2 by 2 square, 8 + 4 = 12. The areas are summed without sign,
    // so triangles that overlap or span the notch add to the total instead of cancelling out.
    EXPECT_NEAR(area, 12.0f, 1e-4f);
    for (const MeshVertex& v : builder.Pool.Vertices) {
        ExpectVec3Near(v.normal, Vec3(0, 1, 0));
        const Vec3 t = v.position.TransformCoord(uv);
        EXPECT_FLOAT_EQ(v.u, t.x);
        EXPECT_FLOAT_EQ(v.v, t.y);
    }
}

// ---- Meshes into builders ----

TEST_F(MeshBuilderTest, PlainBuildersAppendMeshesWithOffsetIndices)
{
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    AddUpQuad(vertices, indices, 0, 0, 0);
    auto quad = RawMesh(vertices, indices);

    Matrix m;
    m.ScaleXYZ(2, 2, 2);
    m.RotateZ(kHalfPi);
    m.TranslateXYZ(0, 0, 5);
    MeshBuilder builder(false);
    builder.AddTriangle(At(9, 9, 9), At(8, 8, 8), At(7, 7, 7));
    builder.AddMeshes({quad.get(), nullptr, quad.get()}, &m);
    ASSERT_EQ(builder.GetVertexCount(), 11);
    // The quad's own list is 0, 1, 2, 2, 1, 3. The loose triangle holds vertices 0 to 2, so the
    // first copy is shifted by 3 and the second by 3 + 4 = 7. The null entry between them adds
    // nothing and shifts nothing.
    EXPECT_THAT(builder.Indices, ElementsAre(0, 1, 2, 3, 4, 5, 5, 4, 6, 7, 8, 9, 9, 8, 10));
    for (int i = 0; i < 4; ++i) {
        ExpectVec3Near(builder.Vertices[3 + i].position, vertices[i].position.TransformCoord(m));
        // Normals turn and keep the matrix's scale: they are not rescaled.
        ExpectVec3Near(builder.Vertices[3 + i].normal, Vec3(0, 1, 0).TransformNormal(m));
        EXPECT_NEAR(builder.Vertices[3 + i].normal.Length(), 2.0f, 1e-5f);
        EXPECT_EQ(builder.Vertices[3 + i].u, vertices[i].u);
    }
}

TEST_F(MeshBuilderTest, WeldingBuildersMergeMeshesTriangleByTriangle)
{
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    AddUpQuad(vertices, indices, 0, 0, 0);
    // A triangle that names vertices the mesh does not hold is left out.
    indices.insert(indices.end(), {0, 1, 777});
    auto quad = RawMesh(vertices, indices);
    MeshBuilder builder(true);
    builder.AddMesh(*quad, nullptr);
    builder.AddMesh(*quad, nullptr);
    // The second copy finds all its corners in the pool, so it adds six indices but no vertices.
    // The triangle with 777 is dropped as a whole, even though its other two indices are valid.
    EXPECT_EQ(builder.GetVertexCount(), 4);
    EXPECT_THAT(builder.Indices, ElementsAre(0, 1, 2, 2, 1, 3, 0, 1, 2, 2, 1, 3));

    MeshBuilder plain(false);
    plain.AddMesh(*quad, nullptr);
    EXPECT_EQ(plain.Indices.size(), 9u) << "a plain builder copies the index list as it is";
    EXPECT_EQ(plain.GetVertexCount(), 4);
}

// ---- Making meshes ----

TEST_F(MeshBuilderTest, CreateMeshGivesAMeshEvenWhenEmpty)
{
    MeshBuilder builder(true);
    std::unique_ptr<Mesh> empty = builder.CreateMesh(Material());
    ASSERT_NE(empty, nullptr);
    // A builder with nothing in it still returns a mesh object, but no vertex buffer is made for
    // it.
    EXPECT_EQ(empty->VertexCount, 0);
    EXPECT_EQ(empty->VertexBuffer, nullptr);

    builder.AddQuad(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0), 1.0f);
    builder.AddQuad(Vec3(5, 0, 0), Vec3(6, 0, 0), Vec3(6, 1, 0), Vec3(5, 1, 0), 1.0f);
    Material red(Color4(1, 0, 0, 1), static_cast<Texture*>(nullptr), 0, 1, 0);
    std::unique_ptr<Mesh> lightmapped = builder.CreateMesh(red);
    EXPECT_EQ(lightmapped->VertexCount, 8);
    EXPECT_EQ(lightmapped->IndexCount, 12);
    EXPECT_EQ(lightmapped->Material.Color, red.Color);
    EXPECT_EQ(lightmapped->Colors, nullptr);
    ASSERT_NE(lightmapped->Parts, nullptr);
    // The 2 and 4 match where the second quad begins: after two triangles and four vertices.
    EXPECT_THAT(*lightmapped->Parts, ElementsAre(MeshPart{0, 0, 0, 0}, MeshPart{2, 4, 0, 0}));
    EXPECT_EQ(lightmapped->Bounds, Box(Vec3(0, 0, 0), Vec3(6, 1, 0)));

    // With the second argument true the mesh carries a colour per vertex in place of the parts,
    // each starting with all bits set.
    std::unique_ptr<Mesh> vertexLit = builder.CreateMesh(red, true);
    EXPECT_EQ(vertexLit->Parts, nullptr);
    ASSERT_NE(vertexLit->Colors, nullptr);
    EXPECT_EQ(WordsOf(vertexLit->Colors), std::vector<uint32_t>(8, 0xFFFFFFFFu));
    EXPECT_EQ(builder.GetVertexCount(), 8) << "the builder keeps its contents";
    EXPECT_THAT(IndicesOf(*vertexLit), ElementsAre(0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7));
}

} // namespace
