/*
 * Runs Mesh through building, copying, measuring, picking and drawing, and judges it by the
 * contents read back from its buffers and by the calls logged on the fixture's device. The usual
 * path is to make a small mesh, clear the log so that setup calls do not count, act once, then
 * compare the logged integers and objects with hand-worked values. Late meshes take a second path:
 * Draw puts them on the shared RenderList, and FlushRenderItems draws them afterwards. The render
 * list, the debug flags and the triangle counters outlive a single mesh, so tests that touch them
 * restore them or measure differences.
 */
#include "engine/mesh/Mesh.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/geometry/RayQuery.h"
#include "core/math/MathUtil.h"
#include "core/math/Matrix.h"
#include "core/math/Plane.h"
#include "core/math/ViewMatrix.h"
#include "engine/draw/DrawHost.h"
#include "engine/mesh/MeshRenderItem.h"
#include "engine/model/Model.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "support/FatalError.h"
#include "tests/engine/MeshFixture.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

class MeshTest : public MeshFixture
{
protected:
    // Two up-facing unit squares, the lower one first in index order.
    std::unique_ptr<Mesh> TwoFloors(float lower, float upper, const Material& material = Material())
    {
        // The two quads give 8 vertices, 4 triangles and 12 indices, numbers that later tests rely
        // on. Vertices 0 to 3 belong to the lower floor.
        std::vector<MeshVertex> vertices;
        std::vector<uint16_t> indices;
        AddUpQuad(vertices, indices, 0.0f, lower, 0.0f);
        AddUpQuad(vertices, indices, 0.0f, upper, 0.0f);
        return RawMesh(vertices, indices, material);
    }

    static Material Transparent()
    {
        // The alpha of 0.5 is what makes a mesh late while SortMode keeps its default of 2; with
        // SortMode 0 the same material is drawn at once.
        return Material(Color4(1.0f, 1.0f, 1.0f, 0.5f), static_cast<Texture*>(nullptr), 0, 1, 0);
    }
};

// ---- Construction and buffers ----

TEST_F(MeshTest, BuffersAreSystemMemoryBuffersOfTheCounts)
{
    Mesh mesh;
    EXPECT_EQ(mesh.VertexBuffer, nullptr);
    EXPECT_FALSE(mesh.SharesBuffers());
    EXPECT_EQ(mesh.SortMode, 2);
    EXPECT_TRUE(mesh.Bounds.IsEmpty());

    device->ClearCalls();
    // The arguments count vertices and triangles, so 2 triangles become 6 indices.
    mesh.Create(4, 2, Material());
    EXPECT_EQ(mesh.VertexCount, 4);
    EXPECT_EQ(mesh.IndexCount, 6);
    const auto vb = device->CallsNamed("CreateVertexBuffer");
    const auto ib = device->CallsNamed("CreateIndexBuffer");
    ASSERT_EQ(vb.size(), 1u);
    ASSERT_EQ(ib.size(), 1u);
    // A vertex is eight floats (position, normal, u and v), so 4 vertices take 4 x 32 = 128 bytes.
    // The 6 indices of 16 bits take 12.
    EXPECT_THAT(vb[0].ints, ElementsAre(128, 0, 0, D3DPOOL_SYSTEMMEM));
    EXPECT_THAT(ib[0].ints, ElementsAre(12, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM));
}

TEST_F(MeshTest, EmptyCountsMakeNoBuffersAndFailingBuffersAreFatal)
{
    Mesh empty;
    device->ClearCalls();
    empty.Create(0, 0, Material());
    // Counts cannot be negative, so a sum of 0 means that neither kind of buffer was asked for.
    EXPECT_EQ(device->CountOf("CreateVertexBuffer") + device->CountOf("CreateIndexBuffer"), 0);

    // Arms a failure for the next vertex buffer. Create has to turn the failed result into a
    // FatalError instead of returning with a mesh that has no storage.
    device->Null()->FailNext("CreateVertexBuffer", E_OUTOFMEMORY);
    Mesh failing;
    EXPECT_THROW(failing.Create(3, 1, Material()), FatalError);
}

TEST_F(MeshTest, ArrayMeshSubtractsTheIndexBaseInSixteenBitsAndBoundsItsVertices)
{
    const std::vector<MeshVertex> vertices = {
        MeshVertex({-1, 0, 2}, {0, 1, 0}, 0, 0),
        MeshVertex({3, 5, -4}, {0, 1, 0}, 1, 0),
        MeshVertex({0, -2, 0}, {0, 1, 0}, 0, 1),
    };
    // Base 65535: 65535 - 65535 = 0, 0 - 65535 = 1, 1 - 65535 = 2 (16-bit).
    const uint16_t indices[] = {65535, 0, 1};
    // The last argument chooses the lighting: true gives the mesh a colour stream and no parts,
    // false gives it parts and no colours.
    Mesh mesh(vertices.data(), indices, 65535, 3, 3, Material(), true);
    EXPECT_THAT(IndicesOf(mesh), ElementsAre(0, 1, 2));
    // The box is taken axis by axis: x runs from -1 to 3, y from -2 to 5 and z from -4 to 2, so
    // neither corner is itself a vertex.
    EXPECT_EQ(mesh.Bounds, Box(Vec3(-1, -2, -4), Vec3(3, 5, 2)));
    ASSERT_NE(mesh.Colors, nullptr) << "vertex-lit";
    // New colours start as opaque white, one 32-bit word per vertex.
    EXPECT_THAT(WordsOf(mesh.Colors), ElementsAre(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu));
    EXPECT_EQ(mesh.Parts, nullptr);

    Mesh lightmapped(vertices.data(), indices, 65535, 3, 3, Material(), false);
    EXPECT_EQ(lightmapped.Colors, nullptr);
    ASSERT_NE(lightmapped.Parts, nullptr) << "sorted into parts for a lightmap";
    EXPECT_THAT(*lightmapped.Parts, ElementsAre(MeshPart{0, 0, 0, 0}));
}

