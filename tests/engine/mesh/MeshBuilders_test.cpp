/*
 * Builds ribbon meshes between two edges and tube meshes along a path, and compares the resulting
 * buffers with values worked out by hand. The tests pass short literal point lists to the
 * builders, then read the result back through VerticesOf and IndicesOf. Ribbon vertices are
 * addressed as row * columns + column, with rows running along the edges and columns running from
 * the first edge to the second. Tube vertices are addressed as ring * (sides + 1) + side, because
 * the seam holds one extra vertex per ring. The degenerate cases check counts and finite values
 * rather than exact shapes.
 */
#include "engine/mesh/MeshBuilders.h"

#include <cmath>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/math/Vec3List.h"
#include "engine/mesh/Mesh.h"
#include "tests/engine/MeshFixture.h"

namespace {

using testing::ElementsAre;

class MeshBuildersTest : public MeshFixture
{
};

// ---- Ribbons ----

TEST_F(MeshBuildersTest, ARibbonSpansItsEdgesRowByRowAlongThem)
{
    // A 10 long, edge B twice as long as A: rows sample each edge at the same
    // fraction of its own length.
    const Vec3List a{{0, 0, 0}, {10, 0, 0}};
    // The inner point at x = 12 is deliberately off the middle. Halfway along the length of 20 is
    // x = 10, while sampling by point number would give 12 for row 2.
    const Vec3List b{{0, 0, 4}, {12, 0, 4}, {20, 0, 4}};
    auto mesh = BuildRibbonMesh(a, b, 3, 5, 0.1f, Material(), false, false);
    ASSERT_EQ(mesh->VertexCount, 15);
    // Two triangles for each of the 2 x 4 cells between 3 columns and 5 rows, so 48 indices.
    EXPECT_EQ(mesh->IndexCount, 6 * 2 * 4);
    const std::vector<MeshVertex> v = VerticesOf(*mesh);
    for (int row = 0; row < 5; ++row) {
        const float t = row / 4.0f;
        ExpectVec3Near(v[row * 3 + 0].position, Vec3(10 * t, 0, 0));
        // The middle column lies halfway between the two edge samples of its row: (10t + 20t) / 2
        // = 15t, and z = 2.
        ExpectVec3Near(v[row * 3 + 1].position, Vec3(15 * t, 0, 2));
        ExpectVec3Near(v[row * 3 + 2].position, Vec3(20 * t, 0, 4));
        for (int column = 0; column < 3; ++column) {
            const MeshVertex& vertex = v[row * 3 + column];
            // With the last flag false the texture is laid flat over x and z, so u follows the
            // position and not the distance along an edge.
            EXPECT_NEAR(vertex.u, 0.1f * vertex.position.x, 1e-6f);
            EXPECT_NEAR(vertex.v, 0.1f * vertex.position.z, 1e-6f);
            // Flat and wound so that the grid's triangles face down.
            ExpectVec3Near(vertex.normal, Vec3(0, -1, 0));
        }
    }
    EXPECT_EQ(mesh->Bounds, Box(Vec3(0, 0, 0), Vec3(20, 0, 4)));
    ASSERT_NE(mesh->Parts, nullptr);
    // The first two fields are the first triangle and first vertex. The third is 0 for this open
    // ribbon and 1 for the closed one further down; the fourth is 1 for tubes.
    EXPECT_THAT(*mesh->Parts, ElementsAre(MeshPart{0, 0, 0, 0}));
    EXPECT_EQ(mesh->Colors, nullptr);
}

TEST_F(MeshBuildersTest, WallMappingRunsAlongTheFirstEdgeAndUp)
{
    // A 3-4-5 triangle on the ground makes this edge exactly 5 long, so row 1 of 3 has u = 0.5 *
    // 0.5 * 5 = 1.25. The upper edge at y = 8 gives v = 4.
    const Vec3List bottom{{0, 0, 0}, {3, 0, 4}};
    const Vec3List top{{0, 8, 0}, {3, 8, 4}};
    auto mesh = BuildRibbonMesh(bottom, top, 2, 3, 0.5f, Material(), false, true);
    const std::vector<MeshVertex> v = VerticesOf(*mesh);
    ASSERT_EQ(v.size(), 6u);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 2; ++column) {
            const MeshVertex& vertex = v[row * 2 + column];
            EXPECT_NEAR(vertex.u, 0.5f * (row / 2.0f) * 5.0f, 1e-5f);
            EXPECT_NEAR(vertex.v, 0.5f * vertex.position.y, 1e-5f);
            EXPECT_NEAR(vertex.normal.Length(), 1.0f, 1e-5f);
            EXPECT_NEAR(vertex.normal.y, 0.0f, 1e-5f) << "a wall's normals lie flat";
        }
    }
}

