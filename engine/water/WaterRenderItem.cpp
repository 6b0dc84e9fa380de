/*
 * Draws a queued water surface from the buffers it holds at draw time, under the matrix stored
 * when it was queued.
 */
#include "engine/water/WaterRenderItem.h"

#include "engine/device/Device.h"
#include "engine/render/DrawContext.h"
#include "engine/water/WaterSurface.h"

WaterRenderItem::WaterRenderItem(float key, const Matrix& transform, WaterSurface* surface)
    : matrix(transform), water(surface)
{
    sortKey = key;
}

void WaterRenderItem::Draw(DrawContext& context)
{
    // Fewer than three indices make no triangle, and the unsigned IndexCount - 2 below would wrap
    // for 0 or 1.
    if (!water || !water->VertexBuffer || water->IndexCount < 3)
        return;
    context.PushTransform(matrix, true);
    if (CurrentDevice)
        CurrentDevice->SetWaterAlpha(water->Material.Color.a);
    context.DrawMeshStrip(water->Material, water->VertexBuffer.Get(), water->IndexBuffer.Get(), water->VertexCount,
                          water->IndexCount - 2, nullptr, water->Colors.Get());
    context.PopTransform();
}