TEST_F(MeshTest, GridIndicesRunRowByRow)
{
    Mesh grid;
    grid.CreateGrid(2, 2, Material());
    EXPECT_EQ(grid.VertexCount, 4);
    // With a = row * width + column, a cell gives the triangles (a, a + width, a + 1) and (a + 1,
    // a + width, a + width + 1). For a = 0 and width 2 that is 0, 2, 1 and 1, 2, 3.
    EXPECT_THAT(IndicesOf(grid), ElementsAre(0, 2, 1, 1, 2, 3));

    Mesh wide;
    wide.CreateGrid(3, 2, Material());
    // There are (3 - 1) x (2 - 1) = 2 cells with 6 indices apiece. The second cell starts at a = 1
    // and gives 1, 4, 2 and 2, 4, 5.
    EXPECT_EQ(wide.IndexCount, 12);
    EXPECT_THAT(IndicesOf(wide), ElementsAre(0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5));

    // No cells: vertices only, or nothing at all.
    const struct
    {
        int w, h, vertices;
    } degenerate[] = {{1, 5, 5}, {5, 1, 5}, {0, 0, 0}, {-3, 4, 0}};
    // A 1 x 5 grid keeps its 5 vertices but has (1 - 1) x 4 = 0 cells. A negative side counts as
    // nothing, so -3 x 4 must not reach the buffers as -12.
    for (const auto& c : degenerate) {
        Mesh mesh;
        mesh.CreateGrid(c.w, c.h, Material());
        EXPECT_EQ(mesh.VertexCount, c.vertices) << c.w << " x " << c.h;
        EXPECT_EQ(mesh.IndexCount, 0) << c.w << " x " << c.h;
    }
}

TEST_F(MeshTest, SetIndexBufferTakesTheCountFromTheBufferSize)
{
    auto mesh = TwoFloors(0, 1);
    GfxRef<GfxIndexBuffer> replacement;
    // 18 bytes hold nine 16-bit indices, which differs from the 12 the mesh had, so a count left
    // over from before would show.
    ASSERT_EQ(device->CreateIndexBuffer(18, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, replacement.Put()), D3D_OK);
    mesh->SetIndexBuffer(replacement);
    EXPECT_EQ(mesh->IndexBuffer, replacement);
    EXPECT_EQ(mesh->IndexCount, 9);
    mesh->SetIndexBuffer({});
    EXPECT_EQ(mesh->IndexCount, 0);
    // The mesh let go of its reference: the test holds the only one.
    EXPECT_EQ(replacement->AddRef(), 2u);
    // Undoes the AddRef made for the check, so that the buffer is freed when replacement goes.
    replacement->Release();
}

// ---- Copies ----

TEST_F(MeshTest, ACopySharesTheBuffersDrawsTheSameAndLeavesThemToTheSource)
{
    auto source = TwoFloors(0, 1);
    // The source gets a colour stream, and below it a SortMode other than the default 2, so that
    // what a copy takes over and what it leaves behind can be told apart.
    source->CreateColorStream();
    source->SortMode = 0;
    const std::vector<MeshVertex> before = VerticesOf(*source);
    {
        Mesh copy(*source);
        EXPECT_TRUE(copy.SharesBuffers());
        EXPECT_EQ(copy.VertexBuffer, source->VertexBuffer);
        EXPECT_EQ(copy.IndexBuffer, source->IndexBuffer);
        EXPECT_EQ(copy.VertexCount, source->VertexCount);
        EXPECT_EQ(copy.Bounds, source->Bounds);
        EXPECT_EQ(copy.SortMode, 0);
        EXPECT_EQ(copy.Colors, nullptr) << "colours are never borrowed";

        Matrix moved;
        moved.TranslateXYZ(10, 0, 0);
        // The call returns without an error and changes nothing. Writing here would move the
        // source as well, because both meshes refer to one vertex buffer.
        copy.TransformVertices(moved);
        EXPECT_EQ(VerticesOf(*source)[0].position, before[0].position) << "a borrowed mesh is never changed";

        DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 64, 64));
        device->ClearCalls();
        source->Draw(context);
        copy.Draw(context);
        const auto draws = device->CallsNamed("DrawIndexedTriList");
        ASSERT_EQ(draws.size(), 2u);
        // Equal integers mean equal vertex and triangle counts; the stream check below adds that
        // both draws read the same buffer.
        EXPECT_EQ(draws[0].ints, draws[1].ints);
        const auto streams = device->CallsNamed("SetVertexStream");
        ASSERT_EQ(streams.size(), 2u);
        EXPECT_EQ(streams[0].objects, streams[1].objects);
    }
    // The copy is gone; the source still holds its only reference.
    EXPECT_EQ(source->VertexBuffer->AddRef(), 2u);
    // AddRef returned 2, so one holder was left before it. This Release gives back the reference
    // the check took.
    source->VertexBuffer->Release();
    EXPECT_EQ(VerticesOf(*source).size(), before.size());
}

