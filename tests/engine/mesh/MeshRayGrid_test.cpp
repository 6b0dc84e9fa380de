#include "engine/mesh/MeshRayGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/geometry/DownwardRayReach.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "tests/engine/MeshFixture.h"
#include "tests/engine/mesh/EveryTriangle.h"

namespace {

using Expected = EveryTriangleHit;

Expected EveryTriangle(const std::vector<MeshVertex>& vertices, const std::vector<uint16_t>& indices,
                       const Matrix& world, const Vec3& from, const Vec3& to, uint32_t flags)
{
    Box bounds;
    for (const MeshVertex& v : vertices)
        bounds.Extend(v.position);
    return ::EveryTriangle(vertices.data(), vertices.size(), indices.data(), indices.size(), bounds, world, from, to,
                           flags);
}

bool Same(const Vec3& a, const Vec3& b)
{
    return SameBits(a, b);
}

// Triangles of their own vertices, each with a normal of its own (for telling which one was hit), facing up.
void AddTriangle(std::vector<MeshVertex>& vertices, std::vector<uint16_t>& indices, const Vec3& a, const Vec3& b,
                 const Vec3& c)
{
    const float id = static_cast<float>(indices.size() / 3 + 1);
    const Vec3 normal = Vec3(std::sin(id), 3.0f + std::cos(id * 1.7f), std::sin(id * 0.3f)).Normalized();
    for (const Vec3& p : {a, b, c}) {
        indices.push_back(static_cast<uint16_t>(vertices.size()));
        vertices.push_back(MeshVertex(p, normal, 0.0f, 0.0f));
    }
}

class MeshRayGridTest : public MeshFixture
{
protected:
    struct Shape
    {
        std::string name;
        std::vector<MeshVertex> vertices;
        std::vector<uint16_t> indices;
    };

    // Ground of 24 x 24 unit cells with hills, its two triangles a cell facing up (one way and the other, so that
    // rays from above and below both meet some), and a roof of the same cells four units above.
    static Shape Terrain()
    {
        Shape shape{"terrain", {}, {}};
        const auto height = [](int x, int z) { return 0.5f * std::sin(x * 0.7f) * std::cos(z * 0.45f); };
        for (int z = 0; z < 24; ++z)
            for (int x = 0; x < 24; ++x) {
                const Vec3 a(float(x), height(x, z), float(z)), b(float(x), height(x, z + 1), float(z + 1));
                const Vec3 c(float(x + 1), height(x + 1, z), float(z)),
                    d(float(x + 1), height(x + 1, z + 1), float(z + 1));
                AddTriangle(shape.vertices, shape.indices, a, b, c);
                AddTriangle(shape.vertices, shape.indices, c, b, d);
                const Vec3 up(0, 4, 0);
                AddTriangle(shape.vertices, shape.indices, a + up, c + up, b + up);
                AddTriangle(shape.vertices, shape.indices, c + up, d + up, b + up);
            }
        return shape;
    }

    // Triangles strewn over a cube: small ones facing either way, slivers, and a few that span it (filed for every
    // ray), overlapping each other.
    static Shape Strewn()
    {
        Shape shape{"strewn", {}, {}};
        std::mt19937 random(62);
        std::uniform_real_distribution<float> in(-10.0f, 10.0f);
        std::uniform_real_distribution<float> small(-1.5f, 1.5f);
        for (int i = 0; i < 1500; ++i) {
            const Vec3 a(in(random), in(random), in(random));
            const Vec3 b = a + Vec3(small(random), small(random), small(random));
            const Vec3 c = i % 7 == 0 ? a + (b - a) * 1.5f + Vec3(0.001f, 0, 0) // a sliver
                                      : a + Vec3(small(random), small(random), small(random));
            AddTriangle(shape.vertices, shape.indices, a, b, c);
        }
        for (int i = 0; i < 6; ++i)
            AddTriangle(shape.vertices, shape.indices, Vec3(-10, in(random), -10), Vec3(10, in(random), 10),
                        Vec3(10, in(random), -10));
        return shape;
    }

