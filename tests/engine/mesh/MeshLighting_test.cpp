/*
 * Drives Mesh::AttachLightmap through the passes of a LightmapBuilder and checks what the mesh
 * hands over or receives in each. Passes 0 and 1 announce counts, pass 2 delivers the shadow
 * casters to the grid, and pass 3 lights the mesh. The mesh's state picks the route: one with
 * parts gets lightmap coordinates and a sheet, while one with a colour stream or with neither gets
 * vertex colours. The tests set the pass directly, so each pass is tried without running those
 * before it.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/ObjectTable.h"
#include "engine/device/Device.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "tests/engine/ModelFixture.h"
#include "tests/engine/lightmap/TestLightmapHost.h"

namespace {

// The direction in which the light travels: surfaces facing up are lit, and points below a caster
// are in shadow.
const Vec3 kSunDown(0.0f, -1.0f, 0.0f);

class MeshLightingTest : public ModelFixture
{
protected:
    enum Kind
    {
        WithParts,
        WithColors,
        WithNeither
    };

    // Three squares facing up: six triangles, twelve vertices.
    std::unique_ptr<Mesh> Squares(Kind kind)
    {
        std::vector<MeshVertex> vertices;
        std::vector<uint16_t> indices;
        // The squares are 2 wide and start at x = 0, 3 and 6. They share no vertices, so each
        // becomes a part of its own with two triangles.
        for (int q = 0; q < 3; ++q) {
            const auto first = static_cast<uint16_t>(vertices.size());
            const float x = 3.0f * q;
            vertices.push_back(MeshVertex({x, 0, 0}, {0, 1, 0}, 0, 0));
            vertices.push_back(MeshVertex({x, 0, 2}, {0, 1, 0}, 0, 1));
            vertices.push_back(MeshVertex({x + 2, 0, 0}, {0, 1, 0}, 1, 0));
            vertices.push_back(MeshVertex({x + 2, 0, 2}, {0, 1, 0}, 1, 1));
            // Two triangles over the square's own four vertices; the second square, for example,
            // gets 4 5 6 and 6 5 7.
            for (uint16_t i : {0, 1, 2, 2, 1, 3})
                indices.push_back(static_cast<uint16_t>(first + i));
        }
        auto mesh = std::make_unique<Mesh>(vertices.data(), indices.data(), 0, 12, 18, Material(), kind == WithColors);
        // A mesh built without colours comes with parts, so dropping them leaves it with neither.
        if (kind == WithNeither)
            mesh->Parts.reset();
        return mesh;
    }

    struct Counts
    {
        int32_t chartTris;
        int32_t points;
        int32_t casters;
        bool operator==(const Counts&) const = default;
    };
    static Counts ExpectedOf(const LightmapBuilder& builder)
    {
        return {builder.GetExpectedChartTris(), builder.GetExpectedPoints(), builder.GetExpectedCasters()};
    }

    TestLightmapHost host;
};

TEST_F(MeshLightingTest, TheCountingPassesAnnounceWhatTheMeshWillDo)
{
    struct Case
    {
        Kind kind;
        int32_t pass;
        Counts expected;
    };
    // In pass 0 all six triangles count as casters whatever the kind. Pass 1 tells the kinds
    // apart: chart triangles for parts, one point per vertex for colours, and nothing for a mesh
    // with neither.
    const Case cases[] = {
        {WithParts, 0, {0, 0, 6}}, {WithColors, 0, {0, 0, 6}},  {WithNeither, 0, {0, 0, 6}},
        {WithParts, 1, {6, 0, 0}}, {WithColors, 1, {0, 12, 0}}, {WithNeither, 1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto mesh = Squares(c.kind);
        LightmapBuilder builder(2, kSunDown, Vec3(0.5f, 0.5f, 0.5f), Vec3(0.5f, 0.5f, 0.5f));
        builder.SetPass(c.pass);
        mesh->AttachLightmap(Matrix(), builder);
        EXPECT_EQ(ExpectedOf(builder), c.expected) << "kind " << c.kind << " pass " << c.pass;
    }
    Mesh empty;
    LightmapBuilder builder(2, kSunDown, Vec3(), Vec3());
    empty.AttachLightmap(Matrix(), builder);
    EXPECT_EQ(ExpectedOf(builder), (Counts{0, 0, 0})) << "a mesh without vertices takes no part";
}

TEST_F(MeshLightingTest, CastersAreHandedOverPartByPartUnderTheWorldMatrix)
{
    auto mesh = Squares(WithParts);
    ASSERT_EQ(mesh->Parts->size(), 3u);
    // Parts that leave the first square out.
    auto parts = std::make_shared<std::vector<MeshPart>>(*mesh->Parts);
    parts->erase(parts->begin());
    mesh->Parts = parts;

    LightmapBuilder builder(2, kSunDown, Vec3(), Vec3());
    // The grid is made before pass 2 puts casters into it and finalized before the first query.
    // Its box encloses the squares at their lifted height of 5.
    builder.CreateGrid(Box(Vec3(-10, -10, -10), Vec3(10, 10, 10)));
    builder.SetPass(2);
    Matrix lifted;
    lifted.SetTranslationXYZ(0, 5, 0);
    mesh->AttachLightmap(lifted, builder);
    EXPECT_EQ(builder.GetCasters(), 4);
    builder.GetGrid()->Finalize();
    auto shadowed = [&](const Vec3& p) {
        // The grid works in a space of its own, so a world position goes through the grid matrix
        // before it is looked up.
        return builder.GetGrid()->IsShadowed(p.TransformCoord(builder.GetGridMatrix()));
    };
    EXPECT_FALSE(shadowed(Vec3(1, 0, 1))) << "the first square was left out";
    // The second square covers x from 3 to 5 and z from 0 to 2 at y = 5, so the point at y = 0
    // lies below it and the one at y = 6 above.
    EXPECT_TRUE(shadowed(Vec3(4, 0, 1))) << "under the second square, lifted by the matrix";
    EXPECT_TRUE(shadowed(Vec3(7, 0, 1)));
    EXPECT_FALSE(shadowed(Vec3(4, 6, 1))) << "above it";
}

TEST_F(MeshLightingTest, VertexLitMeshesGetColoursUnderTheirWorldMatrix)
{
    for (Kind kind : {WithColors, WithNeither}) {
        auto mesh = Squares(kind);
        // Turned on its side, the squares face away from the sun: a tenth of the diffuse light.
        Matrix sideways;
        // Half a turn about z takes the normals from (0, 1, 0) to (0, -1, 0), the same way as the
        // light. This shows that normals go through the world matrix too.
        sideways.RotateZ(3.14159265f);
        LightmapBuilder builder(1, kSunDown, Vec3(0.2f, 0.2f, 0.2f), Vec3(1, 1, 1));
        builder.SetPass(3);
        mesh->AttachLightmap(sideways, builder);
        ASSERT_TRUE(mesh->Colors) << kind;
        EXPECT_EQ(mesh->Parts, nullptr);
        EXPECT_EQ(mesh->LightmapUVs.Get(), nullptr);
        MeshBufferLock<GfxVertexBuffer> colors(mesh->Colors, D3DLOCK_READONLY);
        ASSERT_EQ(colors.CountOf<uint32_t>(), 12u);
        // 0.15 * 255 is 38.25, stored as 38 or 0x26 in each colour channel, with full alpha.
        for (uint32_t i = 0; i < 12; ++i)
            EXPECT_EQ(colors.As<uint32_t>()[i], 0xFF262626u) << "(0.2 + 0.1) / 2, vertex " << i;
        EXPECT_EQ(mesh->Material.RenderMode, VertexLitModeFor(0));
        EXPECT_EQ(builder.GetPoints(), 12);
        EXPECT_TRUE(builder.GetSheets().empty());
    }
}

TEST_F(MeshLightingTest, LightmappedMeshesGetCoordinatesASheetAndTheirMode)
{
    auto mesh = Squares(WithParts);
    LightmapBuilder builder(2, kSunDown, Vec3(0.2f, 0.2f, 0.2f), Vec3(1, 1, 1));
    builder.SetPass(3);
    mesh->AttachLightmap(Matrix(), builder);
    // Pass 3 alone is enough here: no counting pass ran before it, and the three squares fit on
    // one sheet.
    ASSERT_EQ(builder.GetSheets().size(), 1u);
    EXPECT_EQ(mesh->Material.LightmapTexture, builder.GetSheets()[0]);
    EXPECT_EQ(mesh->Material.RenderMode, LightmappedModeFor(0));
    EXPECT_TRUE(mesh->LightmapUVs);
    EXPECT_EQ(mesh->Colors.Get(), nullptr);
    EXPECT_EQ(builder.GetChartTris(), 6);
}

} // namespace
