// The lighting passes of Mesh: its part in each pass of the lightmap bake, vertex lighting and the intake of
// its triangles as shadow casters. Only the mesh's own colour and lightmap streams and its material change: the
// vertex and index buffers may be shared with copies of the mesh and are only read.

#include <algorithm>
#include <vector>

#include "engine/device/Device.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"

namespace {

// Limits a stored count to what the locked buffer holds. Negative counts give 0 before the cast
// could turn them into huge unsigned values.
uint32_t Usable(int32_t count, uint32_t held)
{
    return count <= 0 ? 0u : std::min(static_cast<uint32_t>(count), held);
}

} // namespace

// Called once for each pass of the builder, whose pass number picks the work: passes 0 and 1 only
// announce amounts, pass 2 hands over the shadow casters, and later passes do the lighting.
void Mesh::AttachLightmap(const Matrix& world, LightmapBuilder& builder)
{
    if (VertexCount <= 0)
        return;
    // Leftover indices that form no whole triangle are dropped: 10 indices count as 3 triangles.
    const int32_t triangles = std::max(IndexCount, 0) / 3;
    switch (builder.GetPass()) {
    case 0:
        builder.AddExpected(0, 0, triangles);
        break;
    case 1:
        // Parts is tested before Colors, as in the lighting pass, so a mesh that has both is
        // counted by its triangles and not by its vertices.
        if (Parts)
            builder.AddExpected(triangles, 0, 0);
        else if (Colors)
            builder.AddExpected(0, VertexCount, 0);
        else
            builder.AddExpected(0, 0, 0);
        break;
    case 2:
        AddShadowCasters(world, builder);
        break;
    default:
        if (Parts) {
            builder.LightMesh(*this, world);
            Material.SetRenderMode(LightmappedModeFor(Material.RenderMode));
        } else {
            // DiscardLightmap calls CreateColorStream, so Colors may be set afterwards. The second
            // test leaves the mesh unlit, with its render mode unchanged, if there is still no
            // stream.
            if (!Colors)
                DiscardLightmap();
            if (!Colors)
                return;
            ComputeVertexLighting(world, builder);
        }
        break;
    }
}

// Needs an existing colour stream, which AttachLightmap ensures before the call. Positions and
// normals are copied out in world space first, so the vertex buffer is no longer locked while the
// lights are evaluated.
void Mesh::ComputeVertexLighting(const Matrix& world, LightmapBuilder& builder)
{
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    {
        MeshBufferLock<GfxVertexBuffer> vertexLock(VertexBuffer, D3DLOCK_READONLY);
        const MeshVertex* vertices = vertexLock.As<const MeshVertex>();
        const uint32_t count = Usable(VertexCount, vertexLock.CountOf<MeshVertex>());
        positions.resize(count);
        normals.resize(count);
        Box box;
        for (uint32_t i = 0; i < count; ++i) {
            positions[i] = vertices[i].position.TransformCoord(world);
            box.Extend(positions[i]);
            normals[i] = vertices[i].normal.TransformNormal(world);
            // A scaling world matrix changes the length of a normal: a scale of 2 makes a unit
            // normal 2 long.
            normals[i].NormalizeVec3();
        }
        // The box now encloses every world-space vertex, so the lights are collected for this
        // mesh's extent before LightVertices runs.
        builder.CollectLights(box);
    }
    MeshBufferLock<GfxVertexBuffer> colorLock(Colors, 0);
    // The colour stream may be shorter than the vertex list, and LightVertices writes one 32-bit
    // colour per vertex.
    const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(positions.size()), colorLock.CountOf<uint32_t>());
    builder.LightVertices(positions.data(), normals.data(), static_cast<int32_t>(count), LightmapBuilder::kAllSamples,
                          true, colorLock.As<uint32_t>());
    Material.SetRenderMode(VertexLitModeFor(Material.RenderMode));
}

void Mesh::AddShadowCasters(const Matrix& world, LightmapBuilder& builder)
{
    // Joining both matrices first takes each vertex from mesh space to the builder's grid space in
    // one transform.
    const Matrix toGrid = world * builder.GetGridMatrix();
    MeshBufferLock<GfxVertexBuffer> vertexLock(VertexBuffer, D3DLOCK_READONLY);
    MeshBufferLock<GfxIndexBuffer> indexLock(IndexBuffer, D3DLOCK_READONLY);
    const MeshVertex* vertices = vertexLock.As<const MeshVertex>();
    const uint16_t* indices = indexLock.As<const uint16_t>();
    const uint32_t vertexCount = Usable(VertexCount, vertexLock.CountOf<MeshVertex>());
    const int32_t triangleCount = static_cast<int32_t>(Usable(IndexCount, indexLock.CountOf<uint16_t>()) / 3);
    if (vertexCount == 0 || triangleCount == 0)
        return;
    std::vector<Vec3> points(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i)
        points[i] = vertices[i].position.TransformCoord(toGrid);
    const int32_t pointCount = static_cast<int32_t>(vertexCount);
    if (!Parts) {
        builder.AddShadowCasters(points.data(), pointCount, indices, triangleCount);
        return;
    }
    const std::vector<MeshPart>& parts = *Parts;
    // Each part is handed over by its own call, so a cancelled bake stops between parts. Every
    // call passes the full point list, because the indices count from the mesh's first vertex and
    // not from the part's.
    for (size_t i = 0; i < parts.size() && !builder.IsCancelled(); ++i) {
        // A part ends where the next begins, and both ends are clamped to the triangles really
        // held. With parts starting at 0 and 12 and 20 triangles, the ranges are 0..12 and 12..20,
        // and the second starts at index 36.
        const int32_t first = std::min<int32_t>(parts[i].FirstTriangle, triangleCount);
        const int32_t end =
            i + 1 < parts.size() ? std::min<int32_t>(parts[i + 1].FirstTriangle, triangleCount) : triangleCount;
        if (end > first)
            builder.AddShadowCasters(points.data(), pointCount, indices + 3 * first, end - first);
    }
}
