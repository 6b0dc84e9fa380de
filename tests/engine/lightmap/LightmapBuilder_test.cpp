/*
 * Checks how a lightmap bake lights points, packs charts into 512 x 512 sheets and gives the same
 * result on every thread count tried. The light, packing and chart tests drive a LightmapBuilder
 * directly; the bake tests give the host a scene callback and let Build run it once per pass.
 * Passes 0 and 1 announce the expected work, pass 2 adds the shadow casters and pass 3 does the
 * lighting. The fixture owns the meshes, which must outlive the bake because the callback holds
 * plain pointers. Expected colours are ARGB values worked out by hand from the light formula.
 */
#include "engine/lightmap/LightmapBuilder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "core/image/ImageUtils.h"
#include "engine/device/Device.h"
#include "engine/effects/LightEffect.h"
#include "engine/lightmap/LightmapChart.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "tests/engine/ModelFixture.h"
#include "testkit/LightmapScenes.h"
#include "tests/engine/lightmap/TestLightmapHost.h"

namespace {

// The direction in which the sunlight travels, so a surface facing kUp meets it head-on.
const Vec3 kSunDown(0.0f, -1.0f, 0.0f);
const Vec3 kUp(0.0f, 1.0f, 0.0f);
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Shared ground for the tests: geometry builders, read-back helpers for baked data, and the host
// whose public fields both steer a bake (scene, lights, bounds, cancelInPass) and record what it
// did.
class LightmapBuilderTest : public ModelFixture
{
protected:
    void TearDown() override
    {
        // The meshes go first, while the object table and the base fixture's state still exist.
        // The reset then clears the table in which Lamp creates its lights.
        meshes.clear();
        ObjectTable::Get().Reset();
        ModelFixture::TearDown();
    }

    // A mesh sorted into parts (one chart per connected piece), as a model file's lightmapped mesh.
    Mesh& PartsMesh(const std::vector<MeshVertex>& vertices, const std::vector<uint16_t>& indices)
    {
        meshes.push_back(std::make_unique<Mesh>(vertices.data(), indices.data(), 0,
                                                static_cast<int32_t>(vertices.size()),
                                                static_cast<int32_t>(indices.size()), Material(), false));
        // The reference stays good when later meshes are added: the vector may move its pointers,
        // but each mesh keeps its place on the heap.
        return *meshes.back();
    }
    // A mesh with a white colour stream and no parts (vertex-lit).
    Mesh& ColoredMesh(const std::vector<MeshVertex>& vertices, const std::vector<uint16_t>& indices)
    {
        meshes.push_back(std::make_unique<Mesh>(vertices.data(), indices.data(), 0,
                                                static_cast<int32_t>(vertices.size()),
                                                static_cast<int32_t>(indices.size()), Material(), true));
        return *meshes.back();
    }
    // A square of edge size at height y from (x, z), facing up, uv 0..1, the normals of its four corners given
    // (all up by default).
    static void AddSquare(std::vector<MeshVertex>& vertices, std::vector<uint16_t>& indices, float x, float y, float z,
                          float size, const Vec3 (&normals)[4] = {kUp, kUp, kUp, kUp})
    {
        // Offsets the indices, so several squares can share one vertex list. Indices are 16 bits
        // wide, which limits a list to 65536 vertices.
        const auto first = static_cast<uint16_t>(vertices.size());
        vertices.push_back(MeshVertex({x, y, z}, normals[0], 0.0f, 0.0f));
        vertices.push_back(MeshVertex({x, y, z + size}, normals[1], 0.0f, 1.0f));
        vertices.push_back(MeshVertex({x + size, y, z}, normals[2], 1.0f, 0.0f));
        vertices.push_back(MeshVertex({x + size, y, z + size}, normals[3], 1.0f, 1.0f));
        // Both triangles use corners 1 and 2, which makes the square one connected piece and so
        // one chart. Corner 1 lies along z and corner 2 along x, and z cross x is +y, so the
        // winding agrees with the upward normal.
        for (uint16_t i : {0, 1, 2, 2, 1, 3})
            indices.push_back(static_cast<uint16_t>(first + i));
    }
    // Normals leaning every way, so that no two corners get the same light.
    static constexpr Vec3 kLeaning[4] = {{-0.6f, 1, -0.3f}, {-0.2f, 1, 0.7f}, {0.5f, 1, -0.4f}, {0.3f, 1, 0.6f}};

    // The closed box of edge size standing on y = bottom at (x, z), outward faces, no texture coordinates.
    static void AddBox(std::vector<MeshVertex>& vertices, std::vector<uint16_t>& indices, const Vec3& at, float size)
    {
        // Each face: a square in the plane of its normal, wound like the squares above for its own "up".
        const Vec3 axes[6][3] = {
            {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, 1}, {-1, 0, 0}},
            {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        };
        // The box reaches from its lowest corner, at, to at + size on each axis. With at = (-8, 2,
        // -8) and size 16 the centre is (0, 10, 0) and the box spans y 2 to 18.
        const Vec3 centre = at + Vec3(size / 2, size / 2, size / 2);
        for (const auto& face : axes) {
            const Vec3 u = face[0] * size, v = face[1] * size, n = face[2];
            // From the centre, half a size out along the normal, then back by half of each edge to
            // the face's first corner. For a box of size 2 at the origin, the top face starts at
            // (1, 1, 1) + (0, 1, 0) - (1, 0, 0) - (0, 0, 1) = (0, 2, 0).
            const Vec3 origin = centre + n * (size / 2) - u * 0.5f - v * 0.5f;
            // Four vertices of its own for each face, since the normals differ at a shared corner.
            // That also leaves the faces unconnected, so a box gives six charts.
            const auto first = static_cast<uint16_t>(vertices.size());
            vertices.push_back(MeshVertex(origin, n, 0.0f, 0.0f));
            vertices.push_back(MeshVertex(origin + v, n, 0.0f, 1.0f));
            vertices.push_back(MeshVertex(origin + u, n, 1.0f, 0.0f));
            vertices.push_back(MeshVertex(origin + u + v, n, 1.0f, 1.0f));
            for (uint16_t i : {0, 1, 2, 2, 1, 3})
                indices.push_back(static_cast<uint16_t>(first + i));
        }
    }