TEST_F(MeshBuildersTest, AClosedRibbonIsSmoothWhereItsEndsMeet)
{
    // A square ring: inner and outer outlines, each returning to its start.
    const Vec3List inner{{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}, {0, 0, 0}};
    // The outline is 16 long, so 9 rows step by 2 and the even rows land on the corners. Row 8,
    // vertices 16 and 17, falls back on the start point of row 0.
    const Vec3List outer{{0, 3, 0}, {4, 3, 0}, {4, 3, 4}, {0, 3, 4}, {0, 3, 0}};
    auto mesh = BuildRibbonMesh(inner, outer, 2, 9, 1.0f, Material(), true, true);
    const std::vector<MeshVertex> v = VerticesOf(*mesh);
    ASSERT_EQ(v.size(), 18u);
    for (int column = 0; column < 2; ++column) {
        EXPECT_EQ(v[column].position, v[16 + column].position);
        ExpectVec3Near(v[column].normal, v[16 + column].normal);
        EXPECT_NEAR(v[column].normal.Length(), 1.0f, 1e-5f);
        // Where the ring closes the normal takes in both walls that meet there.
        EXPECT_GT(std::fabs(v[column].normal.x), 0.1f);
        EXPECT_GT(std::fabs(v[column].normal.z), 0.1f);
    }
    ASSERT_NE(mesh->Parts, nullptr);
    EXPECT_THAT(*mesh->Parts, ElementsAre(MeshPart{0, 0, 1, 0}));

    // Without the closing flag row 0 belongs to the first wall alone. That wall runs along x, so
    // its normal has only a z component.
    auto open = BuildRibbonMesh(inner, outer, 2, 9, 1.0f, Material(), false, true);
    const std::vector<MeshVertex> w = VerticesOf(*open);
    EXPECT_NEAR(w[0].normal.x, 0.0f, 1e-6f) << "an open end faces its own wall";
    EXPECT_NEAR(std::fabs(w[0].normal.z), 1.0f, 1e-6f);
}

TEST_F(MeshBuildersTest, DegenerateRibbonsStayFinite)
{
    const Vec3List a{{0, 0, 0}, {10, 0, 0}};
    const Vec3List b{{0, 5, 0}, {10, 5, 0}};
    const struct
    {
        // One row or one column leaves no cell to fill, hence no indices. It is also where a
        // fraction taken as row / (rows - 1) would divide by zero, which the finite check would
        // catch.
        int columns, rows, vertices;
    } cases[] = {{1, 1, 1}, {3, 1, 3}, {1, 4, 4}, {0, 4, 0}};
    for (const auto& c : cases) {
        auto mesh = BuildRibbonMesh(a, b, c.columns, c.rows, 1.0f, Material(), false, false);
        EXPECT_EQ(mesh->VertexCount, c.vertices);
        EXPECT_EQ(mesh->IndexCount, 0);
        for (const MeshVertex& vertex : VerticesOf(*mesh))
            EXPECT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y));
    }
    // An edge without points still gives the full 2 x 2 grid of vertices; only the count is
    // checked, not where they lie.
    auto empty = BuildRibbonMesh(Vec3List{}, b, 2, 2, 1.0f, Material(), false, false);
    EXPECT_EQ(empty->VertexCount, 4);
}

// ---- Tubes ----