    // A band a third of a unit wide running slantwise across the box, in 24 segments of two long thin triangles
    // facing up, its top a unit above its foot (an edging's): the box of each triangle is mostly off it.
    static Shape Band()
    {
        Shape shape{"band", {}, {}};
        const Vec3 across = Vec3(1.0f, 0.0f, -1.0f) * (0.33f / std::sqrt(2.0f));
        for (int i = 0; i < 24; ++i) {
            const float s0 = 16.0f * float(i) / 24.0f, s1 = 16.0f * float(i + 1) / 24.0f;
            const Vec3 a(s0, 0.05f * float(i), s0), b(s1, 0.05f * float(i + 1), s1);
            for (const float lift : {0.0f, 1.0f}) {
                const Vec3 up(0.0f, lift, 0.0f);
                AddTriangle(shape.vertices, shape.indices, a + up, b + up, a + across + up);
                AddTriangle(shape.vertices, shape.indices, a + across + up, b + up, b + across + up);
            }
        }
        return shape;
    }

    // A flat mesh (every corner at y = 2): a grid of one cell in y.
    static Shape Flat()
    {
        Shape shape{"flat", {}, {}};
        for (int z = 0; z < 10; ++z)
            for (int x = 0; x < 10; ++x) {
                const Vec3 a(float(x), 2, float(z)), b(float(x), 2, float(z + 1)), c(float(x + 1), 2, float(z));
                const Vec3 d(float(x + 1), 2, float(z + 1));
                AddTriangle(shape.vertices, shape.indices, a, b, c);
                AddTriangle(shape.vertices, shape.indices, c, b, d);
            }
        return shape;
    }

    // Triangles that a column could get wrong: a lattice facing up under one facing down, walls standing on edge
    // (two corners over one point, or three in a line), walls leaning by a hair, slivers, specks, a triangle over
    // the whole box and corners far out.
    static Shape Hostile()
    {
        Shape shape{"hostile", {}, {}};
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 8; ++x) {
                const float x0 = 2.0f * x, z0 = 2.0f * z, h = 0.1f * float((x * 7 + z * 3) % 5);
                const Vec3 a(x0, h, z0), b(x0, h, z0 + 2), c(x0 + 2, h, z0), d(x0 + 2, h, z0 + 2);
                AddTriangle(shape.vertices, shape.indices, a, b, c);
                AddTriangle(shape.vertices, shape.indices, c, b, d);
                const Vec3 up(0, 3, 0);
                AddTriangle(shape.vertices, shape.indices, a + up, c + up, b + up);
            }
        AddTriangle(shape.vertices, shape.indices, Vec3(2, 0, 2), Vec3(2, 5, 2), Vec3(6, 0, 4));
        AddTriangle(shape.vertices, shape.indices, Vec3(1, 0, 1), Vec3(5, 4, 3), Vec3(9, 0, 5));
        AddTriangle(shape.vertices, shape.indices, Vec3(9, 0, 5), Vec3(5, 4, 3), Vec3(1, 0, 1));
        AddTriangle(shape.vertices, shape.indices, Vec3(1, 0, 9), Vec3(5, 4, 11), Vec3(9, 0, 13.0001f));
        AddTriangle(shape.vertices, shape.indices, Vec3(9, 0, 13.0001f), Vec3(5, 4, 11), Vec3(1, 0, 9));
        AddTriangle(shape.vertices, shape.indices, Vec3(0, 1, 0), Vec3(16, 1, 0.001f), Vec3(16, 1, 0));
        AddTriangle(shape.vertices, shape.indices, Vec3(0, 1.5f, 4), Vec3(0.0001f, 1.5f, 16), Vec3(0.0002f, 1.5f, 4));
        AddTriangle(shape.vertices, shape.indices, Vec3(4, 2, 4), Vec3(4, 2, 4.001f), Vec3(4.001f, 2, 4));
        AddTriangle(shape.vertices, shape.indices, Vec3(7, 2.5f, 7), Vec3(7, 2.5f, 7 + 1e-6f),
                    Vec3(7 + 1e-6f, 2.5f, 7));
        AddTriangle(shape.vertices, shape.indices, Vec3(-1, -1, -1), Vec3(-1, -1, 17), Vec3(17, -1, -1));
        AddTriangle(shape.vertices, shape.indices, Vec3(5, -2, 5), Vec3(5, -2, 1e20f), Vec3(1e20f, -2, 5));
        AddTriangle(shape.vertices, shape.indices, Vec3(-1e18f, 4, -1e18f), Vec3(-1e18f, 4, 1e18f),
                    Vec3(1e18f, 4, -1e18f));
        return shape;
    }

    // A corner that is not a number among ordinary triangles.
    static Shape NotANumber()
    {
        Shape shape = Flat();
        shape.name = "not a number";
        AddTriangle(shape.vertices, shape.indices, Vec3(3, 1, 3), Vec3(3, NAN, 5), Vec3(5, 1, 3));
        return shape;
    }

