/*
 * Stands in the scene's draw order as a fixed, unselectable object and hands its draw call to
 * whichever terrain the scene holds.
 */
#include "objects/terrain/RenderTerrainLMap.h"

#include "app/document/Settings.h"
#include "app/document/objects/SceneHost.h"
#include "objects/terrain/Terrain.h"

RenderTerrainLMap::RenderTerrainLMap(const ObjectHandle& ownHandle) : Object(ownHandle)
{
    SetFlags(kFlagOnePerScene);
    const Settings* settings = Settings::Get();
    const float size = settings ? settings->terrainSize : Terrain::kDefaultSize;
    // Flat at y = 0 and set only here, so later changes to the setting or the heights don't reach
    // it.
    bounds = Box(Vec3(0.0f, 0.0f, 0.0f), Vec3(size, 0.0f, size));
}

void RenderTerrainLMap::Draw(DrawContext& context)
{
    // Looked up at each draw, so no terrain pointer is kept; without a terrain nothing is drawn.
    if (auto* terrain = SceneTerrain())
        terrain->DrawLightmapPass(context);
}

uint32_t RenderTerrainLMap::GetRenderPriority() const
{
    return kRenderPriority;
}

const Box& RenderTerrainLMap::GetBounds()
{
    return bounds;
}

Matrix RenderTerrainLMap::GetTransform()
{
    return Matrix::Identity();
}

void RenderTerrainLMap::SetTransform(const Matrix&) {}

void RenderTerrainLMap::SetSelected(bool) {}

bool RenderTerrainLMap::IsSelected() const
{
    return false;
}