TEST_F(MeshTest, ACopyOutlivesItsSourceWithTheSharedBuffersAndLists)
{
    auto source = TwoFloors(0, 1);
    source->SetSinglePart(1, 0);
    // Both snapshots are taken by value while the source lives, because it is destroyed before
    // they are compared.
    const std::vector<MeshVertex> before = VerticesOf(*source);
    const std::vector<uint16_t> indices = IndicesOf(*source);
    auto copy = std::make_unique<Mesh>(*source);
    // Compares pointers, not contents: the part list is shared with the copy, not cloned.
    ASSERT_EQ(copy->Parts, source->Parts);
    // Drops the source's references. The buffers and the part list must now live on through the
    // copy alone.
    source.reset();
    const std::vector<MeshVertex> after = VerticesOf(*copy);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].position, before[i].position) << i;
    EXPECT_EQ(IndicesOf(*copy), indices);
    ASSERT_NE(copy->Parts, nullptr);
    EXPECT_THAT(*copy->Parts, ElementsAre(MeshPart{0, 0, 1, 0}));
    // The copy holds the last reference now.
    EXPECT_EQ(copy->VertexBuffer->AddRef(), 2u);
    copy->VertexBuffer->Release();
}

TEST_F(MeshTest, MakingACopyAfreshEndsTheSharing)
{
    auto source = TwoFloors(0, 1);
    const std::vector<MeshVertex> before = VerticesOf(*source);
    Mesh copy(*source);
    // Create gives the mesh buffers of its own, which lifts the ban on changing vertices. If it
    // kept the borrowed buffer, the transform below would shift the source by 10.
    copy.Create(4, 2, Material());
    EXPECT_FALSE(copy.SharesBuffers());
    EXPECT_NE(copy.VertexBuffer, source->VertexBuffer);
    Matrix moved;
    moved.TranslateXYZ(10, 0, 0);
    copy.TransformVertices(moved);
    EXPECT_EQ(VerticesOf(*source)[0].position, before[0].position) << "the source keeps its vertices";
}

// ---- Geometry ----

TEST_F(MeshTest, EveryTriangleCountsTheSameInTheNormals)
{
    // A large triangle facing +z and a tiny one facing +x share vertex 0.
    const std::vector<MeshVertex> vertices = {
        MeshVertex({0, 0, 0}, {}, 0, 0),     MeshVertex({100, 0, 0}, {}, 0, 0),   MeshVertex({0, 100, 0}, {}, 0, 0),
        MeshVertex({0, 0, 0.01f}, {}, 0, 0), MeshVertex({0, 0.01f, 0}, {}, 0, 0),
    };
    // The last triangle names a vertex the mesh does not have and is passed over.
    auto mesh = RawMesh(vertices, {0, 1, 2, 0, 4, 3, 0, 1, 9});
    // False leaves the plain sum of the unit face normals: (0, 0, 1) + (1, 0, 0) = (1, 0, 1) at
    // vertex 0. Weighting by area would let the large triangle swamp the tiny one.
    mesh->ComputeNormals(false);
    std::vector<MeshVertex> out = VerticesOf(*mesh);
    ExpectVec3Near(out[0].normal, Vec3(1, 0, 1));
    ExpectVec3Near(out[1].normal, Vec3(0, 0, 1));
    mesh->ComputeNormals(true);
    out = VerticesOf(*mesh);
    // The sum (1, 0, 1) has length sqrt(2), so normalising it gives about 0.7071 in x and z.
    const float s = 1.0f / std::sqrt(2.0f);
    ExpectVec3Near(out[0].normal, Vec3(s, 0, s));
    ExpectVec3Near(out[4].normal, Vec3(1, 0, 0));
}

TEST_F(MeshTest, TransformMovesPositionsAndTurnsUnitNormals)
{
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    AddUpQuad(vertices, indices, 0, 0, 0);
    auto mesh = RawMesh(vertices, indices);
    Matrix m;
    // The scale would stretch normals to length 2, so the unit length checked below shows that
    // they are normalised again after the transform.
    m.ScaleXYZ(2, 2, 2);
    m.RotateZ(kHalfPi);
    // Calls on a matrix apply in the order made, so this move comes after the scale and stays 5
    // instead of becoming 10.
    m.TranslateXYZ(5, 0, 0);
    mesh->TransformVertices(m);
    const std::vector<MeshVertex> out = VerticesOf(*mesh);
    for (size_t i = 0; i < out.size(); ++i) {
        ExpectVec3Near(out[i].position, vertices[i].position.TransformCoord(m), 1e-4f);
        EXPECT_NEAR(out[i].normal.Length(), 1.0f, 1e-5f);
        ExpectVec3Near(out[i].normal, Vec3(0, 1, 0).TransformNormal(m).Normalized());
    }

    Box box;
    Matrix shift;
    shift.TranslateXYZ(0, 3, 0);
    // Bounds is recomputed so that local describes the vertices as they now stand.
    mesh->ComputeBounds();
    const Box local = mesh->Bounds;
    // The box starts empty and the matrix is a pure move, so the result is just the local box
    // shifted. Under a rotation, turning the box's corners could give a larger box than turning
    // the vertices.
    mesh->ExtendBounds(shift, box);
    ExpectVec3Near(box.min, local.min + Vec3(0, 3, 0));
    ExpectVec3Near(box.max, local.max + Vec3(0, 3, 0));
}