    // Two floats a vertex, u then v, in vertex order: vertex i is at 2i and 2i + 1. The mesh must
    // have been lit before, as the buffer is created by the bake and is null until then.
    static std::vector<float> UVsOf(const Mesh& mesh)
    {
        MeshBufferLock<GfxVertexBuffer> lock(mesh.LightmapUVs, D3DLOCK_READONLY);
        return std::vector<float>(lock.As<float>(), lock.As<float>() + lock.CountOf<float>());
    }
    static std::vector<uint32_t> TexelsOf(Texture& sheet)
    {
        // Expects a sheet of 512 x 512 texels with four bytes each. The copy goes row by row
        // because the pitch of a locked texture may be larger than the 2048 bytes of a row.
        std::vector<uint32_t> texels(512 * 512);
        TextureLock lock(sheet, 1);
        for (int y = 0; y < 512; ++y)
            std::memcpy(&texels[static_cast<size_t>(y) * 512],
                        static_cast<const uint8_t*>(lock.Bits()) + static_cast<size_t>(y) * lock.Pitch(), 512 * 4);
        return texels;
    }
    static int LitTexels(const std::vector<uint32_t>& texels)
    {
        return static_cast<int>(
            std::count_if(texels.begin(), texels.end(), [](uint32_t t) { return t != LightmapBuilder::kUnlitTexel; }));
    }
    // A point lamp of that colour.
    LightEffect* Lamp(const Vec3& at, const Vec3& color, float nearDist, float farDist)
    {
        // The lamp is made in the object table, which TearDown resets, so no test deletes one. The
        // cast relies on the class id asked for being that of LightEffect.
        auto* light = static_cast<LightEffect*>(ObjectTable::Get().CreateObject(ClassIds::LightEffect));
        light->lightType = LightEffect::kPoint;
        light->position = at;
        light->Color = color;
        light->NearDist = nearDist;
        light->FarDist = farDist;
        return light;
    }
    // A scene of the meshes: each takes part in every pass at the identity.
    void SceneOf(std::vector<Mesh*> parts)
    {
        // The pointer list is captured by value because the callback runs later, inside Build,
        // when the argument is gone. A second call replaces the earlier scene.
        host.scene = [parts](LightmapBuilder& builder) {
            for (Mesh* mesh : parts) {
                mesh->AttachLightmap(Matrix(), builder);
                // Tested after each mesh, so a cancel raised inside one keeps the rest of the
                // scene from being visited in that pass.
                if (builder.IsCancelled())
                    return;
            }
        };
    }

