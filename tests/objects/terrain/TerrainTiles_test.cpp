// The terrain's tiles and shading: levels of detail by flatness and walkthrough distance, strip and seam sizes,
// the buffer pools under more visible tiles than they hold, the borders and frame line, the snap grid and the
// samples' brightness by the time of day.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "core/io/DataFileSystem.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/resources/Texture.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Resources.h"
#include "objects/terrain/Terrain.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/LogCapture.h"
#include "tests/app/document/SceneTestSupport.h"
#include "tests/objects/terrain/HeadlessTerrainFixture.h"

namespace {

class TerrainTilesTest : public HeadlessTerrainFixture
{
protected:
    // A bump of the height (world units) in the middle of a tile, its corners left at 0.
    void Bump(int tx, int tz, float height)
    {
        int16_t* heights = terrain->GetHeights();
        const int x = 32 * tx + 16, z = 32 * tz + 16;
        heights[z * terrain->GetWidth() + x] = static_cast<int16_t>(16.0f * height);
        terrain->ComputeTileLod(tx, tz);
    }
    // One frame of the terrain seen from straight above the lot's middle.
    void DrawTopDown()
    {
        ViewMatrix camera;
        camera.LookAt(Vec3(1344, 3000, 1344), Vec3(1344, 0, 1344), Vec3(0, 0, 1));
        Matrix projection;
        Matrix::SetPerspective(projection, 1.2f, 1.0f, 6.0f, 30000.0f);
        device->ClearCalls();
        DrawContext context(camera, projection, ScreenRect(0, 0, 512, 512));
        terrain->Draw(context);
        context.FlushRenderItems();
    }
};

} // namespace

TEST_F(TerrainTilesTest, FlatnessGivesTheLevelOfDetail)
{
    struct Case
    {
        float bump;
        int flatLod;
        int minLod;
    } cases[] = {{0.0f, 0, 0}, {2.9f, 0, 0}, {4.0f, 1, 0}, {10.0f, 2, 0}, {19.0f, 2, 2}, {-19.0f, 2, 2}};
    for (const Case& c : cases) {
        Bump(3, 4, c.bump);
        const Terrain::Tile& tile = terrain->Tiles()[static_cast<size_t>(terrain->TileIndex(3, 4))];
        EXPECT_EQ(tile.flatLod, c.flatLod) << c.bump;
        EXPECT_EQ(tile.minLod, c.minLod) << c.bump;
    }
}

TEST_F(TerrainTilesTest, WalkthroughDistancesLowerTheLevel)
{
    struct Case
    {
        int flatLod;
        float distance;
        int lod;
    } cases[] = {{2, 599, 2}, {2, 601, 1}, {2, 899, 1}, {2, 901, 0}, {1, 899, 1}, {1, 901, 0}, {0, 10, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Terrain::LodForDistance(c.flatLod, c.distance * c.distance), c.lod) << c.flatLod << " " << c.distance;
}

TEST_F(TerrainTilesTest, StripAndSeamSizes)
{
    EXPECT_EQ(Terrain::WholeStripIndexCount(0), 46);
    EXPECT_EQ(Terrain::WholeStripIndexCount(1), 574);
    EXPECT_EQ(Terrain::InnerStripIndexCount(1), 446);
    EXPECT_EQ(Terrain::WholeStripIndexCount(2), 2174);
    EXPECT_EQ(Terrain::InnerStripIndexCount(2), 1918);
    EXPECT_EQ(Terrain::SeamIndexCount(1, 1), 34);
    EXPECT_EQ(Terrain::SeamIndexCount(1, 0), 32);
    EXPECT_EQ(Terrain::SeamIndexCount(2, 2), 66);
    EXPECT_EQ(Terrain::SeamIndexCount(2, 1), 64);
    EXPECT_EQ(Terrain::SeamIndexCount(2, 0), 64);
}

TEST_F(TerrainTilesTest, AFlatTerrainDrawsEveryTileWholeAtLevelZero)
{
    DrawTopDown();
    EXPECT_EQ(terrain->GetTilesDrawn(), 196);
    int strips = 0;
    for (const DeviceCall& call : device->CallsNamed("DrawIndexedTriStrip")) {
        ++strips;
        if (strips <= 196) {
            ASSERT_EQ(call.ints.size(), 2u);
            EXPECT_EQ(call.ints[0], 25);
            EXPECT_EQ(call.ints[1], 44);
        }
    }
    // The tiles, then the four borders.
    EXPECT_EQ(strips, 196 + 4);
    // The frame line around the grid at height 1, in black.
    const std::vector<DeviceCall> lines = device->CallsNamed("DrawLineStrip");
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].lineVertices.size(), 5u);
    EXPECT_EQ(lines[0].lineVertices[2].x, 2688.0f);
    EXPECT_EQ(lines[0].lineVertices[2].y, 1.0f);
    EXPECT_EQ(lines[0].lineVertices[2].color, 0xFF000000u);
}