    struct Ray
    {
        const char* name;
        Vec3 from;
        Vec3 to;
    };

    // Rays over the shapes' boxes (about 0..24, -10..10 and 0..10): along cell borders and edges, through corners,
    // parallel to the grid's axes, starting inside, grazing, missing.
    static std::vector<Ray> Rays()
    {
        std::vector<Ray> rays = {
            {"down the middle of a cell", {5.5f, 50, 5.5f}, {5.5f, -50, 5.5f}},
            {"down a cell border", {6, 50, 5.5f}, {6, -50, 5.5f}},
            {"down a cell corner (a vertex)", {6, 50, 6}, {6, -50, 6}},
            {"up through a corner", {3, -50, 3}, {3, 50, 3}},
            {"down the low edge of the box", {0, 50, 0}, {0, -50, 0}},
            {"down the high edge of the box", {24, 50, 24}, {24, -50, 24}},
            {"along an edge of the grid, level", {-5, 4, 7}, {30, 4, 7}},
            {"level along a cell border", {-5, 1, 6}, {30, 1, 6}},
            {"level and diagonal", {-5, 0.1f, -5}, {30, 0.1f, 30}},
            {"parallel to the flat mesh, in its plane", {-5, 2, 3.5f}, {30, 2, 3.5f}},
            {"starting inside, down", {7.25f, 2, 9.75f}, {7.25f, -20, 9.75f}},
            {"starting inside, slanting", {12, 1, 12}, {-3, -6, 20}},
            {"starting inside, short", {12.3f, 0.9f, 12.6f}, {12.3f, -0.2f, 12.6f}},
            {"ending inside", {8.5f, 60, 8.5f}, {8.5f, 1, 8.5f}},
            {"grazing a hill", {-3, 0.45f, 4.1f}, {30, 0.43f, 4.3f}},
            {"from far above", {11.1f, 1e5f, 13.2f}, {11.1f, -1e5f, 13.2f}},
            {"missing beside the box", {40, 50, 40}, {40, -50, 40}},
            {"missing above the box", {-20, 30, -20}, {60, 30, 60}},
            {"ending before the box", {5, 50, 5}, {5, 20, 5}},
            {"of no length", {5, 0, 5}, {5, 0, 5}},
        };
        std::mt19937 random(7);
        std::uniform_real_distribution<float> in(-12.0f, 26.0f);
        std::uniform_real_distribution<float> steep(-0.3f, 0.3f);
        for (int i = 0; i < 300; ++i) {
            const Vec3 from(in(random), in(random), in(random));
            if (i % 3 == 0) // nearly vertical, as the ground probes are
                rays.push_back({"random, steep", from, from + Vec3(steep(random), -40.0f, steep(random))});
            else
                rays.push_back({"random", from, Vec3(in(random), in(random), in(random))});
        }
        return rays;
    }
};

// A mesh's ray test through its grid records exactly what a test of every triangle records: the same triangle, the
// same point and distance to the bit, for the nearest hit and for the first, under a world matrix or none.
TEST_F(MeshRayGridTest, ARayTestThroughTheGridRecordsWhatTestingEveryTriangleRecords)
{
    Matrix world;
    world.TranslateXYZ(3.0f, -2.0f, 1.0f);
    world.RotateY(0.7f);
    world.RotateX(0.2f);
    world.ScaleXYZ(1.5f, 1.5f, 1.5f);
    const Matrix worlds[] = {Matrix(), world};
    for (const Shape& shape : {Terrain(), Strewn(), Flat()}) {
        auto mesh = RawMesh(shape.vertices, shape.indices);
        const uint32_t triangles = static_cast<uint32_t>(shape.indices.size() / 3);
        uint32_t tested = 0;
        uint32_t asked = 0;
        for (const Matrix& w : worlds)
            for (const Ray& ray : Rays())
                for (const uint32_t flags : {0u, RayQuery::kFirstHit}) {
                    SCOPED_TRACE(shape.name + ", " + ray.name + (flags ? ", first hit" : ", nearest"));
                    const Expected expected = EveryTriangle(shape.vertices, shape.indices, w, ray.from, ray.to, flags);
                    RayQuery query(ray.from, ray.to, flags);
                    const uint32_t before = Mesh::TrianglesTested;
                    mesh->RayTest(w, query, nullptr);
                    tested += Mesh::TrianglesTested - before;
                    ++asked;
                    ASSERT_EQ(query.HasHit(), expected.hit);
                    if (!expected.hit)
                        continue;
                    EXPECT_EQ(query.hitDistance, expected.distance);
                    EXPECT_TRUE(Same(query.hitPoint, expected.point));
                    EXPECT_TRUE(Same(query.hitNormal, expected.normal)) << "another triangle was hit";
                }
        // The grid is what answered: far fewer triangles were tried than all of them each time.
        EXPECT_LT(tested, asked * triangles / 4) << shape.name;
    }
}

