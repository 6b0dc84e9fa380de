// The drawing side of Mesh: skinning, immediate and deferred drawing, depth
// keys and screen rectangles through a draw context.

#include <algorithm>
#include <memory>

#include "core/math/Matrix.h"
#include "engine/device/Device.h"
#include "engine/draw/LineDrawing.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/mesh/MeshRenderItem.h"
#include "engine/model/Model.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"

namespace {

constexpr uint32_t kBoundsColor = 0xFFFFFFFFu;

// A count of zero or less is caught before the cast, because -1 would become 4294967295 and the
// minimum would then pick everything held. A count of 100 with 64 held gives 64.
uint32_t Usable(int32_t count, uint32_t held)
{
    return count <= 0 ? 0u : std::min(static_cast<uint32_t>(count), held);
}

} // namespace

// The first vertex stands for the whole mesh: the result is its z in view space, or 0 when there
// is no vertex to read.
float Mesh::DepthIn(const DrawContext& context) const
{
    if (VertexCount <= 0)
        return 0.0f;
    MeshBufferLock<GfxVertexBuffer> lock(VertexBuffer, D3DLOCK_READONLY);
    if (lock.CountOf<MeshVertex>() == 0)
        return 0.0f;
    const Matrix worldView = context.world * context.view;
    return lock.As<MeshVertex>()[0].position.TransformCoord(worldView).z;
}

// Grows the caller's rectangle by the area the mesh covers, so one rectangle can collect several
// meshes. On false it is left unchanged. A null rect only asks whether the mesh projects, and a
// null context takes the RectOfPointsInView path.
bool Mesh::GetScreenRect(const Matrix& world, ScreenRect* rect, DrawContext* context) const
{
    if (VertexCount <= 0)
        return false;
    MeshBufferLock<GfxVertexBuffer> lock(VertexBuffer, D3DLOCK_READONLY);
    const int count = static_cast<int>(Usable(VertexCount, lock.CountOf<MeshVertex>()));
    if (count == 0)
        return false;

    ScreenRect covered;
    const bool projected = context ? RectOfPoints(context->view, context->projection, context->viewport, world,
                                                  lock.Data(), count, covered)
                                   : RectOfPointsInView(world, lock.Data(), count, covered);
    if (!projected)
        return false;
    if (rect) {
        // An empty rectangle is replaced, not merged, since its zero corners would otherwise pull
        // the union towards the origin. Merging left..right 10..50 with 30..80 gives 10..80.
        if (rect->IsEmpty()) {
            *rect = covered;
        } else {
            rect->left = std::min(rect->left, covered.left);
            rect->top = std::min(rect->top, covered.top);
            rect->right = std::max(rect->right, covered.right);
            rect->bottom = std::max(rect->bottom, covered.bottom);
        }
    }
    return true;
}

// Poses the vertices from BindPose, never from the buffer's current contents, so repeated calls do
// not build on each other. The result goes into the vertex buffer itself.
void Mesh::Skin(DrawContext& context)
{
    if (!SkinWeights || !BindPose || VertexCount <= 0)
        return;
    MeshBufferLock<GfxVertexBuffer> lock(VertexBuffer, 0);
    MeshVertex* vertices = lock.As<MeshVertex>();
    // The weights and the bind pose are separate lists that may differ in length from the buffer,
    // so the shortest one sets the limit. Vertices beyond it keep what they hold.
    const uint32_t count =
        std::min({Usable(VertexCount, lock.CountOf<MeshVertex>()), static_cast<uint32_t>(SkinWeights->size()),
                  static_cast<uint32_t>(BindPose->size())});
    const std::vector<Matrix>& palette = context.bonePalette;
    // A bone the palette does not hold stays in place (identity), so a
    // damaged bone index never reads beyond the palette.
    static const Matrix identity;
    auto bone = [&palette](uint8_t index) -> const Matrix& {
        return index < palette.size() ? palette[index] : identity;
    };

    for (uint32_t i = 0; i < count; ++i) {
        const SkinWeight& w = (*SkinWeights)[i];
        const MeshVertex& rest = (*BindPose)[i];
        const float weights[4] = {w.w0, w.w1, w.w2, w.W3()};
        const uint8_t bones[4] = {w.b0, w.b1, w.b2, w.b3};
        Vec3 position;
        Vec3 normal;
        // Each bone transforms the rest vertex by itself and the results are blended by weight.
        // Two bones at weight 0.5 that shift x by 2 and by 4 shift the vertex by 3.
        for (int k = 0; k < 4; ++k) {
            const Matrix& m = bone(bones[k]);
            position += rest.position.TransformCoord(m) * weights[k];
            normal += rest.normal.TransformNormal(m) * weights[k];
        }
        vertices[i].position = position;
        vertices[i].normal = normal;
    }
}

void Mesh::Draw(DrawContext& context)
{
    if (VertexCount <= 0)
        return;
    // A skinned mesh is posed for this moment and is never queued; during the
    // flush every mesh draws at once, in the flush's order.
    if (!SkinWeights && !RenderList::Get().flushing &&
        (SortMode == kSortAlways || (SortMode == kSortWhenTransparent && Material.IsTransparent()))) {
        // The sort depth is computed here, from the world and view matrices the context holds at
        // the time of queueing.
        context.AddRenderItem(std::make_unique<MeshRenderItem>(DepthIn(context), context, *this));
        return;
    }
    // This has to precede DrawMesh, which draws from the same vertex buffer that Skin writes.
    if (SkinWeights && BindPose)
        Skin(context);
    // The index count becomes a triangle count here. The lightmap coordinate and colour streams
    // are optional, and a mesh without one passes null for it.
    context.DrawMesh(Material, VertexBuffer.Get(), IndexBuffer.Get(), static_cast<uint32_t>(VertexCount),
                     static_cast<uint32_t>(IndexCount / 3), LightmapUVs.Get(), Colors.Get());
    // Only a mesh drawn at once shows the debug overlays; a queued one never does.
    if (Model::DebugFlags & kDebugVertexNormals)
        DrawVertexNormals(context, VertexBuffer.Get());
    if (Model::DebugFlags & kDebugBounds)
        DrawBoxWireframe(Bounds, kBoundsColor);
}