// The box of a mesh's vertices under a matrix is, bit for bit, the box grown point by point from each vertex as
// Vec3::TransformCoord places it: under a projecting matrix (w not 1), with a box already holding something, and
// with vertices that are not finite.
TEST_F(MeshTest, ExtendedBoundsAreTheTransformedVerticesBoxToTheBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Matrix turned;
    turned.ScaleXYZ(1.5f, 0.75f, 2.25f);
    turned.RotateY(0.3f);
    turned.RotateX(-0.7f);
    turned.TranslateXYZ(1e5f, -3.1f, 0.1f);
    Matrix projecting = turned;
    // These entries feed the fourth coordinate: w = 0.013x - 0.021z + 1.7. A vertex at x = -2, z =
    // 0 gets w = 1.674, so leaving out the division by w would show.
    projecting._14 = 0.013f;
    projecting._34 = -0.021f;
    projecting._44 = 1.7f;
    struct Case
    {
        const char* name;
        Matrix matrix;
        Box start;
        // These vertices are appended after the quads and no index names them, so the bounds have
        // to come from the vertex buffer and not from the triangles.
        std::vector<Vec3> extra;
    };
    const std::vector<Case> cases = {
        {"identity into an empty box", Matrix(), Box(), {}},
        {"turned, scaled and moved", turned, Box(), {}},
        {"projecting", projecting, Box(), {}},
        {"into a box that holds more", turned, Box(Vec3(-1e6f, -1e6f, -1e6f), Vec3(1e6f, 1e6f, 1e6f)), {}},
        {"into a box that holds a point", projecting, Box(Vec3(2, 2, 2), Vec3(2, 2, 2)), {}},
        {"with an infinite vertex", turned, Box(), {Vec3(inf, 0, 1), Vec3(0, -inf, 0)}},
        {"with a vertex not a number", projecting, Box(), {Vec3(nan, 1, 1), Vec3(1, 1, nan)}},
    };
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    // Five quads at x = -2, -1.63, -0.52, 1.33 and 3.92 give 20 vertices whose coordinates mostly
    // have no exact float form, so a change in the order of arithmetic can show in the last bit.
    for (int q = 0; q < 5; ++q)
        AddUpQuad(vertices, indices, 0.37f * static_cast<float>(q * q) - 2.0f, 0.11f * static_cast<float>(q),
                  -1.3f * static_cast<float>(q));
    for (const Case& c : cases) {
        std::vector<MeshVertex> all = vertices;
        for (const Vec3& p : c.extra)
            all.emplace_back(p, Vec3(0, 1, 0), 0.0f, 0.0f);
        auto mesh = RawMesh(all, indices);
        // The reference grows one point at a time from the same starting box, in vertex order.
        Box expected = c.start;
        for (const MeshVertex& vertex : all)
            expected.Extend(vertex.position.TransformCoord(c.matrix));
        Box box = c.start;
        mesh->ExtendBounds(c.matrix, box);
        // Bytes are compared because == calls 0 and -0 equal and calls a NaN unequal to itself.
        EXPECT_EQ(std::memcmp(&box, &expected, sizeof(Box)), 0) << c.name;
    }
}

TEST_F(MeshTest, PlaneFromTriangle)
{
    Plane plane;
    // The edges from the first point are (0, 0, 1) and (1, 0, 0), and their cross product is (0,
    // 1, 0). The last term is minus the normal times the point, here -2.
    PlaneFromTriangle(plane, Vec3(0, 2, 0), Vec3(0, 2, 1), Vec3(1, 2, 0));
    EXPECT_EQ(plane, Plane(0, 1, 0, -2));
    // A normal shorter than 0.000001 stays as it is.
    PlaneFromTriangle(plane, Vec3(0, 0, 0), Vec3(0.0005f, 0, 0), Vec3(0, 0.0005f, 0));
    // The edges of 0.0005 give a cross product of length 0.0005 x 0.0005 = 0.00000025. Had it been
    // normalised, the length would be 1.
    EXPECT_NEAR(plane.Normal().Length(), 0.00000025f, 1e-9f);
}

// ---- Picking ----

TEST_F(MeshTest, RayTestKeepsTheNearestHitOrStopsAtTheFirstInIndexOrder)
{
    auto mesh = TwoFloors(0, 5); // the lower floor comes first
    const struct
    {
        uint32_t flags;
        float distance;
    } cases[] = {{0, 5.0f}, {RayQuery::kFirstHit, 10.0f}};
    for (const auto& c : cases) {
        // From y = 10 the upper floor is 5 away and the lower one 10. With kFirstHit the farther
        // floor wins, because its triangles come first and the search ends there.
        RayQuery query(Vec3(0.5f, 10, 0.5f), Vec3(0.5f, -10, 0.5f), c.flags);
        mesh->RayTest(Matrix(), query, nullptr);
        EXPECT_FLOAT_EQ(query.hitDistance, c.distance) << "flags " << c.flags;
        ExpectVec3Near(query.hitNormal, Vec3(0, 1, 0));
        EXPECT_EQ(query.hitData, 0);
    }

    // A query that already has its first hit asks nothing more.
    RayQuery done(Vec3(0.5f, 10, 0.5f), Vec3(0.5f, -10, 0.5f), RayQuery::kFirstHit);
    // Both floors are nearer than 50, so a distance that stays at 50 shows that no later hit
    // replaced it.
    done.hitDistance = 50.0f;
    mesh->RayTest(Matrix(), done, nullptr);
    EXPECT_EQ(done.hitDistance, 50.0f);
}