// Rays near the slabs' borders and at every corner of a cell: where a float answer and the grid's cells could
// disagree, the grid's margin still lets the hit through.
TEST_F(MeshRayGridTest, RaysAlongEveryCellBorderAndThroughEveryVertexHitAsEveryTriangleDoes)
{
    const Shape shape = Terrain();
    auto mesh = RawMesh(shape.vertices, shape.indices);
    for (int x = 0; x <= 24; ++x)
        for (int z = 0; z <= 24; z += 3)
            for (const float nudge : {0.0f, 1e-6f, -1e-6f}) {
                const Vec3 from(float(x) + nudge, 30, float(z) - nudge);
                const Vec3 to(float(x) + nudge, -30, float(z) - nudge);
                const Expected expected = EveryTriangle(shape.vertices, shape.indices, Matrix(), from, to, 0);
                RayQuery query(from, to, 0);
                mesh->RayTest(Matrix(), query, nullptr);
                ASSERT_EQ(query.HasHit(), expected.hit) << x << ", " << z << " + " << nudge;
                if (expected.hit) {
                    EXPECT_EQ(query.hitDistance, expected.distance) << x << ", " << z << " + " << nudge;
                    EXPECT_TRUE(Same(query.hitNormal, expected.normal)) << x << ", " << z << " + " << nudge;
                }
            }
}

// The grid follows the mesh: moved vertices, written vertices, a new index buffer and a copy that shares the
// buffers of a mesh that changed are tested as they are now, not as the grid was built.
TEST_F(MeshRayGridTest, TheGridIsBuiltAgainWhenTheMeshChanges)
{
    Shape shape = Flat();
    auto mesh = RawMesh(shape.vertices, shape.indices);
    Mesh copy(*mesh);
    const auto height = [](Mesh& m, float x, float z) {
        RayQuery query(Vec3(x, 50, z), Vec3(x, -50, z), 0);
        m.RayTest(Matrix(), query, nullptr);
        return query.HasHit() ? query.hitPoint.y : -1000.0f;
    };
    EXPECT_FLOAT_EQ(height(*mesh, 4.5f, 4.5f), 2.0f);
    EXPECT_FLOAT_EQ(height(copy, 4.5f, 4.5f), 2.0f);

    Matrix lift;
    lift.TranslateXYZ(20, 3, 0);
    mesh->TransformVertices(lift);
    mesh->ComputeBounds();
    copy.ComputeBounds();
    EXPECT_FLOAT_EQ(height(*mesh, 4.5f, 4.5f), -1000.0f);
    EXPECT_FLOAT_EQ(height(*mesh, 24.5f, 4.5f), 5.0f);
    EXPECT_FLOAT_EQ(height(copy, 24.5f, 4.5f), 5.0f) << "the copy shares the moved vertices";

    for (MeshVertex& v : shape.vertices)
        v.position.y = 7.0f;
    WriteVertices(*mesh, shape.vertices);
    mesh->ComputeBounds();
    EXPECT_FLOAT_EQ(height(*mesh, 4.5f, 4.5f), 7.0f);

    // Only the first ten triangles from now on: a row of cells at z 0..1.
    Mesh fewer(*mesh);
    fewer.IndexCount = 30;
    EXPECT_FLOAT_EQ(height(fewer, 4.5f, 0.5f), 7.0f);
    EXPECT_FLOAT_EQ(height(fewer, 4.5f, 4.5f), -1000.0f);
    WriteIndices(*mesh, std::vector<uint16_t>(shape.indices.rbegin(), shape.indices.rend()));
    // Reversed triangles face down: a ray from above meets none of them now.
    EXPECT_FLOAT_EQ(height(*mesh, 4.5f, 4.5f), -1000.0f);
}