TEST_F(TerrainTilesTest, ARoughTileBesideFlatOnesDrawsItsInnerGridAndSeams)
{
    Bump(5, 5, 12.0f);
    DrawTopDown();
    std::vector<int64_t> triangles;
    for (const DeviceCall& call : device->CallsNamed("DrawIndexedTriStrip"))
        if (call.ints.size() == 2 && call.ints[0] == 1089)
            triangles.push_back(call.ints[1]);
    // The inner grid, then a level 2 to 0 seam on each of the four sides.
    EXPECT_EQ(triangles, (std::vector<int64_t>{1916, 62, 62, 62, 62}));
}

// A frame drawn fast during a drag (the settings' boxes-only bit, as the viewport raises it on the software device)
// draws every tile at level 0, except those too rough for it; the next frame draws them at their own levels again.
TEST_F(TerrainTilesTest, AFastFrameDrawsTheTilesAtLevelZeroButTheVeryRoughOnes)
{
    Bump(5, 5, 12.0f);
    Bump(7, 7, 19.0f);
    const int medium = terrain->TileIndex(5, 5);
    const int veryRough = terrain->TileIndex(7, 7);
    for (const bool fast : {true, false, true}) {
        SCOPED_TRACE(fast);
        settings->drawingFlags = fast ? Settings::kDrawBoxesOnly : 0u;
        DrawTopDown();
        EXPECT_EQ(terrain->GetTilesDrawn(), 196);
        EXPECT_EQ(terrain->Tiles()[static_cast<size_t>(medium)].drawLod, fast ? 0 : 2);
        EXPECT_EQ(terrain->Tiles()[static_cast<size_t>(veryRough)].drawLod, 2);
        int whole = 0;
        for (const DeviceCall& call : device->CallsNamed("DrawIndexedTriStrip"))
            whole += call.ints.size() == 2 && call.ints[0] == 25 ? 1 : 0;
        EXPECT_EQ(whole, fast ? 195 : 194);
    }
    settings->drawingFlags = 0;
}

TEST_F(TerrainTilesTest, MoreVisibleRoughTilesThanBuffersDrawEachOnceAFrame)
{
    // 70 tiles of full detail, 6 more than the pool of level 2 holds.
    for (int tz = 0; tz < 7; ++tz)
        for (int tx = 0; tx < 10; ++tx)
            Bump(tx, tz, 30.0f);
    DrawTopDown();
    EXPECT_EQ(terrain->GetTilesDrawn(), 196);
    const int64_t afterFirst = terrain->GetBufferFills();
    for (int frame = 0; frame < 3; ++frame) {
        const int64_t before = terrain->GetBufferFills();
        DrawTopDown();
        EXPECT_EQ(terrain->GetTilesDrawn(), 196);
        // Tiles that kept their buffers draw first; only the six without one take over the least recently drawn.
        EXPECT_EQ(terrain->GetBufferFills() - before, 6) << frame;
    }
    EXPECT_GE(afterFirst, 70);
    int rough = 0;
    for (const Terrain::Tile& tile : terrain->Tiles())
        rough += tile.drawLod == 2;
    EXPECT_EQ(rough, 70);
}