    TestLightmapHost host;
    std::vector<std::unique_ptr<Mesh>> meshes;
};

// ---- Light at a point

TEST_F(LightmapBuilderTest, TheSunAndTheAmbientLightGiveHalfTheirSumLimitedToOne)
{
    // One light setup and the ARGB colour it must give. Channels are cut off, not rounded, when
    // they become bytes: 0.45 x 255 = 114.75 is stored as 114, and 0.1 x 255 = 25.5 as 25.
    struct Case
    {
        const char* what;
        Vec3 ambient;
        Vec3 diffuse;
        Vec3 normal;
        int32_t quality;
        uint32_t expected;
    };
    // The x part that makes a normal with y = 0.9 one unit long: sqrt(1 - 0.81), about 0.436. Its
    // dot product with the direction to the sun is then 0.9, the border above which the factor
    // 1.15 applies.
    const float n09 = std::sqrt(1.0f - 0.81f);
    const Case cases[] = {
        // 0.6 + 1 x 1.15 = 1.75, halved: 0.875 (223 of 255).
        {"head-on", {0.6f, 0.6f, 0.6f}, {1, 1, 1}, kUp, 1, 0xFFDFDFDF},
        // 1 + 1.15 = 2.15, halved 1.075, limited.
        {"ambient 1", {1, 1, 1}, {1, 1, 1}, kUp, 1, 0xFFFFFFFF},
        // d = 0.9 exactly takes no extra: (0 + 0.9) / 2 = 0.45 (114).
        {"d = 0.9", {0, 0, 0}, {1, 1, 1}, {n09, 0.9f, 0}, 1, 0xFF727272},
        // Facing away: 0.1 of the diffuse light: (0.2 + 0.1) / 2 = 0.15 (38).
        {"away", {0.2f, 0.2f, 0.2f}, {1, 1, 1}, {0, -1, 0}, 1, 0xFF262626},
        // Colours per channel: r (0.5 + 0.5 x 1.15) / 2, g 0.2 / 2, b 1.15 / 2.
        {"channels", {0.5f, 0.2f, 0}, {0.5f, 0, 1}, kUp, 2, 0xFF891992},
    };
    for (const Case& c : cases) {
        LightmapBuilder builder(c.quality, kSunDown, c.ambient, c.diffuse);
        // No grid was created, so there is nothing to cast a shadow even though shadows are asked
        // for. The position does not matter to the sun either. The case at quality 2 also shows
        // that averaging equal samples changes nothing.
        EXPECT_EQ(builder.LightPoint(Vec3(1, 2, 3), c.normal, true, LightmapBuilder::kAllSamples), c.expected)
            << c.what;
    }
}

TEST_F(LightmapBuilderTest, ShadowedSurfacesKeepAQuarterOfTheSun)
{
    const Vec3 ambient(0.1f, 0.2f, 0.3f);
    const Vec3 diffuse(1.0f, 0.5f, 0.25f);
    LightmapBuilder builder(1, kSunDown, ambient, diffuse);
    // The order used here and in the next test is grid first, then its matrix, then the casters,
    // then Finalize, and light queries last. The box holds both the roof at y = 5 and the points
    // asked about.
    builder.CreateGrid(Box(Vec3(-10, -1, -10), Vec3(10, 10, 10)));
    // A roof over the origin.
    const std::vector<Vec3> roof = {{-3, 5, -3}, {-3, 5, 3}, {3, 5, -3}, {3, 5, -3}, {-3, 5, 3}, {3, 5, 3}};
    // The casters are handed over in grid space, so the roof's corners go through the grid matrix
    // first. The light queries below still take world positions.
    std::vector<Vec3> grid;
    for (const Vec3& p : roof)
        grid.push_back(p.TransformCoord(builder.GetGridMatrix()));
    const uint16_t indices[] = {0, 1, 2, 3, 4, 5};
    builder.AddShadowCasters(grid.data(), 6, indices, 2);
    // Casters are counted in triangles, not in vertices or meshes.
    EXPECT_EQ(builder.GetCasters(), 2);
    builder.GetGrid()->Finalize();

    auto expectNear = [](const Vec3& got, const Vec3& want, const char* what) {
        EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
        EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
        EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
    };
    // In shadow the factor is d x 0.25 without the extra for head-on light, so d = 1 gives (0.1 +
    // 0.25, 0.2 + 0.125, 0.3 + 0.0625) = (0.35, 0.325, 0.3625). SunLight neither halves nor limits
    // its sum, unlike LightPoint: the red of the next check is 0.1 + 1.15 = 1.25.
    expectNear(builder.SunLight(Vec3(0, 0, 0), kUp, true), ambient + diffuse * 0.25f, "under the roof, head-on");
    expectNear(builder.SunLight(Vec3(0, 0, 0), kUp, false), ambient + diffuse * 1.15f, "shadows not asked for");
    // The roof ends at x = 3 and z = 3, and the sun stands straight above, so nothing lies between
    // this point and the light.
    expectNear(builder.SunLight(Vec3(8, 0, 8), kUp, true), ambient + diffuse * 1.15f, "beside the roof");
    const Vec3 tilted(std::sqrt(1.0f - 0.81f), 0.9f, 0.0f);
    expectNear(builder.SunLight(Vec3(0, 0, 0), tilted, true), ambient + diffuse * (0.9f * 0.25f), "d = 0.9");
    // A surface turned from the sun gets its tenth with or without a roof above; the quarter for
    // shadow is not applied on top of it.
    expectNear(builder.SunLight(Vec3(0, 0, 0), Vec3(0, -1, 0), true), ambient + diffuse * 0.1f, "facing away");
    // On the roof itself, the step of 0.1 towards the sun keeps it from shadowing itself.
    expectNear(builder.SunLight(Vec3(1, 5, 1), kUp, true), ambient + diffuse * 1.15f, "on the roof");
}

TEST_F(LightmapBuilderTest, QualityOneTakesOneSampleTheOthersUpToNine)
{
    // A shadow edge one unit beside the point: only samples spread over the surface reach into it.
    auto lightAt = [](int32_t quality, int32_t samples) {
        LightmapBuilder builder(quality, kSunDown, Vec3(0, 0, 0), Vec3(1, 1, 1));
        builder.CreateGrid(Box(Vec3(-10, -1, -10), Vec3(10, 10, 10)));
        // The roof starts at x = 0.5, so the origin itself is in full light and only samples moved
        // far enough in +x lie below it.
        const std::vector<Vec3> roof = {{0.5f, 5, -9}, {0.5f, 5, 9}, {9, 5, -9}, {9, 5, -9}, {0.5f, 5, 9}, {9, 5, 9}};
        std::vector<Vec3> grid;
        for (const Vec3& p : roof)
            grid.push_back(p.TransformCoord(builder.GetGridMatrix()));
        const uint16_t indices[] = {0, 1, 2, 3, 4, 5};
        builder.AddShadowCasters(grid.data(), 6, indices, 2);
        builder.GetGrid()->Finalize();
        return builder.LightPoint(Vec3(0, 0, 0), kUp, true, samples);
    };
    const uint32_t full = 0xFF929292; // 1.15 / 2
    // Quality 1 keeps to a single sample even when all are asked for. That sample sits on the
    // point itself and sees no roof.
    EXPECT_EQ(lightAt(1, LightmapBuilder::kAllSamples), full) << "one sample at quality 1";
    EXPECT_EQ(lightAt(2, 1), full) << "one sample asked for";
    EXPECT_NE(lightAt(2, LightmapBuilder::kAllSamples), full) << "nine samples, three of them in the shadow";
    // Asking for all samples is the same as asking for nine, and quality 3 samples a point just as
    // quality 2 does.
    EXPECT_EQ(lightAt(3, LightmapBuilder::kAllSamples), lightAt(2, 9));
    EXPECT_EQ(lightAt(2, 0), full) << "no sample count below one";
}

TEST_F(LightmapBuilderTest, LampsAddTheirLightWhereTheyReach)
{
    // Sun and ambient light are black, so whatever colour comes back is the lamps' own.
    LightmapBuilder builder(1, kSunDown, Vec3(0, 0, 0), Vec3(0, 0, 0));
    LightEffect* near = Lamp(Vec3(0, 1, 0), Vec3(1, 0, 0), 5, 10);
    LightEffect* far = Lamp(Vec3(100, 1, 0), Vec3(0, 1, 0), 5, 10);
    builder.SetLights({near, far});
    // LightPoint adds the lamps gathered by this call, so it has to come first. The first lamp
    // reaches x = 10 at most and the second begins at x = 90, so the box around the origin picks
    // up the first alone.
    builder.CollectLights(Box(Vec3(-1, 0, -1), Vec3(1, 0, 1)));
    ASSERT_EQ(builder.GetChartLights(), std::vector<LightEffect*>{near});
    // The point is one unit below the lamp, well inside NearDist, and faces it, so red arrives in
    // full. It is halved like the sunlight: 0.5 x 255 = 127.5, stored as 0x7F.
    EXPECT_EQ(builder.LightPoint(Vec3(0, 0, 0), kUp, true, 1), 0xFF7F0000u) << "half of full red";
    EXPECT_EQ(builder.LightPoint(Vec3(0, 0, 0), kUp, false, 1), 0xFF000000u) << "lamps only with shadows";
    // Each call gathers the list anew: the first lamp is gone from it, not merely joined by the
    // second.
    builder.CollectLights(Box(Vec3(90, 0, 0), Vec3(91, 0, 0)));
    EXPECT_EQ(builder.GetChartLights(), std::vector<LightEffect*>{far}) << "touching bounds count";
}

// ---- Packing

TEST_F(LightmapBuilderTest, ChartSizesFollowTheLongestEdgeAndTheQuality)
{
    // A chart's scale and the width that follows from it. The scale is the world length of the
    // longest edge divided by its length in uv and by the world units a texel covers; the width is
    // the u span times that scale, rounded, plus a border texel on either side, and 504 at most.
    struct Case
    {
        int32_t quality;
        float edge;
        float uSpan;
        float expectedPerUV;
        int32_t width;
    };
    const Case cases[] = {
        {3, 10, 0.5f, 20, 12},   // 10 units over 0.5 in u at one unit a texel
        {2, 10, 0.5f, 10, 7},    // two units a texel: 5 texels wide, 7 with the border
        {0, 10, 0.5f, 5, 5},     // four units: 2.5 rounds away from zero to 3
        {3, 600, 1.0f, 600, 504} // 600 + 2 limited
    };
    for (const Case& c : cases) {
        // The 10-unit edge is the longest of the triangle.
        std::vector<MeshVertex> vertices = {
            MeshVertex({0, 0, 0}, kUp, 0, 0),
            MeshVertex({c.edge, 0, 0}, kUp, c.uSpan, 0),
            MeshVertex({c.edge / 2, 0, 1}, kUp, c.uSpan / 2, 0.05f),
        };
        // With the order 0, 2, 1 the triangle faces up, as its normals say. The third corner is
        // one unit off the long edge, so that the triangle has an area.
        Mesh& mesh = PartsMesh(vertices, {0, 2, 1});
        // The light colours are left at zero; the test looks at the measured size alone.
        LightmapBuilder builder(c.quality, kSunDown, Vec3(), Vec3());
        LightmapChart chart;
        builder.PrepareChart(chart, mesh, 0, Matrix());
        EXPECT_NEAR(chart.texelsPerUV, c.expectedPerUV, 1e-3f) << c.edge << " at quality " << c.quality;
        EXPECT_EQ(chart.width, c.width) << c.edge << " at quality " << c.quality;
        EXPECT_EQ(chart.firstTriangle, 0);
        EXPECT_EQ(chart.triangleCount, 1);
        EXPECT_EQ(chart.vertexCount, 3);
    }
    // The world matrix counts: the same chart scaled by 2.
    std::vector<MeshVertex> vertices = {MeshVertex({0, 0, 0}, kUp, 0, 0), MeshVertex({10, 0, 0}, kUp, 0.5f, 0),
                                        MeshVertex({5, 0, 1}, kUp, 0.25f, 0.05f)};
    Mesh& mesh = PartsMesh(vertices, {0, 2, 1});
    // Doubled, the 10-unit edge is 20 units long over the same 0.5 in u: 20 / 0.5 = 40 texels per
    // uv, twice the 20 of the first case.
    Matrix twice;
    twice.ScaleXYZ(2, 2, 2);
    LightmapBuilder builder(3, kSunDown, Vec3(), Vec3());
    LightmapChart chart;
    builder.PrepareChart(chart, mesh, 0, twice);
    EXPECT_NEAR(chart.texelsPerUV, 40.0f, 1e-3f);
}

TEST_F(LightmapBuilderTest, PlacementIsFirstFitAndNeverReachesTheLastRowOrColumn)
{
    LightmapBuilder builder(3, kSunDown, Vec3(), Vec3());
    std::vector<ScreenRect> placed;
    ScreenRect rect;
    // Runs until the first refusal. Equal squares fill the sheet from left to right and then down,
    // so the eleventh, placed[10], opens the second row.
    while (builder.PlaceRect(50, 50, rect))
        placed.push_back(rect);
    ASSERT_EQ(placed.size(), 100u) << "ten a row, ten rows: an eleventh would touch texel 511";
    EXPECT_EQ(placed[0].left, 0);
    EXPECT_EQ(placed[1].left, 50);
    EXPECT_EQ(placed[10].top, 50);
    for (const ScreenRect& r : placed) {
        EXPECT_LE(r.right, 511);
        EXPECT_LE(r.bottom, 511);
    }
    // The right edge is exclusive: 500 + 11 = 511 means that texel 510 is the last one taken and
    // the last column stays free.
    EXPECT_TRUE(builder.PlaceRect(11, 11, rect)) << "the strip left over on the right";
    EXPECT_EQ(rect.left, 500);
    EXPECT_EQ(rect.right, 511);

    LightmapBuilder fresh(3, kSunDown, Vec3(), Vec3());
    // The same limit for a single area: 511 is the widest that leaves the last column free. An
    // area without width is refused, not placed as an empty one.
    EXPECT_FALSE(fresh.PlaceRect(512, 1, rect));
    EXPECT_TRUE(fresh.PlaceRect(511, 1, rect));
    EXPECT_EQ(rect.right, 511);
    EXPECT_FALSE(fresh.PlaceRect(0, 5, rect));
}

// The placement skips used cells in bulk; it still takes the first free area in row order, as a cell-by-cell search
// over the whole sheet does: a long run of mixed sizes, placed until the sheet turns them down, lands where that
// search puts each, and each refusal is that search's too.
TEST_F(LightmapBuilderTest, PlacementLandsWhereACellByCellSearchPutsEveryArea)
{
    constexpr int32_t kSide = LightmapBuilder::kSheetSize;
    // The model's own map of the sheet, one byte a cell. It has to receive the same requests in
    // the same order as the builder, or the two would drift apart.
    std::vector<uint8_t> used(static_cast<size_t>(kSide) * kSide, 0);
    const auto free = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        for (int32_t ay = y; ay < y + h; ++ay)
            for (int32_t ax = x; ax < x + w; ++ax)
                if (used[static_cast<size_t>(ay) * kSide + ax])
                    return false;
        return true;
    };
    // Finds and also marks, so it must run exactly once for each request. A refusal leaves the map
    // as it was.
    const auto firstFit = [&](int32_t w, int32_t h, ScreenRect& rect) {
        // The strict comparison keeps the last row free: the largest y is kSide - h - 1, which
        // puts the bottom edge at 511. The loop over x does the same for the last column.
        for (int32_t y = 0; y < kSide - h; ++y)
            for (int32_t x = 0; x < kSide - w; ++x)
                if (free(x, y, w, h)) {
                    for (int32_t ay = y; ay < y + h; ++ay)
                        std::fill_n(used.begin() + static_cast<ptrdiff_t>(ay) * kSide + x, w, uint8_t{1});
                    rect = ScreenRect(x, y, x + w, y + h);
                    return true;
                }
        return false;
    };
    LightmapBuilder builder(3, kSunDown, Vec3(), Vec3());
    // A fixed seed, so each run tries the same sizes and a failure can be repeated.
    uint32_t seed = 12345u;
    const auto next = [&seed](uint32_t range) {
        // A linear congruential step; unsigned arithmetic wraps around by definition. The lowest 8
        // bits are dropped because in such a generator they repeat after short cycles.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % range);
    };
    int32_t placed = 0;
    int32_t refused = 0;
    for (int32_t i = 0; i < 3000 && refused < 200; ++i) {
        // Mostly small charts, now and then a wide strip or a tall one.
        int32_t w = 1 + next(24);
        // Sizes run from 1 to 24. About one time in ten the width becomes 30 to 149, and, drawn
        // separately, the height 30 to 119, so an area can also be large both ways.
        int32_t h = 1 + next(24);
        if (next(10) == 0)
            w = 30 + next(120);
        if (next(10) == 0)
            h = 30 + next(90);
        ScreenRect got;
        ScreenRect expected;
        const bool fits = firstFit(w, h, expected);
        // Asserts and does not merely expect: after one difference the two maps no longer agree,
        // and each later comparison would fail for that reason alone.
        ASSERT_EQ(builder.PlaceRect(w, h, got), fits) << i << ": " << w << " x " << h;
        if (!fits) {
            ++refused;
            continue;
        }
        ++placed;
        ASSERT_EQ(got.left, expected.left) << i;
        ASSERT_EQ(got.top, expected.top) << i;
        ASSERT_EQ(got.right, expected.right) << i;
        ASSERT_EQ(got.bottom, expected.bottom) << i;
    }
    // Makes sure that the run got far enough to try both outcomes many times, on an empty sheet as
    // well as a crowded one.
    EXPECT_GT(placed, 500);
    EXPECT_GT(refused, 20);
}