// A grid answers every triangle that the ray's line comes near, in order, each once; a line that is not a number
// asks for every triangle instead; a ray far off asks only those filed for every ray.
// The copies of a mesh (a model placed many times) share its grids: each copy asked fewer times than a grid waits for,
// the copies together still build one, and from then on each copy tries only the triangles under its probes, with
// the hits of every triangle. A copy left with other buffers goes on with grids of its own.
TEST_F(MeshRayGridTest, CopiesShareTheGridsTheirTestsTogetherBuild)
{
    const Shape shape = Terrain();
    auto mesh = RawMesh(shape.vertices, shape.indices);
    std::vector<std::unique_ptr<Mesh>> copies;
    for (uint32_t i = 0; i < 2 * MeshRayGrid::kTestsBeforeGrid; ++i)
        copies.push_back(std::make_unique<Mesh>(*mesh));
    const uint32_t triangles = static_cast<uint32_t>(shape.indices.size() / 3);
    uint32_t lastTested = 0;
    for (size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(i);
        const float x = 1.3f + 1.1f * float(i), z = 20.7f - 1.2f * float(i);
        const Vec3 from(x, 30, z), to(x, -30, z);
        const Expected expected = EveryTriangle(shape.vertices, shape.indices, Matrix(), from, to, 0);
        RayQuery query(from, to, 0);
        const uint32_t before = Mesh::TrianglesTested;
        copies[i]->RayTest(Matrix(), query, nullptr);
        lastTested = Mesh::TrianglesTested - before;
        ASSERT_EQ(query.HasHit(), expected.hit);
        EXPECT_EQ(query.hitDistance, expected.distance);
        EXPECT_TRUE(Same(query.hitNormal, expected.normal));
    }
    EXPECT_LT(lastTested, triangles / 16) << "the last copy's probe read a column of the shared grid";

    // One copy gets buffers of its own (the ground alone, lifted): its hits follow them, the others' stay.
    Shape roof{"lifted ground", {}, {}};
    for (size_t t = 0; t + 2 < shape.indices.size(); t += 3)
        if (t / 3 % 4 < 2)
            for (size_t k = 0; k < 3; ++k) {
                roof.indices.push_back(static_cast<uint16_t>(roof.vertices.size()));
                MeshVertex v = shape.vertices[shape.indices[t + k]];
                v.position.y += 10.0f;
                roof.vertices.push_back(v);
            }
    auto lifted = RawMesh(roof.vertices, roof.indices);
    copies[0]->VertexBuffer = lifted->VertexBuffer;
    copies[0]->IndexBuffer = lifted->IndexBuffer;
    copies[0]->VertexCount = lifted->VertexCount;
    copies[0]->IndexCount = lifted->IndexCount;
    copies[0]->Bounds = lifted->Bounds;
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < 2; ++i) {
            const Shape& asked = i == 0 ? roof : shape;
            const Vec3 from(5.5f, 30, 6.5f), to(5.5f, -30, 6.5f);
            const Expected expected = EveryTriangle(asked.vertices, asked.indices, Matrix(), from, to, 0);
            RayQuery query(from, to, 0);
            copies[i]->RayTest(Matrix(), query, nullptr);
            ASSERT_TRUE(expected.hit) << asked.name;
            ASSERT_EQ(query.HasHit(), expected.hit) << asked.name;
            EXPECT_EQ(query.hitDistance, expected.distance) << asked.name;
            EXPECT_TRUE(Same(query.hitNormal, expected.normal)) << asked.name;
        }
}