TEST_F(TerrainTilesTest, TheSnapGridHas57And57LinesAtHalfAUnit)
{
    settings->gridSize = 48.0f;
    const std::vector<Terrain::Vertex> lines = terrain->BuildGridLines(0xFFFFFFFFu);
    ASSERT_EQ(lines.size(), 2u * (57 + 57));
    for (const Terrain::Vertex& v : lines)
        EXPECT_EQ(v.y, 0.5f);
    // A damaged size reads as 1.
    for (float bad : {0.0f, -4.0f, std::nanf("")}) {
        settings->gridSize = bad;
        EXPECT_EQ(terrain->BuildGridLines(0xFFFFFFFFu).size(), 2u * (2689 + 2689)) << bad;
    }
}

TEST_F(TerrainTilesTest, TheLightmapPassDrawsTheGridOnlyOutsideTheWalkthroughWithGridSnap)
{
    settings->gridSize = 48.0f;
    // Near enough that every line lies well apart from the next on the screen.
    ViewMatrix camera;
    camera.LookAt(Vec3(1344, 2000, 1344), Vec3(1344, 0, 1344), Vec3(0, 0, 1));
    Matrix projection;
    Matrix::SetPerspective(projection, 1.2f, 1.0f, 6.0f, 30000.0f);
    struct Case
    {
        bool snap;
        bool walkthrough;
        size_t lists;
    } cases[] = {{true, false, 1}, {false, false, 0}, {true, true, 0}};
    for (const Case& c : cases) {
        settings->gridSnap = c.snap;
        scene->SetLiveviewRunning(c.walkthrough);
        device->ClearCalls();
        DrawContext context(camera, projection, ScreenRect(0, 0, 512, 512));
        terrain->DrawLightmapPass(context);
        const std::vector<DeviceCall> lists = device->CallsNamed("DrawLineList");
        EXPECT_EQ(lists.size(), c.lists);
        if (!lists.empty()) {
            EXPECT_EQ(lists[0].lineVertices.size(), 2u * (57 + 57));
        }
    }
    scene->SetLiveviewRunning(false);
}

// Seen by a view, the grid's lines thin out where they would lie closer than six pixels on the screen, keeping the
// lines whose numbers are multiples of the power of two that keeps them apart there. From above, near, every line is
// whole; far off, one line in two or four. Across the lot from eye height, the lines across the view that lie near
// the eye are whole, and towards the far edge none is left (there some fifty of them would meet within a few rows),
// while lines along the view reach it.
TEST_F(TerrainTilesTest, TheSnapGridThinsWhereItsLinesWouldCrowdOnTheScreen)
{
    settings->gridSize = 48.0f;
    struct Case
    {
        const char* view;
        Vec3 eye;
        Vec3 at;
        Vec3 up;
        // Whole lines of constant x and of constant z, at least and at most.
        int fewestX, mostX, fewestZ, mostZ;
        // Pieces of lines of constant z beyond z = 2000, at most (-1: any).
        int mostFarZ;
    } cases[] = {
        {"near above", Vec3(1344, 2000, 1344), Vec3(1344, 0, 1344), Vec3(0, 0, 1), 57, 57, 57, 57, -1},
        {"far above", Vec3(1344, 9000, 1344), Vec3(1344, 0, 1344), Vec3(0, 0, 1), 15, 29, 15, 29, -1},
        {"across", Vec3(1344, 60, 200), Vec3(1344, 60, 2400), Vec3(0, 1, 0), 3, 57, 10, 30, 0},
    };
    Matrix projection;
    Matrix::SetPerspective(projection, 1.2f, 1.0f, 6.0f, 30000.0f);
    const float g = settings->gridSize;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        ViewMatrix camera;
        camera.LookAt(c.eye, c.at, c.up);
        DrawContext context(camera, projection, ScreenRect(0, 0, 512, 512));
        const std::vector<Terrain::Vertex> lines = terrain->BuildGridLines(0xFFFFFFFFu, &context);
        ASSERT_EQ(lines.size() % 2, 0u);
        int wholeX = 0, wholeZ = 0, farZ = 0;
        for (size_t i = 0; i < lines.size(); i += 2) {
            const Terrain::Vertex& a = lines[i];
            const Terrain::Vertex& b = lines[i + 1];
            EXPECT_EQ(a.y, 0.5f);
            const bool constantX = a.x == b.x;
            ASSERT_TRUE(constantX || a.z == b.z);
            const float along = constantX ? std::fabs(b.z - a.z) : std::fabs(b.x - a.x);
            if (along >= 2688.0f - 0.01f)
                (constantX ? wholeX : wholeZ) += 1;
            farZ += !constantX && a.z > 2000.0f ? 1 : 0;
            // Every kept line stands on the grid.
            const float position = constantX ? a.x : a.z;
            EXPECT_NEAR(std::fmod(position, g), 0.0f, 1e-3f) << position;
        }
        EXPECT_GE(wholeX, c.fewestX);
        EXPECT_LE(wholeX, c.mostX);
        EXPECT_GE(wholeZ, c.fewestZ);
        EXPECT_LE(wholeZ, c.mostZ);
        if (c.mostFarZ >= 0) {
            EXPECT_LE(farZ, c.mostFarZ);
        }
    }
}

