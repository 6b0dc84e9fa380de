/*
 * Moves mesh vertices along their normals by the blue channel of a small texture and checks the
 * new positions. Attach comes first: it takes the mesh and a bias, and collects vertices that
 * share a position into groups. Displace then samples two texture layers for the given time and
 * writes the vertices. It starts again from the attached shape on each call, so repeated calls do
 * not add up. The texel values are all different, so a height tells which texel was read.
 */
#include "engine/mesh/MeshDisplacer.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/mesh/Mesh.h"
#include "engine/resources/Texture.h"
#include "tests/engine/MeshFixture.h"
#include "tests/engine/TextureFixture.h"

namespace {

class MeshDisplacerTest : public TextureFixture, public MeshTestData
{
protected:
    // A 4 x 4 texture whose texel (x, y) has the blue value x + 4y + 1 (the
    // other channels hold other values that must not count).
    std::unique_ptr<Texture> Heights(GfxFormat format = D3DFMT_A8R8G8B8)
    {
        auto texture = std::make_unique<Texture>("__heights__");
        texture->Create(4, 4, 1, format);
        // Only the 32-bit format is filled. Four-byte texels would overrun the rows of a 16-bit
        // texture, and the test that uses one expects its content to have no effect.
        if (format == D3DFMT_A8R8G8B8) {
            TextureLock lock(*texture, 0, 0);
            for (uint32_t y = 0; y < 4; ++y) {
                // Rows are found through the pitch, since a locked surface may have rows longer
                // than width * 4 bytes.
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lock.Bits()) + y * lock.Pitch());
                for (uint32_t x = 0; x < 4; ++x)
                    row[x] = 0xC0E0F000u | (x + 4 * y + 1);
            }
        }
        return texture;
    }

    // One vertex per texture coordinate pair, all at y = 0 with the normal
    // up, in triangles of three.
    std::unique_ptr<Mesh> Samples(const std::vector<std::pair<float, float>>& uvs)
    {
        std::vector<MeshVertex> vertices;
        std::vector<uint16_t> indices;
        for (size_t i = 0; i < uvs.size(); ++i) {
            // x is the vertex number, so no two vertices share a position and none are grouped.
            // The alternating z keeps three neighbours off a common line, which gives their
            // triangle an area and a usable normal.
            vertices.push_back(MeshVertex({static_cast<float>(i), 0, static_cast<float>(i % 2)}, {0, 1, 0},
                                          uvs[i].first, uvs[i].second));
            indices.push_back(static_cast<uint16_t>(i));
        }
        // Completes the last triangle with vertex 0; four pairs would give the indices 0 1 2 3 0
        // 0.
        while (indices.size() % 3)
            indices.push_back(0);
        return RawMesh(vertices, indices);
    }

    // The amplitude is the distance for a full blue of 255, so an amplitude of 255 moves a vertex
    // by the blue value itself and one of 1 by blue / 255.
    static DisplaceLayer Layer(float uScale, float vScale, float vSpeed, float amplitude)
    {
        return DisplaceLayer{uScale, vScale, vSpeed, amplitude};
    }
    // Zero amplitude cancels both the texel and the bias, which leaves the first layer to be
    // tested alone.
    static constexpr DisplaceLayer kNone{1, 1, 0, 0};
};

TEST_F(MeshDisplacerTest, EachLayerReadsItsScrolledTexelAlongTheNormal)
{
    auto texture = Heights();
    // (u, v) -> texel at trunc(u * 4), trunc(v * 4).
    auto mesh = Samples({{0, 0}, {0.3f, 0}, {0.6f, 0.5f}, {0.99f, 0.99f}, {1.25f, 0}, {-0.2f, 0}});
    MeshDisplacer displacer;
    displacer.Attach(mesh.get(), 0.0f);
    displacer.Displace(*texture, Layer(1, 1, 0, 255), kNone, 0.0f, true);
    // Vertex 2 at (0.6, 0.5) reads column 2, row 2, giving 2 + 8 + 1 = 11. Vertex 3 at (0.99,
    // 0.99) reads column 3, row 3, giving 16.
    std::vector<MeshVertex> out = VerticesOf(*mesh);
    // Values x + 4y + 1; u = 1.25 wraps to column 1; u = -0.2 truncates to
    // column 0.
    const float expected[] = {1, 2, 11, 16, 2, 1};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(out[i].position.y, expected[i], 1e-4f) << "vertex " << i;

    // Scales, a second layer, the bias and scrolling time.
    auto fresh = Samples({{0, 0}, {0.3f, 0}, {0, 0}});
    // The bias counts once for each layer and is scaled by that layer's amplitude, so two layers
    // of 255 add 2 * 127.5 = 255 in total.
    displacer.Attach(fresh.get(), 0.5f);
    displacer.Displace(*texture, Layer(2, 1, 0, 255), Layer(1, 1, 0.25f, 255), 1.0f, true);
    out = VerticesOf(*fresh);
    // Vertex 1 (u 0.3, v 0): layer a column 2 row 0 -> 3; layer b column 1,
    // row trunc(0.25 * 4) = 1 -> 6; each plus the bias of 0.5 x 255.
    EXPECT_NEAR(out[1].position.y, 3 + 6 + 255, 1e-3f);
    EXPECT_NEAR(out[1].position.x, 1.0f, 1e-6f) << "moved along the normal only";
}