TEST_F(MeshRayGridTest, CandidatesAreOrderedOnceEachAndALineThatIsNotANumberAsksForAll)
{
    const Shape shape = Strewn();
    auto mesh = RawMesh(shape.vertices, shape.indices);
    MeshBufferLock<GfxVertexBuffer> vertices(mesh->VertexBuffer, D3DLOCK_READONLY);
    MeshBufferLock<GfxIndexBuffer> indices(mesh->IndexBuffer, D3DLOCK_READONLY);
    const auto grid = MeshRayGrid::Build(mesh->VertexBuffer, mesh->IndexBuffer, vertices.As<MeshVertex>(),
                                         vertices.CountOf<MeshVertex>(), indices.As<uint16_t>(),
                                         static_cast<uint32_t>(shape.indices.size()));
    ASSERT_TRUE(grid);
    EXPECT_GT(grid->Cells(0) * grid->Cells(1) * grid->Cells(2), 100);
    std::vector<uint32_t> out;
    ASSERT_TRUE(grid->Candidates(Vec3(0, 20, 0), Vec3(0, -1, 0), 0.01f, out));
    EXPECT_FALSE(out.empty());
    EXPECT_LT(out.size(), shape.indices.size() / 3 / 4);
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i] % 3, 0u);
        if (i > 0)
            EXPECT_LT(out[i - 1], out[i]);
    }
    const size_t spanning = out.size();
    ASSERT_TRUE(grid->Candidates(Vec3(100, 100, 100), Vec3(0, 1, 0), 0.01f, out));
    EXPECT_EQ(out.size(), 6u) << "the six that span the cube";
    EXPECT_LE(out.size(), spanning);
    EXPECT_FALSE(grid->Candidates(Vec3(NAN, 0, 0), Vec3(0, -1, 0), 0.01f, out));
    EXPECT_FALSE(grid->Candidates(Vec3(0, 0, 0), Vec3(0, -1, 0), INFINITY, out));

    // Too few triangles for a grid.
    EXPECT_FALSE(MeshRayGrid::Build(mesh->VertexBuffer, mesh->IndexBuffer, vertices.As<MeshVertex>(),
                                    vertices.CountOf<MeshVertex>(), indices.As<uint16_t>(),
                                    3 * (MeshRayGrid::kMinTriangles - 1)));
}

// Rays straight down, the ground probes, read one column of triangles: on every shape, hostile ones among them, at
// every vertex and edge of the lattices and a float's step beside them, from inside and outside, too short to have a
// direction of length one, they record what a test of every triangle records, bit for bit; rays up and slanting
// rays (and downward rays that a rotation tilts) go on through the other grid.
TEST_F(MeshRayGridTest, RaysStraightDownReadTheirColumnAndRecordWhatTestingEveryTriangleRecords)
{
    std::vector<Ray> rays;
    for (int i = 0; i <= 36; ++i)
        for (int k = 0; k <= 36; ++k) {
            const float x = -1.0f + 0.5f * float(i), z = -1.0f + 0.5f * float(k);
            rays.push_back({"down at a half unit", {x, 50, z}, {x, -50, z}});
            if ((i + k) % 5 == 0) {
                const float xs[] = {std::nextafter(x, -100.0f), std::nextafter(x, 100.0f)};
                const float zs[] = {std::nextafter(z, 100.0f), std::nextafter(z, -100.0f)};
                rays.push_back({"down a step beside", {xs[0], 50, zs[0]}, {xs[0], -50, zs[0]}});
                rays.push_back({"down a step beside", {xs[1], 50, zs[1]}, {xs[1], -50, zs[1]}});
            }
        }
    std::mt19937 random(62);
    std::uniform_real_distribution<float> in(-2.0f, 18.0f);
    std::uniform_real_distribution<float> height(-3.0f, 6.0f);
    for (int i = 0; i < 400; ++i) {
        const float x = in(random), z = in(random), y = height(random);
        switch (i % 5) {
        case 0:
            rays.push_back({"down from inside", {x, y, z}, {x, y - 8.0f, z}});
            break;
        case 1:
            rays.push_back({"down, too short for a unit direction", {x, 1e-7f, z}, {x, -4e-7f, z}});
            break;
        case 2:
            rays.push_back({"up", {x, -20, z}, {x, 20, z}});
            break;
        case 3:
            rays.push_back({"slanting", {x, 30, z}, {in(random), -30, in(random)}});
            break;
        default:
            rays.push_back({"down from far above", {x, 1e6f, z}, {x, -1e6f, z}});
            break;
        }
    }
    Matrix moved;
    moved.ScaleXYZ(1.5f, 1.5f, 1.5f);
    moved.TranslateXYZ(3.0f, -2.0f, 1.0f);
    Matrix tilted;
    tilted.RotateX(0.2f);
    const Matrix worlds[] = {Matrix(), moved, tilted};
    for (const Shape& shape : {Hostile(), Terrain(), Strewn(), Band(), Flat(), NotANumber()}) {
        auto mesh = RawMesh(shape.vertices, shape.indices);
        const uint32_t triangles = static_cast<uint32_t>(shape.indices.size() / 3);
        uint32_t tested = 0;
        uint32_t downward = 0;
        for (const Matrix& w : worlds)
            for (const Ray& ray : rays)
                for (const uint32_t flags : {0u, RayQuery::kFirstHit}) {
                    SCOPED_TRACE(shape.name + ", " + ray.name + (flags ? ", first hit" : ", nearest") + " at " +
                                 std::to_string(ray.from.x) + ", " + std::to_string(ray.from.z));
                    const Expected expected = EveryTriangle(shape.vertices, shape.indices, w, ray.from, ray.to, flags);
                    RayQuery query(ray.from, ray.to, flags);
                    const uint32_t before = Mesh::TrianglesTested;
                    mesh->RayTest(w, query, nullptr);
                    if (&w == &worlds[0] && ray.from.y > ray.to.y && ray.from.x == ray.to.x) {
                        tested += Mesh::TrianglesTested - before;
                        ++downward;
                    }
                    ASSERT_EQ(query.HasHit(), expected.hit);
                    if (!expected.hit)
                        continue;
                    EXPECT_EQ(query.hitDistance, expected.distance);
                    EXPECT_TRUE(Same(query.hitPoint, expected.point));
                    EXPECT_TRUE(Same(query.hitNormal, expected.normal)) << "another triangle was hit";
                }
        // The columns answered: far fewer triangles were tried than all of them each time.
        if (shape.name != "not a number") {
            EXPECT_LT(tested, downward * triangles / 8) << shape.name;
        }
    }
}