TEST_F(TerrainTilesTest, ALevelSampleGetsDiffusePlusAmbientAndASteepFaceTheAmbient)
{
    const TimeOfDayPreset& preset = settings->GetTimeOfDayPreset();
    const float ambient = 0.3f * preset.ambient[0] + 0.59f * preset.ambient[1] + 0.11f * preset.ambient[2];
    const float diffuse = 0.3f * preset.diffuse[0] + 0.59f * preset.diffuse[1] + 0.11f * preset.diffuse[2];
    terrain->ComputeVertexShade();
    const int w = terrain->GetWidth();
    EXPECT_EQ(terrain->Shade()[static_cast<size_t>(100 * w + 100)],
              static_cast<int>(255.0f * std::min(diffuse + ambient, 1.0f)));
    // A cliff: the sample beside it faces sideways.
    int16_t* heights = terrain->GetHeights();
    for (int z = 0; z < w; ++z)
        for (int x = 201; x < w; ++x)
            heights[z * w + x] = 32000;
    terrain->ComputeVertexShade();
    EXPECT_NEAR(terrain->Shade()[static_cast<size_t>(100 * w + 200)], static_cast<int>(255.0f * ambient), 1.0);
    // The outer ring and the borders get the level value.
    EXPECT_EQ(terrain->Shade()[0], static_cast<int>(255.0f * std::min(diffuse + ambient, 1.0f)));
}

TEST_F(TerrainTilesTest, ATimeOfDayChangeShadesTheTerrainAgain)
{
    settings->SetTimeOfDay(1);
    const uint8_t morning = terrain->Shade()[static_cast<size_t>(100 * terrain->GetWidth() + 100)];
    settings->SetTimeOfDay(5);
    const TimeOfDayPreset& evening = settings->GetTimeOfDayPreset();
    const float ambient = 0.3f * evening.ambient[0] + 0.59f * evening.ambient[1] + 0.11f * evening.ambient[2];
    const float diffuse = 0.3f * evening.diffuse[0] + 0.59f * evening.diffuse[1] + 0.11f * evening.diffuse[2];
    const uint8_t later = terrain->Shade()[static_cast<size_t>(100 * terrain->GetWidth() + 100)];
    EXPECT_EQ(later, static_cast<int>(255.0f * std::min(diffuse + ambient, 1.0f)));
    EXPECT_NE(later, morning);
}

namespace {

// A builder over the grid's box with the sun from above and to the side, at pass 3 (the lighting pass).
std::unique_ptr<LightmapBuilder> LightingBuilder(Terrain& terrain, int threads)
{
    auto builder =
        std::make_unique<LightmapBuilder>(1, Vec3(0.3f, -1.0f, 0.2f), Vec3(0.3f, 0.3f, 0.3f), Vec3(0.7f, 0.7f, 0.7f));
    builder->SetThreadCount(threads);
    builder->CreateGrid(Box(Vec3(0, -10, 0), Vec3(terrain.GetExtent().x, 100, terrain.GetExtent().z)));
    builder->SetPass(3);
    return builder;
}

} // namespace