TEST_F(MeshTest, RayTestWorksInWorldSpaceAndNamesTheNode)
{
    auto mesh = TwoFloors(0, 1);
    Matrix world;
    world.ScaleXYZ(2, 3, 2);
    world.TranslateXYZ(0, 4, 0); // floors at y = 4 and 7, x and z from 0 to 2
    // The address points at no object, so the test works only while RayTest passes the pointer on
    // without reading through it.
    auto* node = reinterpret_cast<ModelNode*>(0x1234);
    RayQuery query(Vec3(1.5f, 20, 1.5f), Vec3(1.5f, -20, 1.5f), 0);
    mesh->RayTest(world, query, node);
    // The distance is in world units: 20 - 7 = 13. Measured in the mesh's own space, with y scaled
    // by 3, it would be 16 / 3 - 1, about 4.33.
    EXPECT_FLOAT_EQ(query.hitDistance, 13.0f);
    ExpectVec3Near(query.hitPoint, Vec3(1.5f, 7, 1.5f));
    ExpectVec3Near(query.hitNormal, Vec3(0, 1, 0));
    EXPECT_EQ(query.hitNode, node);
    EXPECT_EQ(query.hitObject, nullptr);

    // Outside the squares nothing is hit.
    RayQuery miss(Vec3(2.5f, 20, 1.5f), Vec3(2.5f, -20, 1.5f), 0);
    mesh->RayTest(world, miss, node);
    EXPECT_FALSE(miss.HasHit());
}

TEST_F(MeshTest, RayTestInterpolatesVertexNormals)
{
    const std::vector<MeshVertex> vertices = {
        MeshVertex({0, 0, 0}, {0, 1, 0}, 0, 0),
        MeshVertex({0, 0, 1}, {1, 0, 0}, 0, 0),
        MeshVertex({1, 0, 0}, {0, 0, 1}, 0, 0),
    };
    auto mesh = RawMesh(vertices, {0, 1, 2});
    // The ray meets the triangle at x = 0.5, z = 0.25. Vertex 0 keeps the remaining weight of
    // 0.25, and the flat face normal would have been (0, 1, 0).
    RayQuery query(Vec3(0.5f, 5, 0.25f), Vec3(0.5f, -5, 0.25f), 0);
    mesh->RayTest(Matrix(), query, nullptr);
    // The normal means something only after a hit, so the test stops here without one.
    ASSERT_TRUE(query.HasHit());
    // Weights 0.25 of vertex 1 and 0.5 of vertex 2.
    ExpectVec3Near(query.hitNormal, Vec3(0.25f, 0.25f, 0.5f).Normalized());
}

TEST_F(MeshTest, WaterIsHitOnlyWhenAskedFor)
{
    Material water(Color4(0, 0, 1, 1), static_cast<Texture*>(nullptr), 13, 0, 1);
    auto mesh = TwoFloors(0, 1, water);
    RayQuery dry(Vec3(0.5f, 5, 0.5f), Vec3(0.5f, -5, 0.5f), 0);
    mesh->RayTest(Matrix(), dry, nullptr);
    EXPECT_FALSE(dry.HasHit());
    RayQuery wet(Vec3(0.5f, 5, 0.5f), Vec3(0.5f, -5, 0.5f), RayQuery::kWater);
    mesh->RayTest(Matrix(), wet, nullptr);
    EXPECT_TRUE(wet.HasHit());
    // The plain material in the nearest-hit test reports 0 here, so the value follows the material
    // of the mesh that was hit.
    EXPECT_EQ(wet.hitData, 1);
}

TEST_F(MeshTest, ASingularWorldMatrixOrABadIndexGivesNoHitAndNoFatal)
{
    auto mesh = TwoFloors(0, 1);
    Matrix flat;
    flat.ScaleXYZ(0, 0, 0);
    // The ray runs through the origin, where the zero scale puts every vertex, so the miss comes
    // from the matrix having no inverse and not from aiming past the mesh.
    RayQuery query(Vec3(0, 5, 0), Vec3(0, -5, 0), 0);
    EXPECT_NO_THROW(mesh->RayTest(flat, query, nullptr));
    EXPECT_FALSE(query.HasHit());

    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    AddUpQuad(vertices, indices, 0, 0, 0);
    indices[0] = 4000; // names no vertex: the first triangle is passed over
    auto broken = RawMesh(vertices, indices);
    // At x = z = 0.9 the ray is in the half of the quad that the second triangle covers, so the
    // skipped triangle cannot account for the hit.
    RayQuery through(Vec3(0.9f, 5, 0.9f), Vec3(0.9f, -5, 0.9f), 0);
    broken->RayTest(Matrix(), through, nullptr);
    EXPECT_TRUE(through.HasHit()) << "the second triangle still counts";
}

// ---- Drawing ----

class MeshDrawTest : public MeshTest
{
protected:
    // GoogleTest builds a new fixture object for each test, so transforms or bones put on the
    // context do not carry over to the next one.
    DrawContext context{ViewMatrix(), Matrix(), ScreenRect(0, 0, 64, 64)};
};

TEST_F(MeshDrawTest, AnOpaqueMeshDrawsAtOnceWithItsStreams)
{
    auto mesh = TwoFloors(0, 1);
    mesh->CreateColorStream();
    device->ClearCalls();
    mesh->Draw(context);
    EXPECT_EQ(RenderList::Get().items.GetCount(), 0);
    const auto draws = device->CallsNamed("DrawIndexedTriList");
    ASSERT_EQ(draws.size(), 1u);
    // The draw call logs the vertex count and then the triangle count: two quads make 8 and 4.
    EXPECT_THAT(draws[0].ints, ElementsAre(8, 4));
    EXPECT_THAT(device->CallsNamed("SetColorStream").back().objects, ElementsAre(mesh->Colors.Get()));
    EXPECT_THAT(device->CallsNamed("SetIndices").back().objects, ElementsAre(mesh->IndexBuffer.Get()));

    Mesh empty;
    device->ClearCalls();
    empty.Draw(context);
    EXPECT_EQ(device->CountOf("DrawIndexedTriList"), 0);
}

