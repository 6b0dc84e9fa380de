// The terrain's lightmaps: one texture over the whole grid and a small one for the flat border, baked by the
// walkthrough's lightmap build, and the lightmap pass that draws them over the ground-covering layers.

#include <algorithm>
#include <string>
#include <cstring>
#include <vector>

#include "app/base/App.h"
#include "app/document/Settings.h"
#include "app/document/objects/SceneHost.h"
#include "core/image/ImageUtils.h"
#include "core/io/Resource.h"
#include "engine/device/Device.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Texture.h"
#include "objects/terrain/Terrain.h"

Terrain::LightmapSize Terrain::LightmapSizeFor(int32_t shadowQuality)
{
    switch (shadowQuality) {
    case 2:
        return {512, 6};
    case 3:
        return {1024, 9};
    default:
        return {256, 3};
    }
}

std::vector<uint32_t> Terrain::BakeLightmapTexels(LightmapBuilder& builder, const LightmapSize& lightmap)
{
    const int size = lightmap.size;
    std::vector<uint32_t> texels(static_cast<size_t>(size) * static_cast<size_t>(size), kKeyColor);
    std::vector<Vec3> positions, normals;
    std::vector<size_t> slots;
    // The lit texels' rectangle: rows and columns that map to the outer ring of samples stay the key colour and
    // are left out of the blur, so it never smears them into the lit texels.
    int rowFirst = size, rowLast = -1, columnFirst = size, columnLast = -1;
    for (int r = 0; r < size; ++r) {
        const int gz = static_cast<int>(static_cast<int64_t>(r) * height / size);
        if (gz < 1 || gz >= height - 1)
            continue;
        for (int c = 0; c < size; ++c) {
            const int gx = static_cast<int>(static_cast<int64_t>(c) * width / size);
            if (gx <= 0 || gx >= width - 1)
                continue;
            const int index = gz * width + gx;
            positions.emplace_back(static_cast<float>(gx) * cellSize,
                                   static_cast<float>(heights[static_cast<size_t>(index)]) / 16.0f,
                                   static_cast<float>(gz) * cellSize);
            normals.push_back(CellNormal(index));
            slots.push_back(static_cast<size_t>(r) * static_cast<size_t>(size) + static_cast<size_t>(c));
            rowFirst = std::min(rowFirst, r);
            rowLast = std::max(rowLast, r);
            columnFirst = std::min(columnFirst, c);
            columnLast = std::max(columnLast, c);
        }
    }
    // All texels at once: their samples are shared out to the builder's workers in large chunks.
    std::vector<uint32_t> colors(positions.size(), 0);
    builder.LightVertices(positions.data(), normals.data(), static_cast<int32_t>(positions.size()),
                          LightmapBuilder::kAllSamples, true, colors.data());
    for (size_t i = 0; i < slots.size(); ++i)
        texels[slots[i]] = colors[i];
    if (builder.IsCancelled())
        return {};
    if (rowLast >= rowFirst && columnLast >= columnFirst) {
        const ScreenRect lit(columnFirst, rowFirst, columnLast + 1, rowLast + 1);
        std::vector<uint32_t> scratch(texels.size());
        for (int pass = 0; pass < lightmap.blurPasses; ++pass)
            KeyColorBoxFilter(texels.data(), size, size, lit, false, false, scratch.data());
    }
    return texels;
}

namespace {

// A one-level 32-bit texture named by the prefix and the application's next generated number, filled with the
// texels.
Texture* MakeLightmapTexture(const std::string& prefix, int size, const std::vector<uint32_t>& texels)
{
    const std::string name = prefix + std::to_string(App::Get().NextGeneratedNameNumber());
    Texture* texture =
        App::CreateTexture(name, static_cast<uint32_t>(size), static_cast<uint32_t>(size), 1, D3DFMT_A8R8G8B8);
    if (!texture)
        return nullptr;
    uint32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(texture->Lock(0, &pitch, 0));
    if (bits) {
        for (int y = 0; y < size; ++y)
            std::memcpy(bits + static_cast<size_t>(y) * pitch, &texels[static_cast<size_t>(y) * size],
                        static_cast<size_t>(size) * 4);
        texture->Unlock(0);
    }
    return texture;
}

} // namespace

void Terrain::ComputeLighting(LightingJob& job)
{
    auto* builder = dynamic_cast<LightmapBuilder*>(&job);
    if (!builder)
        return;
    const Settings* settings = Settings::Get();
    const LightmapSize lightmap = LightmapSizeFor(settings ? settings->shadowQuality : 0);
    if (job.GetPass() == 1) {
        // Every texel is lit as one point.
        builder->AddExpected(0, lightmap.size * lightmap.size, 0);
        return;
    }
    if (job.GetPass() != 3)
        return;
    builder->CollectLights(bounds);
    const std::vector<uint32_t> texels = BakeLightmapTexels(*builder, lightmap);
    // A cancelled bake leaves the vertex shading: no half-lit map is ever shown.
    if (builder->IsCancelled() || texels.empty())
        return;
    const uint32_t border =
        builder->LightVertex(Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), LightmapBuilder::kAllSamples, false);
    if (builder->IsCancelled())
        return;
    Texture* map = MakeLightmapTexture("$TerrainLMap_", lightmap.size, texels);
    Texture* borderMap = MakeLightmapTexture("$TerrainBorderLMap_", 4, std::vector<uint32_t>(16, border));
    AssignResource(terrainLightmap, map);
    AssignResource(borderLightmap, borderMap);
    std::fill(shade.begin(), shade.end(), uint8_t{255});
    for (Tile& tile : tiles)
        ReleaseTileBuffer(tile);
}

void Terrain::ReleaseLighting()
{
    AssignResource(terrainLightmap, static_cast<Texture*>(nullptr));
    AssignResource(borderLightmap, static_cast<Texture*>(nullptr));
}

void Terrain::DrawLightmapPass(DrawContext& context)
{
    Device* device = CurrentDevice;
    if (!device || device->GetCaptureState() == CaptureCaptured)
        return;
    const Settings* settings = Settings::Get();
    const bool walkthrough = SceneHost::Get().IsWalkthroughRunning();
    if (!walkthrough && settings && settings->gridSnap && device->GetCaptureState() == CaptureNone)
        DrawGrid(context);
    if (!terrainLightmap || width < 2)
        return;
    context.ApplyWorld(Matrix::Identity());
    device->SetTexture0(terrainLightmap);
    device->SetTexture1(farDetailTexture);
    device->SetWorldToUV(groundMapping);
    device->SetWorldToDetailUV(detailMapping);
    device->SetWorldToLMapUV(wholeMapping);
    device->SetRenderMode(RenderModeTerrainLmap1);
    const bool picture = settings && settings->IsBackPictureEnabled();
    DrawTiles(context, GridRect(0, 0, tilesX, tilesZ), true);
    if (!picture) {
        device->SetTexture0(borderLightmap);
        DrawBorders(context);
    }
}