TEST_F(TerrainTilesTest, ShadowQualityGivesTheLightmapSizeAndBlurs)
{
    struct Case
    {
        int32_t quality;
        int size;
        int blurs;
    } cases[] = {{1, 256, 3}, {2, 512, 6}, {3, 1024, 9}, {7, 256, 3}, {0, 256, 3}, {-1, 256, 3}};
    for (const Case& c : cases) {
        const Terrain::LightmapSize size = Terrain::LightmapSizeFor(c.quality);
        EXPECT_EQ(size.size, c.size) << c.quality;
        EXPECT_EQ(size.blurPasses, c.blurs) << c.quality;
    }
}

TEST_F(TerrainTilesTest, LightmapTexelsOverTheOuterRingStayTheKeyAndPooledBakesMatchOneThread)
{
    for (int x = 0; x < terrain->GetWidth(); x += 3)
        terrain->GetHeights()[200 * terrain->GetWidth() + x] = 400;
    std::unique_ptr<LightmapBuilder> pooled = LightingBuilder(*terrain, 0);
    std::unique_ptr<LightmapBuilder> alone = LightingBuilder(*terrain, 1);
    const Terrain::LightmapSize size = Terrain::LightmapSizeFor(1);
    const std::vector<uint32_t> a = terrain->BakeLightmapTexels(*pooled, size);
    const std::vector<uint32_t> b = terrain->BakeLightmapTexels(*alone, size);
    ASSERT_EQ(a.size(), 256u * 256u);
    EXPECT_EQ(a, b);
    // Row 0 and column 0 lie over the outer ring (448 samples over 256 texels).
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(a[static_cast<size_t>(i)], 0x007F7F7Fu) << i;
        EXPECT_EQ(a[static_cast<size_t>(i) * 256], 0x007F7F7Fu) << i;
    }
    EXPECT_NE(a[100 * 256 + 100], 0x007F7F7Fu);
    EXPECT_EQ(a[100 * 256 + 100] >> 24, 0xFFu);
}

TEST_F(TerrainTilesTest, BakesMakeNewlyNamedLightmapsAndACancelledOneLeavesTheShading)
{
    settings->shadowQuality = 1;
    terrain->ComputeVertexShade();
    const std::vector<uint8_t> shaded = terrain->Shade();
    std::unique_ptr<LightmapBuilder> cancelled = LightingBuilder(*terrain, 1);
    cancelled->Cancel();
    terrain->ComputeLighting(*cancelled);
    EXPECT_EQ(terrain->GetLightmap(), nullptr);
    EXPECT_EQ(terrain->Shade(), shaded);

    std::vector<std::string> names;
    for (int bake = 0; bake < 2; ++bake) {
        std::unique_ptr<LightmapBuilder> builder = LightingBuilder(*terrain, 0);
        terrain->ComputeLighting(*builder);
        ASSERT_NE(terrain->GetLightmap(), nullptr);
        ASSERT_NE(terrain->GetBorderLightmap(), nullptr);
        EXPECT_EQ(terrain->GetLightmap()->GetWidth(), 256);
        names.push_back(terrain->GetLightmap()->GetName());
    }
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind("$TerrainLMap_", 0), 0u);
    EXPECT_LT(std::stoi(names[0].substr(13)), std::stoi(names[1].substr(13)));
    for (uint8_t value : terrain->Shade())
        ASSERT_EQ(value, 255);
    terrain->ReleaseLighting();
    EXPECT_EQ(terrain->GetLightmap(), nullptr);
}

TEST_F(TerrainTilesTest, WithoutADetailPictureAFadedTextureOfTheDetailNameIsMade)
{
    Texture* ground = Resources::GetTexture("data\\default\\default.jpg");
    terrain->UpdateDetailTextures(ground);
    ASSERT_NE(terrain->GetNearDetailTexture(), nullptr);
    EXPECT_EQ(terrain->GetNearDetailTexture()->GetName(), "data\\default\\detail\\default~d.jpg");
    EXPECT_EQ(terrain->GetNearDetailTexture()->GetWidth(), ground->GetWidth());
}