TEST_F(MeshBuildersTest, ATubeRingsThePathWithItsRadii)
{
    const Vec3List path{{0, 0, 0}, {0, 0, 10}, {0, 0, 20}};
    auto mesh = BuildJumpingJetMesh(path, 4, {1, 2, 3}, Material());
    // Four sides need five vertices per ring, since the seam is doubled to let u run from 0 to 1.
    // Three rings make 15, and the two gaps between them hold 2 * 4 * 2 = 16 triangles.
    ASSERT_EQ(mesh->VertexCount, 15);
    EXPECT_EQ(mesh->IndexCount, 3 * 16);
    const std::vector<MeshVertex> v = VerticesOf(*mesh);
    for (int j = 0; j < 3; ++j) {
        for (int k = 0; k <= 4; ++k) {
            const MeshVertex& vertex = v[j * 5 + k];
            const Vec3 radial(vertex.position.x, vertex.position.y, 0);
            EXPECT_NEAR(vertex.position.z, 10.0f * j, 1e-4f);
            EXPECT_NEAR(radial.Length(), j + 1.0f, 1e-4f);
            EXPECT_NEAR(vertex.u, k / 4.0f, 1e-6f);
            EXPECT_NEAR(vertex.v, j / 2.0f, 1e-6f);
            // Smooth normals around the ring; the seam's two columns are
            // separate vertices and each sees one side only.
            EXPECT_NEAR(vertex.normal.Length(), 1.0f, 1e-4f);
            // The seam columns 0 and 4 are left out because their one-sided normals lean away from
            // the radius. The absolute value accepts normals that point inwards or outwards.
            if (k > 0 && k < 4) {
                EXPECT_GT(std::fabs(vertex.normal.Dot(radial.Normalized())), 0.9f) << j << ", " << k;
            }
        }
        ExpectVec3Near(v[j * 5].position, v[j * 5 + 4].position);
        // The first ring point is (-1, 0, 0) scaled by the radius.
        ExpectVec3Near(v[j * 5].position, Vec3(-(j + 1.0f), 0, 10.0f * j), 1e-4f);
    }
    const std::vector<uint16_t> indices = IndicesOf(*mesh);
    // The first side joins vertices 0 and 1 of the first ring to 5 and 6 of the second, as the
    // ring stride is 5.
    EXPECT_THAT(std::vector<uint16_t>(indices.begin(), indices.begin() + 6), ElementsAre(0, 5, 1, 1, 5, 6));
    EXPECT_THAT(*mesh->Parts, ElementsAre(MeshPart{0, 0, 0, 1}));
    EXPECT_NEAR(mesh->Bounds.max.z, 20.0f, 1e-4f);
    EXPECT_NEAR(mesh->Bounds.min.x, -3.0f, 1e-4f);
}

TEST_F(MeshBuildersTest, TubesOverRepeatedPointsOrShortRadiusListsStayFinite)
{
    // The doubled points make segments of zero length, which have no direction to build a ring
    // around. Four points with 6 + 1 vertices each give 28.
    const Vec3List path{{0, 0, 0}, {0, 0, 0}, {5, 5, 0}, {5, 5, 0}};
    const std::vector<std::vector<float>> radiusLists = {{2}, {}, {1, 2, 3, 4, 5}};
    for (const std::vector<float>& radii : radiusLists) {
        auto mesh = BuildJumpingJetMesh(path, 6, radii, Material());
        ASSERT_EQ(mesh->VertexCount, 28);
        // An empty radius list falls back to 1. The lists of one and of five entries match the
        // path's four points no better, but the first ring still takes the first entry.
        const float expected = radii.empty() ? 1.0f : radii[0];
        const std::vector<MeshVertex> v = VerticesOf(*mesh);
        EXPECT_NEAR((v[0].position - path[0]).Length(), expected, 1e-4f);
        for (const MeshVertex& vertex : v)
            EXPECT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.normal.x));
    }

    // A single point makes one ring of 3 + 1 vertices and has no second ring to join it to.
    auto single = BuildJumpingJetMesh(Vec3List{{1, 2, 3}}, 3, {1}, Material());
    EXPECT_EQ(single->VertexCount, 4);
    EXPECT_EQ(single->IndexCount, 0);
}

} // namespace