TEST_F(LightmapBuilderTest, AreasThatDoNotFitShrinkDownToTheOrigin)
{
    LightmapBuilder builder(3, kSunDown, Vec3(), Vec3());
    ScreenRect rect;
    ASSERT_TRUE(builder.PlaceRect(400, 400, rect));
    // 300 does not fit beside it; 150 does.
    // Neither 300 nor 150 fits beside it (an area never reaches the last column); 75 does.
    ASSERT_TRUE(builder.PlaceRectShrinking(300, 300, true, rect));
    // A strip of 511 - 400 = 111 texels is left on the right and at the bottom. The size is halved
    // until it fits: 300, 150, then 75, which lands in the first row at x = 400.
    EXPECT_EQ(rect.Width(), 75);
    EXPECT_EQ(rect.Height(), 75);
    EXPECT_EQ(rect.left, 400);
    EXPECT_EQ(rect.top, 0);
    // Without the flag the size is kept. Another 75 x 75 area would still fit below the last one,
    // yet the answer is no.
    EXPECT_FALSE(builder.PlaceRectShrinking(300, 300, false, rect));
    // Fill everything up: the last resort is the texel at the origin.
    while (builder.PlaceRect(3, 3, rect)) {
    }
    // The origin has belonged to the first area since the start of the test. The last resort hands
    // it out all the same, so a caller that allows shrinking gets a texel even on a full sheet.
    ASSERT_TRUE(builder.PlaceRectShrinking(40, 40, true, rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 1);
    EXPECT_EQ(rect.bottom, 1);
}

TEST_F(LightmapBuilderTest, AMeshThatOverflowsASheetPutsAllItsChartsOnTheNext)
{
    LightmapBuilder builder(3, kSunDown, Vec3(0.2f, 0.2f, 0.2f), Vec3(1, 1, 1));
    std::vector<MeshVertex> firstVertices;
    std::vector<uint16_t> firstIndices;
    // Quality 3 has one unit a texel, so an edge of 398 units takes 398 texels and two for the
    // border.
    AddSquare(firstVertices, firstIndices, 0, 0, 0, 398, kLeaning); // 400 x 400 texels
    Mesh& first = PartsMesh(firstVertices, firstIndices);
    std::vector<MeshVertex> secondVertices;
    std::vector<uint16_t> secondIndices;
    AddSquare(secondVertices, secondIndices, 0, 0, 0, 98, kLeaning);    // 100 x 100: would fit beside
    AddSquare(secondVertices, secondIndices, 200, 0, 0, 298, kLeaning); // 300 x 300: does not
    Mesh& second = PartsMesh(secondVertices, secondIndices);
    // The two squares share no vertex, so the mesh has a chart for each.
    ASSERT_EQ(second.Parts->size(), 2u);

    // On the first sheet 111 texels stay free beside the 400. The second mesh's small chart could
    // go there, but a mesh has one lightmap texture, so both of its charts have to lie on one
    // sheet.
    builder.LightMesh(first, Matrix());
    builder.LightMesh(second, Matrix());
    ASSERT_EQ(builder.GetSheets().size(), 2u);
    EXPECT_EQ(first.Material.LightmapTexture, builder.GetSheets()[0]);
    EXPECT_EQ(second.Material.LightmapTexture, builder.GetSheets()[1]);
    EXPECT_EQ(builder.GetSheets()[1]->refCount, 3) << "the registry, the builder and the mesh";
    // The small chart starts the fresh sheet at its origin, the large one follows.
    const std::vector<float> uvs = UVsOf(second);
    // Eight vertices with two floats each; the second square starts at index 8.
    ASSERT_EQ(uvs.size(), 16u);
    const float texel = 1.0f / 512;
    // The chart's area starts at texel 0, and its border puts uv 0 at texel 1. Corner 3 is 98
    // texels further, at 99. The second area starts at texel 100, so its own uv 0 lies at 101.
    EXPECT_NEAR(uvs[0], 1 * texel, 1e-6f);
    EXPECT_NEAR(uvs[1], 1 * texel, 1e-6f);
    EXPECT_NEAR(uvs[6], 99 * texel, 1e-6f) << "u 1 at the inner right edge";
    EXPECT_NEAR(uvs[8], 101 * texel, 1e-6f) << "the second chart right of the first";
    EXPECT_EQ(builder.GetChartTris(), 6);
    // Sheets are named after the landscape, numbered by the one counter of generated names.
    EXPECT_EQ(builder.GetSheets()[0]->GetName().rfind("Back Yard_$LMapSheet_"),
              builder.GetSheets()[0]->GetName().size() - std::string("Back Yard_$LMapSheet_1.bmp").size());
    // The counter holds the number given out last, which is the second sheet's; the first sheet
    // has the one before.
    const int32_t counter = Resources::Get().GetGeneratedNameCounter();
    EXPECT_NE(builder.GetSheets()[1]->GetName().find("_$LMapSheet_" + std::to_string(counter)), std::string::npos);
    EXPECT_NE(builder.GetSheets()[0]->GetName().find("_$LMapSheet_" + std::to_string(counter - 1)), std::string::npos);
}

TEST_F(LightmapBuilderTest, ChartsOfOneColourShareA3x3Tile)
{
    LightmapBuilder builder(2, kSunDown, Vec3(0.2f, 0.2f, 0.2f), Vec3(1, 1, 1));
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    // All four normals are equal and nothing casts a shadow, so every texel of the square gets the
    // same light. At two units a texel it asks for 12 x 12 texels at first.
    AddSquare(vertices, indices, 0, 0, 0, 20);
    Mesh& wall = PartsMesh(vertices, indices);
    vertices.clear();
    indices.clear();
    AddSquare(vertices, indices, 50, 3, 0, 30);
    Mesh& other = PartsMesh(vertices, indices);
    vertices.clear();
    indices.clear();
    AddSquare(vertices, indices, 0, 0, 40, 20, kLeaning);
    Mesh& shaded = PartsMesh(vertices, indices);

    builder.LightMesh(wall, Matrix());
    // Build is not run here, so the texels come from the builder's own copy of the sheet. They are
    // copied out again after each mesh because the next one changes them.
    std::vector<uint32_t> texels(builder.GetSheetTexels(), builder.GetSheetTexels() + 512 * 512);
    EXPECT_EQ(LitTexels(texels), 9) << "only the tile stays";
    builder.LightMesh(other, Matrix());
    texels.assign(builder.GetSheetTexels(), builder.GetSheetTexels() + 512 * 512);
    EXPECT_EQ(LitTexels(texels), 9) << "the second wall reuses the tile";
    const uint32_t colour = 0xFFACACAC; // (0.2 + 1.15) / 2
    // Row 1, column 1: the middle of a tile that starts at the origin. 0.675 x 255 = 172.1, stored
    // as 0xAC.
    EXPECT_EQ(texels[1 * 512 + 1], colour);
    // Both walls map every uv into the tile's centre texel.
    for (const Mesh* mesh : {&wall, &other}) {
        // Between 1/512 and 2/512 a coordinate stays inside the centre texel. Bilinear filtering
        // reads at most half a texel further, which the ring around the centre still covers.
        for (float uv : UVsOf(*mesh)) {
            EXPECT_GE(uv, 1.0f / 512);
            EXPECT_LE(uv, 2.0f / 512);
        }
    }
    builder.LightMesh(shaded, Matrix());
    texels.assign(builder.GetSheetTexels(), builder.GetSheetTexels() + 512 * 512);
    // Twenty units at two a texel give 10 x 10 texels inside the border. With the tile's 9 that is
    // 109, so the count has to include lit border texels as well.
    EXPECT_GT(LitTexels(texels), 9 + 100) << "a chart of many colours keeps its area";
}

TEST_F(LightmapBuilderTest, DegenerateTrianglesGetNoChartAndNoBrokenTexel)
{
    LightmapBuilder builder(3, kSunDown, Vec3(0.2f, 0.2f, 0.2f), Vec3(1, 1, 1));
    std::vector<MeshVertex> vertices = {
        // A line: no area.
        MeshVertex({0, 0, 0}, kUp, 0, 0), MeshVertex({5, 0, 0}, kUp, 1, 0), MeshVertex({10, 0, 0}, kUp, 0, 1),
        // Corners that are no numbers.
        MeshVertex({kNaN, 0, 0}, kUp, 0, 0), MeshVertex({20, 0, 0}, kUp, kNaN, 0), MeshVertex({20, 0, 5}, kUp, 0, 1),
        // A normal that is no number: placed, but its texels stay unlit.
        MeshVertex({30, 0, 0}, {kNaN, kNaN, kNaN}, 0, 0), MeshVertex({30, 0, 5}, kUp, 0, 1),
        MeshVertex({35, 0, 0}, kUp, 1, 0),
        // A sound triangle.
        MeshVertex({40, 0, 0}, kUp, 0, 0), MeshVertex({40, 0, 5}, kUp, 0, 1), MeshVertex({45, 0, 0}, kUp, 1, 0)};
    // No vertex is shared, so each triangle becomes a part, numbered in the order given here. The
    // loop relies on that: parts 0 and 1 are the ones without a usable shape.
    Mesh& mesh = PartsMesh(vertices, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    ASSERT_EQ(mesh.Parts->size(), 4u);
    for (int32_t i = 0; i < 4; ++i) {
        LightmapChart chart;
        builder.PrepareChart(chart, mesh, i, Matrix());
        EXPECT_EQ(chart.usable, i >= 2) << i;
        EXPECT_EQ(chart.width > 0, i >= 2) << i;
    }
    builder.LightMesh(mesh, Matrix());
    const std::vector<uint32_t> texels(builder.GetSheetTexels(), builder.GetSheetTexels() + 512 * 512);
    for (uint32_t texel : texels) {
        if (texel != LightmapBuilder::kUnlitTexel) {
            ASSERT_EQ(texel >> 24, 0xFFu);
        }
    }
    // Holds for the vertices of the two triangles without a chart as well: they must still get
    // finite coordinates within the sheet.
    for (float uv : UVsOf(mesh)) {
        EXPECT_TRUE(std::isfinite(uv));
        EXPECT_GE(uv, 0.0f);
        EXPECT_LE(uv, 1.0f);
    }
    EXPECT_EQ(LitTexels(texels), 9) << "only the sound triangle, as a tile of one colour";
}

// ---- The bake

TEST_F(LightmapBuilderTest, TheProgressRangeWeighsChartTrianglesFiveHundredTimes)
{
    // The arguments are chart triangles, points and casters, announced here in two passes and
    // added up: 10 x 500 + 1000 + 50 = 6050. No mesh is attached, so the test sees the estimate
    // alone.
    host.scene = [](LightmapBuilder& builder) {
        if (builder.GetPass() == 0)
            builder.AddExpected(0, 0, 50);
        else if (builder.GetPass() == 1)
            builder.AddExpected(10, 1000, 0);
    };
    LightmapBuilder builder(2, kSunDown, Vec3(0.5f, 0.5f, 0.5f), Vec3(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(builder.Build("Calculating shadows & lighting...", nullptr));
    EXPECT_EQ(host.ranges, std::vector<int32_t>{6050});
    EXPECT_EQ(builder.GetProgressRange(), 6050);
    EXPECT_EQ(host.caption, "Calculating shadows & lighting...");
    EXPECT_NE(host.cancelFlag, nullptr);
    EXPECT_EQ(host.passesRun, (std::vector<int32_t>{0, 1, 2, 3}));
    // The cursor is shown and hidden once each and the progress display closed once, so a bake
    // leaves the host as it was.
    EXPECT_EQ(host.cursorShown, 1);
    EXPECT_EQ(host.cursorHidden, 1);
    EXPECT_EQ(host.progressClosed, 1);
}

TEST_F(LightmapBuilderTest, ASmallSceneBakesWithShadowsUnderTheBoxAndLogsItsCounts)
{
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    AddSquare(vertices, indices, -20, 0, -20, 40);
    Mesh& ground = PartsMesh(vertices, indices);
    vertices.clear();
    indices.clear();
    // Wide enough that the smoothing of the sheet leaves the middle of its shadow alone.
    AddBox(vertices, indices, Vec3(-8, 2, -8), 16);
    Mesh& box = PartsMesh(vertices, indices);
    vertices.clear();
    indices.clear();
    // Stands apart from the box and beyond the lamp's reach of 8, so that its four corners must
    // come out exactly like open ground.
    AddSquare(vertices, indices, 30, 0, 30, 4);
    Mesh& lit = ColoredMesh(vertices, indices);
    SceneOf({&ground, &box, &lit});
    host.lights.push_back(Lamp(Vec3(12, 3, 12), Vec3(1, 0.8f, 0.5f), 2, 8));
    host.bounds = Box(Vec3(-20, 0, -20), Vec3(34, 20, 34));

    LightmapBuilder builder(2, kSunDown, Vec3(0.3f, 0.3f, 0.3f), Vec3(0.8f, 0.8f, 0.8f));
    ASSERT_TRUE(builder.Build("bake", nullptr));
    ASSERT_EQ(builder.GetSheets().size(), 1u);
    EXPECT_EQ(ground.Material.LightmapTexture, builder.GetSheets()[0]);
    EXPECT_EQ(ground.Material.RenderMode, LightmappedModeFor(0));
    EXPECT_EQ(lit.Material.RenderMode, VertexLitModeFor(0));

    // Ground texels by world position through the ground's lightmap coordinates (u along x, v along z).
    const std::vector<float> uvs = UVsOf(ground);
    const std::vector<uint32_t> texels = TexelsOf(*builder.GetSheets()[0]);
    // uvs[0] and uvs[1] belong to the corner (-20, -20), uvs[4] is the u of the corner at x = 20
    // and uvs[3] the v of the one at z = 20. At two units a texel the ground is 20 texels wide
    // inside, so x = 0 lies ten texels right of its inner edge, wherever the chart was placed.
    auto groundTexel = [&](float x, float z) {
        const float s = (x + 20) / 40, t = (z + 20) / 40;
        const float u = uvs[0] + (uvs[4] - uvs[0]) * s;
        const float v = uvs[1] + (uvs[3] - uvs[1]) * t;
        return texels[static_cast<size_t>(v * 512) * 512 + static_cast<size_t>(u * 512)];
    };
    // The box shades x and z from -8 to 8, so (0, 0) is four texels from the nearest shadow edge.
    // Both this point and (-15, -15) are further than 8 units from the lamp, so they show the sun
    // and the ambient light alone.
    const uint32_t under = groundTexel(0, 0);
    const uint32_t outside = groundTexel(-15, -15);
    const uint32_t nearLamp = groundTexel(12, 12);
    EXPECT_LT(under & 0xFF, outside & 0xFF) << std::hex << under << " " << outside;
    // 0.61 x 255 = 155.55, stored as 0x9B; the shadowed texel is 0.25 x 255 = 63.75, stored as
    // 0x3F.
    EXPECT_EQ(outside, 0xFF9B9B9Bu) << std::hex << outside << ": (0.3 + 0.8 x 1.15) / 2";
    EXPECT_EQ(under, 0xFF3F3F3Fu) << std::hex << under << ": (0.3 + 0.8 x 0.25) / 2";
    // Red is in bits 16 to 23 of an ARGB texel. It is compared because the lamp is strongest in
    // red.
    EXPECT_GT((nearLamp >> 16) & 0xFF, (outside >> 16) & 0xFF) << "the lamp adds red";
    // The box's top lies in the sun.
    EXPECT_EQ(LitTexels(texels) > 100, true);

    // The vertex-lit square got the colour of the sun and the ambient light as well.
    MeshBufferLock<GfxVertexBuffer> colors(lit.Colors, D3DLOCK_READONLY);
    ASSERT_EQ(colors.CountOf<uint32_t>(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(colors.As<uint32_t>()[i], 0xFF9B9B9Bu);

    // The times are whole seconds, whatever they come to on this machine.
    const std::regex timeLine(R"(Lightmap build time: (\d+) seconds \(prep = (\d+), lighting = (\d+)\))");
    int timeLines = 0;
    for (const std::string& line : log->Lines()) {
        std::smatch match;
        if (std::regex_match(line, match, timeLine)) {
            ++timeLines;
            const int total = std::stoi(match[1]), prep = std::stoi(match[2]), lighting = std::stoi(match[3]);
            EXPECT_GE(total, prep);
            EXPECT_GE(total, lighting);
            // Each time is cut to whole seconds on its own, so the parts may lose up to one second
            // more than the total: 1.6 and 1.7 are logged as 1 and 1, their sum 3.3 as 3.
            EXPECT_LE(total, prep + lighting + 1);
        }
    }
    EXPECT_EQ(timeLines, 1) << LogText();
    // The counts in the log line's own order: chart triangles, then points, then casters.
    EXPECT_EQ(LogCount("14 lit verts (expected=14), 4 lit tris (expected=4), 16 shadow casters (expected=16)"), 1)
        << LogText();
}

TEST_F(LightmapBuilderTest, CancellingWhileCastersAreAddedCreatesNoSheetAndLogsNothing)
{
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    // Forty separate squares give 80 triangles, enough for the cancel to arrive while some are
    // still to be added.
    for (int i = 0; i < 40; ++i)
        AddSquare(vertices, indices, static_cast<float>(i), 0, 0, 0.5f);
    Mesh& mesh = PartsMesh(vertices, indices);
    SceneOf({&mesh});
    // Pass 2 adds the casters. The two counting passes are over by then, and the pass that lights
    // the meshes must not start.
    host.cancelInPass = 2;
    const int32_t counter = Resources::Get().GetGeneratedNameCounter();

    LightmapBuilder builder(2, kSunDown, Vec3(0.3f, 0.3f, 0.3f), Vec3(0.8f, 0.8f, 0.8f));
    EXPECT_FALSE(builder.Build("bake", nullptr));
    EXPECT_TRUE(builder.IsCancelled());
    EXPECT_TRUE(builder.GetSheets().empty());
    // The counter of generated names has not moved, so no sheet was created and then thrown away.
    EXPECT_EQ(Resources::Get().GetGeneratedNameCounter(), counter);
    EXPECT_LT(builder.GetCasters(), 80) << "the casters stop at the cancel";
    EXPECT_EQ(host.passesRun, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(LogCount("Lightmap build time"), 0);
    EXPECT_EQ(LogCount("lit verts"), 0);
    // The mesh keeps its state from before the bake: it has no lightmap coordinates that would
    // refer to a sheet that does not exist.
    EXPECT_EQ(mesh.LightmapUVs.Get(), nullptr);
    EXPECT_EQ(host.cursorHidden, 1);
    EXPECT_EQ(builder.UpdateProgress(), false);
    // Zero even in alpha, whereas a lit colour is opaque.
    EXPECT_EQ(builder.LightVertex(Vec3(), kUp, 1, true), 0u) << "no light once cancelled";
}

TEST_F(LightmapBuilderTest, ProgressMovesOnlyInStepsOfMoreThanTen)
{
    LightmapBuilder builder(1, kSunDown, Vec3(0.3f, 0.3f, 0.3f), Vec3(0.8f, 0.8f, 0.8f));
    host.scene = [](LightmapBuilder& b) {
        if (b.GetPass() == 1)
            b.AddExpected(0, 100, 0);
        // Pass 1 announces 100 points and pass 3 lights exactly that many, one a call, so progress
        // advances in single units.
        if (b.GetPass() == 3) {
            for (int i = 0; i < 100; ++i)
                b.LightVertex(Vec3(), kUp, 1, true);
        }
    };
    ASSERT_TRUE(builder.Build("bake", nullptr));
    EXPECT_EQ(builder.GetPoints(), 100);
    ASSERT_FALSE(host.positions.empty());
    // A position is reported once it is more than 10 past the last one, which gives 11, 22 and so
    // on up to 99: nine reports for 100 points.
    EXPECT_EQ(host.positions.front(), 11);
    for (size_t i = 1; i < host.positions.size(); ++i)
        EXPECT_EQ(host.positions[i] - host.positions[i - 1], 11);
    // The host pumps its messages once for each report, not for each point, which keeps the cost
    // out of the lighting loop.
    EXPECT_EQ(static_cast<int>(host.positions.size()), host.pumps);
}

// ---- Threads

TEST_F(LightmapBuilderTest, SheetsAreTheSameWhateverTheNumberOfThreads)
{
    // Builds fresh meshes and lamps for each bake, so no run sees what an earlier one wrote. The
    // result puts the texels first, then the lightmap coordinates, then the vertex colours.
    auto bake = [this](int32_t threads) {
        std::vector<MeshVertex> vertices;
        std::vector<uint16_t> indices;
        AddSquare(vertices, indices, -20, 0, -20, 40, kLeaning);
        Mesh& ground = PartsMesh(vertices, indices);
        vertices.clear();
        indices.clear();
        AddBox(vertices, indices, Vec3(-6, 1, -3), 7);
        AddBox(vertices, indices, Vec3(5, 4, 2), 5);
        Mesh& boxes = PartsMesh(vertices, indices);
        vertices.clear();
        indices.clear();
        AddSquare(vertices, indices, 30, 0, 30, 4, kLeaning);
        Mesh& coloured = ColoredMesh(vertices, indices);
        SceneOf({&ground, &boxes, &coloured});
        host.lights = {Lamp(Vec3(10, 3, 10), Vec3(1, 0.8f, 0.5f), 2, 12)};
        host.bounds = Box(Vec3(-20, 0, -20), Vec3(34, 10, 34));
        LightmapBuilder builder(3, Vec3(0.3f, -1.0f, 0.2f).Normalized(), Vec3(0.3f, 0.3f, 0.3f),
                                Vec3(0.8f, 0.8f, 0.8f));
        builder.SetThreadCount(threads);
        EXPECT_TRUE(builder.Build("bake", nullptr));
        std::vector<uint32_t> result = TexelsOf(*builder.GetSheets().back());
        // The coordinates are compared by their bits, so the smallest rounding difference between
        // thread counts counts as a failure.
        for (const Mesh* mesh : {&ground, &boxes}) {
            for (float uv : UVsOf(*mesh))
                result.push_back(std::bit_cast<uint32_t>(uv));
        }
        MeshBufferLock<GfxVertexBuffer> colors(coloured.Colors, D3DLOCK_READONLY);
        result.insert(result.end(), colors.As<uint32_t>(), colors.As<uint32_t>() + colors.CountOf<uint32_t>());
        return result;
    };
    const std::vector<uint32_t> one = bake(1);
    // The first 512 x 512 entries are the texels. Without this check, sheets that were all left
    // unlit would compare equal too.
    EXPECT_GT(LitTexels(std::vector<uint32_t>(one.begin(), one.begin() + 512 * 512)), 1000);
    EXPECT_EQ(bake(4), one);
    EXPECT_EQ(bake(0), one);
}

// The scene of many texels (a rolling ground and walls of every direction, their light varying texel by texel),
// with charts of one colour among them, a vertex-lit mesh, and large charts that overflow the first sheet: every
// sheet, sheet coordinate and colour is the same whether each mesh is lit in its turn on one thread or the meshes
// wait to be lit together on any number of threads.
TEST_F(LightmapBuilderTest, ManyTexelSheetsAreTheSameWhateverTheNumberOfThreads)
{
    // Built once and copied into new meshes by each bake, so all runs start from the same
    // geometry.
    const LightmapScene scene = ManyTexelLightmapScene(48, 100.0f);
    auto bake = [&](int32_t threads, bool wait) {
        // The old scene callback points at freed meshes from here on. SceneOf replaces it below,
        // before Build can run it.
        meshes.clear();
        std::vector<Mesh*> parts;
        std::vector<MeshVertex> vertices;
        std::vector<uint16_t> indices;
        for (size_t i = 0; i < scene.meshes.size(); ++i) {
            parts.push_back(&PartsMesh(scene.meshes[i].vertices, scene.meshes[i].indices));
            // Every fifth a square in the open: one colour, a shared tile, the area given back.
            if (i % 5 == 2) {
                vertices.clear();
                indices.clear();
                AddSquare(vertices, indices, 60.0f + static_cast<float>(i), 20.0f, 60.0f, 6.0f);
                parts.push_back(&PartsMesh(vertices, indices));
            }
        }
        vertices.clear();
        indices.clear();
        AddSquare(vertices, indices, -70, 1, -70, 8, kLeaning);
        Mesh& coloured = ColoredMesh(vertices, indices);
        parts.push_back(&coloured);
        // Two large bumpy grounds of 400 x 400 texels: the second does not fit beside the rest.
        const LightmapScene large = ManyTexelLightmapScene(0, 3200.0f);
        for (int big = 0; big < 2; ++big) {
            parts.push_back(&PartsMesh(large.meshes[static_cast<size_t>(big)].vertices,
                                       large.meshes[static_cast<size_t>(big)].indices));
        }
        SceneOf(parts);
        host.lights = {Lamp(Vec3(10, 3, 10), Vec3(1, 0.8f, 0.5f), 2, 12),
                       Lamp(Vec3(-20, 4, 5), Vec3(0.4f, 0.6f, 1), 3, 20)};
        host.bounds = Box(Vec3(-1620, -2, -1620), Vec3(1620, 24, 1620));
        // Quality 1: one sample a texel, so that two sheets of them bake quickly.
        LightmapBuilder builder(1, Vec3(0.4f, -1.0f, 0.3f).Normalized(), Vec3(0.3f, 0.3f, 0.35f),
                                Vec3(0.8f, 0.8f, 0.75f));
        builder.SetThreadCount(threads);
        builder.SetMeshesWait(wait);
        EXPECT_TRUE(builder.Build("bake", nullptr));
        std::vector<uint32_t> result;
        // All sheets are compared, in the order in which they were created, so a chart that lands
        // on another sheet shows up as well.
        for (Texture* sheet : builder.GetSheets()) {
            const std::vector<uint32_t> texels = TexelsOf(*sheet);
            result.insert(result.end(), texels.begin(), texels.end());
        }
        for (const Mesh* mesh : parts) {
            // The vertex-lit mesh has no lightmap coordinates to read; its light is in the colour
            // stream that is added below.
            if (mesh == &coloured)
                continue;
            for (float uv : UVsOf(*mesh))
                result.push_back(std::bit_cast<uint32_t>(uv));
        }
        MeshBufferLock<GfxVertexBuffer> colors(coloured.Colors, D3DLOCK_READONLY);
        result.insert(result.end(), colors.As<uint32_t>(), colors.As<uint32_t>() + colors.CountOf<uint32_t>());
        // Put last so that the caller can read the number of sheets with back().
        result.push_back(static_cast<uint32_t>(builder.GetSheets().size()));
        return result;
    };
    const std::vector<uint32_t> one = bake(1, false);
    ASSERT_GE(one.back(), 2u) << "the large grounds overflow the first sheet";
    // More than half of the first sheet's 262144 texels must be lit, which gives the threads a
    // real amount of work to share.
    EXPECT_GT(LitTexels(std::vector<uint32_t>(one.begin(), one.begin() + 512 * 512)), 150000);
    EXPECT_TRUE(bake(1, true) == one);
    EXPECT_TRUE(bake(4, true) == one);
    EXPECT_TRUE(bake(0, true) == one);
    // Several threads with each mesh still lit in its turn, which tests the sharing of work within
    // one mesh apart from the waiting.
    EXPECT_TRUE(bake(3, false) == one);
}

} // namespace