TEST_F(MeshDrawTest, LateMeshesWaitForTheFlushWithTheirMatrixAndWaterAlpha)
{
    auto transparent = TwoFloors(0, 1, Transparent());
    auto always = TwoFloors(0, 1);
    // Opaque, yet queued: kSortAlways overrides the material, just as SortMode 0 below keeps a
    // transparent mesh out of the queue.
    always->SortMode = Mesh::kSortAlways;
    auto never = TwoFloors(0, 1, Transparent());
    never->SortMode = 0;

    Matrix placed;
    placed.TranslateXYZ(1, 2, 3);
    context.PushTransform(placed, true);
    // This value must be stored with the queued meshes. It is changed to 0.75 before the flush, so
    // 0.25 seen there can come only from the queue.
    device->SetWaterAlpha(0.25f);
    device->ClearCalls();
    transparent->Draw(context);
    always->Draw(context);
    never->Draw(context);
    EXPECT_EQ(device->CountOf("DrawIndexedTriList"), 1) << "only the mesh drawn at once";
    EXPECT_EQ(RenderList::Get().items.GetCount(), 2);
    // The matrix leaves the stack before the flush, so finding it among the flushed transforms
    // shows that the item kept its own copy.
    context.PopTransform();

    device->SetWaterAlpha(0.75f);
    device->ClearCalls();
    context.FlushRenderItems();
    EXPECT_EQ(device->CountOf("DrawIndexedTriList"), 2);
    for (const DeviceCall& call : device->CallsNamed("SetWaterAlpha"))
        EXPECT_EQ(call.floats[0], 0.25f);
    bool sawPlaced = false;
    for (const DeviceCall& call : device->CallsNamed("SetTransforms"))
        sawPlaced = sawPlaced || call.matrices[0] == placed;
    EXPECT_TRUE(sawPlaced) << "drawn with the world matrix of the moment it was queued";
    // The flush must leave the transform stack as it found it, at its base depth of 1.
    EXPECT_EQ(context.GetTransformDepth(), 1);
}

TEST_F(MeshDrawTest, DuringTheFlushALateMeshDrawsAtOnce)
{
    auto transparent = TwoFloors(0, 1, Transparent());
    // Raised by hand to stand in for a running flush. A late mesh that queued itself again at this
    // point would add to the list while it is being worked through.
    RenderList::Get().flushing = true;
    device->ClearCalls();
    transparent->Draw(context);
    // Lowered right after the draw because the list is shared; left raised, it would make later
    // late meshes draw at once.
    RenderList::Get().flushing = false;
    EXPECT_EQ(device->CountOf("DrawIndexedTriList"), 1);
    EXPECT_EQ(RenderList::Get().items.GetCount(), 0);
}

TEST_F(MeshDrawTest, TheSortKeyIsTheViewDepthOfTheFirstVertex)
{
    Matrix view;
    view.TranslateXYZ(0, 0, 7);
    DrawContext moved(ViewMatrix(view), Matrix(), ScreenRect(0, 0, 64, 64));
    Matrix world;
    world.TranslateXYZ(0, 0, 2);
    moved.PushTransform(world, true);
    auto mesh = TwoFloors(0, 1, Transparent()); // first vertex at the origin
    // The first vertex is at the origin. The world matrix moves it to z = 2 and the view adds 7,
    // which gives 9.
    EXPECT_FLOAT_EQ(mesh->DepthIn(moved), 9.0f);
    mesh->Draw(moved);
    ASSERT_EQ(RenderList::Get().items.GetCount(), 1);
    EXPECT_FLOAT_EQ(RenderList::Get().items[0]->sortKey, 9.0f);
    moved.PopTransform();
}

TEST_F(MeshDrawTest, SkinnedMeshesAreNeverQueuedAndArePosedByThePalette)
{
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    AddUpQuad(vertices, indices, 0, 0, 0);
    auto mesh = RawMesh(vertices, indices, Transparent());
    // The transparent material and this mode would each queue an ordinary mesh, so an empty list
    // below shows that skinning takes precedence.
    mesh->SortMode = Mesh::kSortAlways;
    // Posing reads these unposed vertices and writes the result to the vertex buffer, which is
    // read back below.
    mesh->BindPose = std::make_shared<const std::vector<MeshVertex>>(vertices);
    // An entry holds three weights and then four bone numbers. The fourth weight is what the
    // others leave of 1, so three zeros give the last bone a weight of 1.
    mesh->SkinWeights = std::make_shared<const std::vector<SkinWeight>>(std::vector<SkinWeight>{
        SkinWeight{1, 0, 0, 1, 0, 0, 0},       // bone 1 only
        SkinWeight{0.5f, 0.5f, 0, 1, 0, 0, 0}, // half bone 1, half bone 0
        SkinWeight{1, 0, 0, 200, 0, 0, 0},     // a bone the palette lacks
        SkinWeight{0, 0, 0, 0, 0, 0, 1},       // w3 = 1: bone 1
    });

    Matrix lift;
    lift.TranslateXYZ(0, 10, 0);
    Matrix turn;
    turn.RotateZ(kHalfPi);
    // Bone 0 leaves points in place. Bone 1 lifts by 10 and then turns a quarter about z, so the
    // origin ends 10 units out along the x axis; in the other order it would stay on the y axis.
    context.bonePalette = {Matrix(), lift * turn};

    device->ClearCalls();
    mesh->Draw(context);
    EXPECT_EQ(device->CountOf("DrawIndexedTriList"), 1);
    EXPECT_EQ(RenderList::Get().items.GetCount(), 0);
    const std::vector<MeshVertex> out = VerticesOf(*mesh);
    const Matrix bone = lift * turn;
    ExpectVec3Near(out[0].position, vertices[0].position.TransformCoord(bone));
    ExpectVec3Near(out[0].normal, Vec3(0, 1, 0).TransformNormal(bone));
    ExpectVec3Near(out[1].position, (vertices[1].position + vertices[1].position.TransformCoord(bone)) * 0.5f);
    // Bone 200 is outside the two-entry palette, so the vertex keeps its unposed position instead
    // of reading past the end.
    ExpectVec3Near(out[2].position, vertices[2].position);
    ExpectVec3Near(out[3].position, vertices[3].position.TransformCoord(bone));
    EXPECT_EQ(out[3].u, vertices[3].u);
}