TEST_F(MeshDisplacerTest, NegativeRowsWrapFromTheEndAndLongTimesStayDefined)
{
    auto texture = Heights();
    auto mesh = Samples({{0, 0}, {0, 0.25f}, {0, 0}});
    MeshDisplacer displacer;
    displacer.Attach(mesh.get(), 0.0f);
    // Row trunc(-1 * 1 * 4) = -4 -> 0 and trunc((-1 + 0.25) * 4) = -3 -> 1.
    displacer.Displace(*texture, Layer(1, 1, 1, 255), kNone, -1.0f, true);
    std::vector<MeshVertex> out = VerticesOf(*mesh);
    EXPECT_NEAR(out[0].position.y, 1, 1e-4f);
    EXPECT_NEAR(out[1].position.y, 5, 1e-4f);
    // Row trunc(-0.25 * 4) = -1 -> 3.
    displacer.Displace(*texture, Layer(1, 1, 0.25f, 255), kNone, -1.0f, true);
    out = VerticesOf(*mesh);
    // Row 3 holds 12 + 1 = 13 in column 0. The result is not 14, because the height of 1 from the
    // call before is not kept.
    EXPECT_NEAR(out[0].position.y, 13, 1e-4f);

    // At 3.0e9 the scrolled row exceeds a 32-bit integer, and converting such a float, an infinity
    // or a NaN to an integer is undefined in C++. The heights must stay finite all the same.
    for (float time : {3.0e9f, -3.0e9f, INFINITY, NAN}) {
        displacer.Displace(*texture, Layer(1, 1, 1, 1), kNone, time, false);
        for (const MeshVertex& v : VerticesOf(*mesh))
            EXPECT_TRUE(std::isfinite(v.position.y)) << time;
    }
}

TEST_F(MeshDisplacerTest, SeamsStayClosedAndSmooth)
{
    auto texture = Heights();
    // Vertex 3 lies where vertex 0 lies but with other texture coordinates
    // (a texture seam); vertex 4 too.
    const std::vector<MeshVertex> vertices = {
        MeshVertex({0, 0, 0}, {0, 1, 0}, 0, 0),        MeshVertex({1, 0, 0}, {0, 1, 0}, 0.5f, 0),
        MeshVertex({0, 0, 1}, {0, 1, 0}, 0, 0.5f),     MeshVertex({0, 0, 0}, {0, 1, 0}, 0.75f, 0.75f),
        MeshVertex({0, 0, 0}, {0, 1, 0}, 0.25f, 0.5f), MeshVertex({1, 0, 1}, {0, 1, 0}, 0.5f, 0.5f),
    };
    // Triangle 3, 4, 5 has two corners on one point and therefore no area, so vertices 3 and 4
    // could not get a usable normal from it alone.
    auto mesh = RawMesh(vertices, {0, 2, 1, 1, 2, 5, 3, 4, 5});
    MeshDisplacer displacer;
    displacer.Attach(mesh.get(), 0.0f);
    // The lowest vertex leads the group and the others follow it. Vertices 1, 2 and 5 have their
    // positions to themselves and form no group.
    ASSERT_EQ(displacer.Groups.size(), 1u);
    EXPECT_EQ(displacer.Groups[0].First, 0);
    EXPECT_EQ(displacer.Groups[0].Others, (std::vector<int32_t>{3, 4}));

    displacer.Displace(*texture, Layer(1, 1, 0, 1), kNone, 0.0f, true);
    const std::vector<MeshVertex> out = VerticesOf(*mesh);
    EXPECT_NEAR(out[0].position.y, 1.0f / 255.0f, 1e-6f);
    // By their own coordinates vertices 3 and 4 would read 16 and 10 and tear the seam open; they
    // take the position and normal of vertex 0 instead.
    for (int other : {3, 4}) {
        EXPECT_EQ(out[other].position, out[0].position);
        EXPECT_EQ(out[other].normal, out[0].normal);
        EXPECT_EQ(out[other].u, vertices[other].u) << "texture coordinates stay";
    }
    EXPECT_NEAR(out[0].normal.Length(), 1.0f, 1e-5f) << "normals recomputed and normalised";
}

TEST_F(MeshDisplacerTest, TexturesWithoutThirtyTwoBitTexelsAndDetachedMeshesChangeNothing)
{
    auto mesh = Samples({{0, 0}, {0.5f, 0.5f}, {0.25f, 0.75f}});
    const std::vector<MeshVertex> before = VerticesOf(*mesh);
    MeshDisplacer displacer;
    // With a bias of 1 and an amplitude of 10 each vertex would move by more than 10, so an
    // unchanged position shows that nothing was written.
    displacer.Attach(mesh.get(), 1.0f);
    auto sixteen = Heights(D3DFMT_A4R4G4B4);
    displacer.Displace(*sixteen, Layer(1, 1, 0, 10), kNone, 0.0f, true);
    EXPECT_EQ(VerticesOf(*mesh)[1].position, before[1].position);

    auto texture = Heights();
    displacer.Attach(nullptr, 0.0f);
    EXPECT_EQ(displacer.VertexCount, 0);
    EXPECT_TRUE(displacer.BasePositions.empty());
    displacer.Displace(*texture, Layer(1, 1, 0, 10), kNone, 0.0f, true);
    EXPECT_EQ(VerticesOf(*mesh)[1].position, before[1].position);
}

} // namespace