// The columns leave out what a ray straight down cannot hit (triangles facing down, walls over a line) and ask every
// ray for what they cannot bound (slivers, corners far out or not numbers, a triangle over very many columns).
TEST_F(MeshRayGridTest, TheColumnsLeaveOutWhatADownwardRayCannotHitAndAskAlwaysWhatTheyCannotBound)
{
    const Shape shape = Hostile();
    auto mesh = RawMesh(shape.vertices, shape.indices);
    MeshBufferLock<GfxVertexBuffer> vertices(mesh->VertexBuffer, D3DLOCK_READONLY);
    MeshBufferLock<GfxIndexBuffer> indices(mesh->IndexBuffer, D3DLOCK_READONLY);
    const auto build = [&](MeshRayGrid::Kind kind) {
        return MeshRayGrid::Build(mesh->VertexBuffer, mesh->IndexBuffer, vertices.As<MeshVertex>(),
                                  vertices.CountOf<MeshVertex>(), indices.As<uint16_t>(),
                                  static_cast<uint32_t>(shape.indices.size()), kind);
    };
    const auto columns = build(MeshRayGrid::Kind::kDownward);
    ASSERT_TRUE(columns);
    EXPECT_GT(columns->Columns(0) * columns->Columns(1), 32);
    // The hair-leaning wall facing the ray, the two slivers, the triangle over the box and the two far ones; the wall
    // with three corners in a line (either way round) may be met by a rounding and is asked too. The speck of a
    // millionth has too little area for any ray to hit it.
    EXPECT_GE(columns->DownwardAlwaysCount(), 7u);
    EXPECT_LE(columns->DownwardAlwaysCount(), 10u);
    std::vector<uint32_t> scratch;
    std::span<const uint32_t> asked;
    ASSERT_TRUE(columns->DownwardCandidates(Vec3(3.0f, 50.0f, 5.0f), -1.0f, scratch, asked));
    const std::vector<uint32_t> under(asked.begin(), asked.end());
    for (size_t i = 0; i < under.size(); ++i) {
        EXPECT_EQ(under[i] % 3, 0u);
        if (i > 0) {
            EXPECT_LT(under[i - 1], under[i]);
        }
        // None of the lattice facing down (every third triangle of the lattice's 192) nor the wall over a point.
        if (under[i] < 3 * 192) {
            EXPECT_NE(under[i] / 3 % 3, 2u) << "a triangle facing down";
        }
        EXPECT_NE(under[i], 3u * 192u) << "the wall over a point";
    }
    EXPECT_LT(under.size(), 24u);
    ASSERT_TRUE(columns->DownwardCandidates(Vec3(-30.0f, 50.0f, 300.0f), -1.0f, scratch, asked));
    EXPECT_LE(asked.size(), columns->DownwardAlwaysCount()) << "far beside the box: only those asked always";
    EXPECT_GE(asked.size(), 1u) << "the triangle with corners far out reaches there";
    // Each answer is every triangle whose reach holds the start but for those its edges tell surely missed, and only a
    // little more (a float's rounding of its reach); it holds every triangle the test meets from there, and the
    // column alone would answer far more.
    const MeshVertex* v = vertices.As<MeshVertex>();
    for (const Vec3 start :
         {Vec3(3.0f, 50.0f, 5.0f), Vec3(6.0f, 50.0f, 6.0f), Vec3(4.0f, 9.0f, 4.0005f), Vec3(0.0f, 9.0f, 0.0f),
          Vec3(16.0f, 9.0f, 16.0f), Vec3(12.5f, 9.0f, 0.0005f), Vec3(-30.0f, 50.0f, 300.0f), Vec3(1e19f, 9.0f, 6.0f)}) {
        SCOPED_TRACE(std::to_string(start.x) + ", " + std::to_string(start.z));
        ASSERT_TRUE(columns->DownwardCandidates(start, -1.0f, scratch, asked));
        const std::vector<uint32_t> answered(asked.begin(), asked.end());
        std::vector<uint32_t> reaching;
        std::vector<uint32_t> met;
        for (uint32_t t = 0; t < shape.indices.size(); t += 3) {
            const Vec3& a = v[shape.indices[t]].position;
            const Vec3& b = v[shape.indices[t + 1]].position;
            const Vec3& c = v[shape.indices[t + 2]].position;
            const DownwardRayReach reach = ReachOfDownwardRay(a, b, c);
            if (reach.reachable && (reach.always || (start.x >= reach.lo[0] && start.x <= reach.hi[0] &&
                                                     start.z >= reach.lo[1] && start.z <= reach.hi[1] &&
                                                     !DownwardRayMisses(EdgesOfDownwardRay(a, b, c), start, -1.0f))))
                reaching.push_back(t);
            Vec3 point;
            if (IntersectRayTriangle(start, Vec3(0.0f, -1.0f, 0.0f), 1e30f, a, b, c, &point, nullptr))
                met.push_back(t);
        }
        EXPECT_TRUE(std::includes(answered.begin(), answered.end(), reaching.begin(), reaching.end()));
        EXPECT_TRUE(std::includes(answered.begin(), answered.end(), met.begin(), met.end()));
        EXPECT_LE(answered.size(), reaching.size() + 2);
    }
    EXPECT_FALSE(columns->DownwardCandidates(Vec3(NAN, 0, 0), -1.0f, scratch, asked));
    std::vector<uint32_t> out;
    EXPECT_FALSE(columns->Candidates(Vec3(3.0f, 50.0f, 5.0f), Vec3(0, -1, 0), 0.01f, out)) << "a grid of one kind";
    const auto any = build(MeshRayGrid::Kind::kAnyRay);
    ASSERT_TRUE(any);
    EXPECT_FALSE(any->DownwardCandidates(Vec3(3.0f, 50.0f, 5.0f), -1.0f, scratch, asked));
    EXPECT_TRUE(any->Candidates(Vec3(3.0f, 50.0f, 5.0f), Vec3(0, -1, 0), 0.01f, out));
}