TEST_F(MeshDrawTest, ScreenRectThroughTheContextOrNothingBehindTheCamera)
{
    ViewMatrix camera;
    camera.LookAt(Vec3(0.5f, 0.5f, -10), Vec3(0.5f, 0.5f, 0), Vec3(0, 1, 0));
    Matrix projection;
    // A field of 45 degrees seen from 10 units away spans 2 x 10 x tan(22.5), about 8.28 units.
    // Over 200 pixels that is roughly 24 pixels per unit.
    Matrix::SetPerspective(projection, kHalfPi / 2, 1.0f, 1.0f, 100.0f);
    DrawContext view(camera, projection, ScreenRect(0, 0, 200, 200));
    const std::vector<MeshVertex> vertices = {
        MeshVertex({0, 0, 0}, {0, 0, -1}, 0, 0),
        MeshVertex({1, 0, 0}, {0, 0, -1}, 0, 0),
        MeshVertex({0, 1, 0}, {0, 0, -1}, 0, 0),
    };
    auto mesh = RawMesh(vertices, {0, 2, 1});

    ScreenRect rect(0, 0, 0, 0);
    ASSERT_TRUE(mesh->GetScreenRect(Matrix(), &rect, &view));
    EXPECT_FALSE(rect.IsEmpty());
    EXPECT_TRUE(rect.left < 100 && rect.right > 100 && rect.top < 100 && rect.bottom > 100) << "around the centre";
    // The triangle is one unit wide, so about 24 pixels. An empty rectangle is replaced and not
    // grown: keeping its corner at 0 would make the width more than 100.
    EXPECT_LT(rect.Width(), 40);

    // A non-empty rectangle grows to include the new one.
    ScreenRect grown(0, 0, 10, 10);
    ASSERT_TRUE(mesh->GetScreenRect(Matrix(), &grown, &view));
    EXPECT_EQ(grown.left, 0);
    EXPECT_EQ(grown.right, rect.right);
    EXPECT_EQ(grown.bottom, rect.bottom);

    Matrix behind;
    // Puts the triangle at z = -30, behind the camera at z = -10. The call then returns false and
    // must leave the caller's rectangle alone.
    behind.TranslateXYZ(0, 0, -30);
    ScreenRect untouched(1, 2, 3, 4);
    EXPECT_FALSE(mesh->GetScreenRect(behind, &untouched, &view));
    EXPECT_EQ(untouched, ScreenRect(1, 2, 3, 4));
}

// ---- Streams ----

TEST_F(MeshTest, ColorAndLightmapStreamsComeOnceAndOnlyWithVertices)
{
    auto mesh = TwoFloors(0, 1);
    mesh->CreateColorStream();
    GfxVertexBuffer* colors = mesh->Colors.Get();
    ASSERT_NE(colors, nullptr);
    {
        // The inner scope ends the lock before the mesh or the test uses the buffer again.
        MeshBufferLock<GfxVertexBuffer> lock(colors, 0);
        lock.As<uint32_t>()[3] = 0xFF102030;
    }
    mesh->CreateColorStream();
    EXPECT_EQ(mesh->Colors, colors) << "kept";
    mesh->ResetColors();
    // Word 3 was changed above, so eight white words show that ResetColors rewrote the stream in
    // place.
    EXPECT_EQ(WordsOf(colors), std::vector<uint32_t>(8, 0xFFFFFFFFu));

    mesh->CreateLightmapUVStream();
    ASSERT_NE(mesh->LightmapUVs, nullptr);
    // Two floats of lightmap coordinates for each of the 8 vertices make 16 words.
    EXPECT_EQ(WordsOf(mesh->LightmapUVs).size(), 16u);

    Mesh empty;
    empty.CreateColorStream();
    empty.CreateLightmapUVStream();
    EXPECT_EQ(empty.Colors, nullptr);
    EXPECT_EQ(empty.LightmapUVs, nullptr);

    mesh->SetSinglePart(1, 0);
    ASSERT_NE(mesh->Parts, nullptr);
    EXPECT_THAT(*mesh->Parts, ElementsAre(MeshPart{0, 0, 1, 0}));

    // New geometry starts without the old geometry's streams and parts.
    mesh->Create(3, 1, Material());
    EXPECT_EQ(mesh->Colors, nullptr);
    EXPECT_EQ(mesh->LightmapUVs, nullptr);
    EXPECT_EQ(mesh->Parts, nullptr);
    EXPECT_EQ(VerticesOf(*mesh).size(), 3u);
}

