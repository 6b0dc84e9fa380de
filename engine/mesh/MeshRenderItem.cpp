/*
 * Carries a mesh draw from queueing to flush: the constructor snapshots the transform and water
 * alpha, and Draw reinstates both before drawing.
 */
#include "engine/mesh/MeshRenderItem.h"

#include "engine/device/Device.h"
#include "engine/mesh/Mesh.h"
#include "engine/render/DrawContext.h"

MeshRenderItem::MeshRenderItem(float key, DrawContext& context, Mesh& itemMesh) : world(context.world), mesh(&itemMesh)
{
    sortKey = key;
    if (CurrentDevice)
        waterAlpha = CurrentDevice->GetWaterAlpha();
}

void MeshRenderItem::Draw(DrawContext& context)
{
    if (CurrentDevice)
        CurrentDevice->SetWaterAlpha(waterAlpha);
    context.PushTransform(world, true);
    // The index count is passed as triangles: 36 indices give 12.
    context.DrawMesh(mesh->Material, mesh->VertexBuffer.Get(), mesh->IndexBuffer.Get(),
                     static_cast<uint32_t>(mesh->VertexCount), static_cast<uint32_t>(mesh->IndexCount / 3),
                     mesh->LightmapUVs.Get(), mesh->Colors.Get());
    // Balances the push, so this transform does not leak into later draws.
    context.PopTransform();
}