// Probes over a band of long thin triangles running slantwise try only the triangles under them: the box of each
// triangle holds the probes beside it too, and its sides tell them apart.
TEST_F(MeshRayGridTest, ProbesOverASlantingBandTryOnlyTheTrianglesUnderThem)
{
    const Shape shape = Band();
    auto mesh = RawMesh(shape.vertices, shape.indices);
    const Matrix world;
    uint32_t probes = 0;
    uint32_t tested = 0;
    uint32_t hits = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i <= 64; ++i)
            for (int k = 0; k <= 64; ++k) {
                const float x = 0.25f * float(i), z = 0.25f * float(k);
                const Vec3 from(x, 50.0f, z), to(x, -50.0f, z);
                const Expected expected = EveryTriangle(shape.vertices, shape.indices, world, from, to, 0);
                RayQuery query(from, to, 0);
                const uint32_t before = Mesh::TrianglesTested;
                mesh->RayTest(world, query, nullptr);
                ASSERT_EQ(query.HasHit(), expected.hit) << x << ", " << z;
                if (expected.hit) {
                    EXPECT_TRUE(Same(query.hitPoint, expected.point));
                    EXPECT_TRUE(Same(query.hitNormal, expected.normal)) << "another triangle was hit";
                    ++hits;
                }
                // The first pass builds the columns.
                if (pass == 1) {
                    tested += Mesh::TrianglesTested - before;
                    ++probes;
                }
            }
    EXPECT_GT(hits, 60u);
    // Nearly every probe misses the band: the few under it try its top and its foot.
    EXPECT_LT(tested, probes / 8);
}

} // namespace