// ---- Debug overlays and pick counters ----

// Records the overlay lines the meshes add.
class OverlayLines : public DrawHost
{
public:
    // Install returns the host it replaces, and the destructor puts that one back, also when a
    // failed assertion leaves the test early. Nested recorders must therefore end in reverse
    // order, as locals do.
    OverlayLines() { previous = Install(this); }
    ~OverlayLines() override { Install(previous); }
    void AddLine(const Vec3& from, const Vec3& to, uint32_t color) override { lines.push_back({from, to, color}); }

    struct Line
    {
        Vec3 from, to;
        uint32_t color;
    };
    // Kept in the order the lines were added, so a test can match an index to a vertex or a hit.
    std::vector<Line> lines;

private:
    DrawHost* previous = nullptr;
};

class MeshDebugTest : public MeshDrawTest
{
protected:
    void TearDown() override
    {
        // The flags are static and would reach later tests. TearDown also runs after a failed
        // assertion has cut the test body short, which a reset at the end of the body would not.
        Model::DebugFlags = 0;
        MeshDrawTest::TearDown();
    }
};

TEST_F(MeshDebugTest, MeshesDrawnAtOnceShowTheirBoundsAndNormalsAndQueuedOnesNone)
{
    OverlayLines overlay;
    auto mesh = TwoFloors(0, 1);
    auto late = TwoFloors(0, 1, Transparent());
    Model::DebugFlags = Mesh::kDebugBounds | Mesh::kDebugVertexNormals;
    device->ClearCalls();
    mesh->Draw(context);
    const std::vector<DeviceCall> boxes = device->CallsNamed("DrawLineList");
    ASSERT_EQ(boxes.size(), 1u);
    // A box has 12 edges, and a line list takes two vertices for each, which makes 24.
    EXPECT_EQ(boxes[0].ints.at(0), 24);
    for (const LineVertex& v : boxes[0].lineVertices)
        EXPECT_EQ(v.color, 0xFFFFFFFFu);
    EXPECT_EQ(overlay.lines.size(), 8u) << "one normal per vertex";
    EXPECT_EQ(overlay.lines.at(0).color, 0xFFFFFF00u);
    // The normal is drawn 3 units long from its vertex.
    ExpectVec3Near(overlay.lines.at(0).to - overlay.lines.at(0).from, Vec3(0, 3, 0));

    overlay.lines.clear();
    device->ClearCalls();
    late->Draw(context);
    context.FlushRenderItems();
    EXPECT_EQ(device->CountOf("DrawIndexedTriList"), 1);
    EXPECT_EQ(device->CountOf("DrawLineList"), 0) << "a queued mesh draws no overlay, also when drawn later";
    EXPECT_TRUE(overlay.lines.empty());

    Model::DebugFlags = 0;
    device->ClearCalls();
    mesh->Draw(context);
    EXPECT_EQ(device->CountOf("DrawLineList"), 0);
    EXPECT_TRUE(overlay.lines.empty());
}

TEST_F(MeshDebugTest, PickHitsAddYellowNormalsAndTheCountersGrowByTheTrianglesTestedAndHit)
{
    OverlayLines overlay;
    auto mesh = TwoFloors(0, 5);
    // The counters are static and keep growing across meshes and tests, so the test compares
    // differences. Unsigned subtraction stays right even if a counter wraps.
    const uint32_t tested = Mesh::TrianglesTested;
    const uint32_t hit = Mesh::TrianglesHit;
    RayQuery query(Vec3(0.25f, 10, 0.25f), Vec3(0.25f, -10, 0.25f), 0);
    mesh->RayTest(Matrix(), query, nullptr);
    // Without kFirstHit the search goes through both floors, so the 4 triangles all count as
    // tested although two of them are missed.
    EXPECT_EQ(Mesh::TrianglesTested - tested, 4u);
    // The first triangle of the lower floor (distance 10), then the nearer one of the upper floor; the
    // floors' second triangles are missed.
    EXPECT_EQ(Mesh::TrianglesHit - hit, 2u);
    EXPECT_TRUE(overlay.lines.empty()) << "without the flag";

    Model::DebugFlags = Mesh::kDebugRayHitNormals;
    RayQuery again(Vec3(0.25f, 10, 0.25f), Vec3(0.25f, -10, 0.25f), 0);
    mesh->RayTest(Matrix(), again, nullptr);
    // The lines follow the order of the hits: index 0 is the lower floor at distance 10 and index
    // 1 the upper floor at y = 5, whose line runs 20 units up to y = 25.
    ASSERT_EQ(overlay.lines.size(), 2u) << "a line at each hit taken";
    EXPECT_EQ(overlay.lines[1].color, 0xFFFFFF00u);
    ExpectVec3Near(overlay.lines[1].from, Vec3(0.25f, 5, 0.25f));
    ExpectVec3Near(overlay.lines[1].to, Vec3(0.25f, 25, 0.25f));

    // A ray missing the bounds tests nothing.
    const uint32_t before = Mesh::TrianglesTested;
    // The mesh spans 0 to 1 in x and z, so a ray at 50 fails the box test and the triangle counter
    // must stay still.
    RayQuery miss(Vec3(50, 10, 50), Vec3(50, -10, 50), 0);
    mesh->RayTest(Matrix(), miss, nullptr);
    EXPECT_EQ(Mesh::TrianglesTested, before);
}

} // namespace
