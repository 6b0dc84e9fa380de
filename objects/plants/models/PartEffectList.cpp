/*
 * Makes water, bird perches and ripple sources from the marker parts of a placed model. Create
 * sorts the parts by name prefix; each pool part becomes a PartWaterSurface, whose BuildFrom
 * copies the part's triangles into world space, lays a regular grid over their box and hides the
 * grid vertices that miss the triangles. Picks and drops then go from the list to the surfaces,
 * which share the same box and triangles. The geometry is fixed when Create runs, so a model that
 * moves needs Create again.
 */
#include "objects/plants/models/PartEffectList.h"

#include <algorithm>
#include <cmath>

#include "app/document/PerchList.h"
#include "core/base/ClassTable.h"
#include "core/base/Control.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/image/ImageUtils.h"
#include "core/text/TextUtils.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/water/WaterRippleTarget.h"

namespace {

// The water's grid runs two units a vertex; its texture repeats every 48 units.
constexpr float kUnitsPerVertex = 2.0f;
constexpr float kTextureRepeat = 48.0f;
// The part's triangles are looked for this far above and below a point of the water.
constexpr float kProbeHeight = 10.0f;
// A pick meets the water's box stretched this far up and down.
constexpr float kPickReach = 1200.0f;
// The edge of the shown water is softened by so many passes.
constexpr int kSmoothPasses = 8;
constexpr int kSmoothThreshold = 2;
constexpr uint32_t kShown = 0xFFFFFFFFu;
constexpr uint32_t kHidden = 0x00FFFFFFu;

bool HitsPart(const std::vector<Vec3>& points, const std::vector<uint16_t>& indices, const Vec3& at)
{
    // The ray starts 10 units above the point and runs 20 down, so it finds triangles from 10
    // above to 10 below. On a grid point, which lies at the part's lowest height, a stretch of the
    // part more than 10 units higher is missed and stays hidden.
    return IntersectRayMesh(at + Vec3(0.0f, kProbeHeight, 0.0f), Vec3(0.0f, -1.0f, 0.0f), 2.0f * kProbeHeight,
                            points.data(), static_cast<int>(points.size()), indices.data(),
                            static_cast<int>(indices.size()), nullptr);
}

} // namespace

int32_t PartWaterSurface::GridSize(float extent)
{
    // An extent of 100 gives 50 vertices, 40 gives 20 and is raised to 32, and 300 gives 150 and
    // is cut to 128.
    const float count = std::round(extent / kUnitsPerVertex);
    // Written as a negated comparison so that NaN also ends at the minimum. Both limits are
    // applied before the cast to an integer, which would be undefined for a value out of range.
    if (!(count >= static_cast<float>(kMinGrid)))
        return kMinGrid;
    return count > static_cast<float>(kMaxGrid) ? kMaxGrid : static_cast<int32_t>(count);
}

bool PartWaterSurface::BuildFrom(ModelNode& node, const Matrix& parent)
{
    if (node.meshes.GetCount() == 0 || !node.meshes[0])
        return false;
    const Mesh& mesh = *node.meshes[0];
    const Matrix world = node.matrix * parent;
    // The box and both lists are refilled from nothing, so building again does not mix in the
    // former shape.
    Bounds.Reset();
    PoolPoints.clear();
    PoolIndices.clear();
    {
        MeshBufferLock<GfxVertexBuffer> lock(mesh.VertexBuffer, D3DLOCK_READONLY);
        const auto* vertices = lock.As<MeshVertex>();
        const uint32_t count =
            std::min(static_cast<uint32_t>(std::max(mesh.VertexCount, 0)), lock.CountOf<MeshVertex>());
        for (uint32_t i = 0; i < count; ++i) {
            PoolPoints.push_back(vertices[i].position.TransformCoord(world));
            Bounds.Extend(PoolPoints.back());
        }
    }
    {
        MeshBufferLock<GfxIndexBuffer> lock(mesh.IndexBuffer, D3DLOCK_READONLY);
        const auto* indices = lock.As<uint16_t>();
        const uint32_t count = std::min(static_cast<uint32_t>(std::max(mesh.IndexCount, 0)), lock.CountOf<uint16_t>());
        PoolIndices.assign(indices, indices + count);
    }
    // Without a vertex there is no box to span, and without three indices no triangle could show
    // any of the water.
    if (Bounds.IsEmpty() || PoolIndices.size() < 3)
        return false;

    const float width = Bounds.max.x - Bounds.min.x;
    const float depth = Bounds.max.z - Bounds.min.z;
    const int32_t cols = GridSize(width);
    const int32_t rows = GridSize(depth);
    // There is one gap fewer than vertices, so the last column lands on the box's far side: width
    // 100 with 50 columns gives steps of 100 / 49, about 2.04. The minimum grid size keeps the
    // divisor above 0.
    const float dx = width / static_cast<float>(cols - 1);
    const float dz = depth / static_cast<float>(rows - 1);
    // The base class makes the grid and its buffers; its vertices are then overwritten below with
    // world positions. A vertex count of 0 afterwards means there is no grid to fill.
    Build(cols, rows, 2.0f, 0.0f, 13);
    if (VertexCount == 0)
        return false;

    // One colour per grid vertex, row by row, with the same index j * cols + i as the vertices, so
    // that it can be copied straight into the colour buffer.
    std::vector<uint32_t> mask(static_cast<size_t>(cols) * static_cast<size_t>(rows));
    {
        MeshBufferLock<GfxVertexBuffer> lock(VertexBuffer, 0);
        auto* vertices = lock.As<MeshVertex>();
        const uint32_t count = lock.CountOf<MeshVertex>();
        for (int32_t j = 0; j < rows; ++j)
            for (int32_t i = 0; i < cols; ++i) {
                const auto index = static_cast<uint32_t>(j * cols + i);
                const float x = static_cast<float>(i) * dx;
                const float z = static_cast<float>(j) * dz;
                // The water lies flat at the lowest height of the part, whatever the part's own
                // relief.
                const Vec3 at(Bounds.min.x + x, Bounds.min.y, Bounds.min.z + z);
                if (vertices && index < count)
                    vertices[index] = MeshVertex(at, Vec3(0.0f, 1.0f, 0.0f), x / kTextureRepeat, z / kTextureRepeat);
                // Both values are white and differ only in the alpha byte: 0xFF shows the vertex,
                // 0 hides it.
                mask[index] = HitsPart(PoolPoints, PoolIndices, at) ? kShown : kHidden;
            }
    }
    // Smoothing has to come after the whole mask is filled, as it works on the finished image and
    // not vertex by vertex.
    SmoothImage32(mask.data(), cols, rows, kSmoothPasses, kSmoothThreshold);
    MeshBufferLock<GfxVertexBuffer> lock(Colors, 0);
    if (auto* colors = lock.As<uint32_t>())
        std::copy_n(mask.data(), std::min<size_t>(mask.size(), lock.CountOf<uint32_t>()), colors);
    return true;
}

void PartWaterSurface::HitTest(RayQuery& query, Control* owner)
{
    if (!(query.flags & RayQuery::kWater) || Bounds.IsEmpty())
        return;
    // A copy is stretched, because Bounds itself places the grid and finds the cells.
    Box reach = Bounds;
    reach.min.y -= kPickReach;
    reach.max.y += kPickReach;
    if (!reach.Intersects(query.bounds))
        return;
    // A nearly level ray would divide by almost 0 in the next step.
    if (std::fabs(query.dir.y) < 1e-6f)
        return;
    // The distance to the water's plane in steps of the direction: from height 50 with dir.y -0.5
    // to water at 0 it is -50 / -0.5 = 100. A negative result puts the plane behind the start.
    const float along = (Bounds.min.y - query.start.y) / query.dir.y;
    if (along < 0.0f)
        return;
    const Vec3 point = query.start + query.dir * along;
    const int32_t cell = CellUnder(point);
    if (cell < 0)
        return;
    MeshBufferLock<GfxVertexBuffer> lock(Colors, D3DLOCK_READONLY);
    const auto* colors = lock.As<uint32_t>();
    // The top byte is the alpha of the softened mask; 0 and 1 count as hidden.
    if (!colors || static_cast<uint32_t>(cell) >= lock.CountOf<uint32_t>() || (colors[cell] >> 24) <= 1)
        return;
    // The cell's colour is only a coarse test, since smoothing can blur the border. The part's own
    // triangles decide.
    if (HitsPart(PoolPoints, PoolIndices, point))
        query.RecordHit(owner, point, Vec3(0.0f, 1.0f, 0.0f), along, -1, 1);
}

// ---- The list

void PartEffectList::Create(Model& model, Control& owner)
{
    // The former pools go first, so a repeated call does not stack water on water.
    Clear();
    std::vector<NodeMatrixEntry> nodes;
    model.CollectNodes("fx_", nodes);
    // Ripple points are gathered here and started after the loop, so an "fx_rip" part may come
    // before its "fx_pool" part in the node list.
    std::vector<Vec3> ripplePoints;
    for (NodeMatrixEntry& entry : nodes) {
        ModelNode& node = *entry.node;
        std::vector<Mesh*> meshes;
        node.CollectMeshes(meshes);
        if (meshes.empty())
            continue;
        if (StartsWithNoCase(node.name, "fx_pool")) {
            auto surface = std::make_unique<PartWaterSurface>();
            // A part that cannot hold a grid makes no water: its surface is dropped at the end of
            // this block and the other parts go on.
            if (surface->BuildFrom(node, entry.matrix)) {
                // A placed model's water lets a tenth of what lies below show through.
                surface->Material.Color.a = kOpacity;
                surfaces.push_back(std::move(surface));
            }
        } else if (StartsWithNoCase(node.name, "fx_bird")) {
            // A perch for the walkthrough's birds at the part's centre; a fountain offers its own with its water.
            if (!(ClassIds::Fountain != 0 && owner.IsKindOf(ClassIds::Fountain)))
                PerchHost::Get().OfferPerchAtPart(node, entry.matrix, owner);
        } else if (StartsWithNoCase(node.name, "fx_rip")) {
            Box box;
            meshes.front()->ExtendBounds(node.matrix * entry.matrix, box);
            if (!box.IsEmpty())
                ripplePoints.push_back(box.Center());
        }
    }
    for (const Vec3& point : ripplePoints)
        AddWaterRipple(point, kRippleStrength, kRippleFrequency, &owner, &owner);
}

void PartEffectList::Draw(DrawContext& context)
{
    for (auto& surface : surfaces)
        surface->Draw(context);
}

void PartEffectList::HitTest(RayQuery& query, Control* owner)
{
    if (!(query.flags & RayQuery::kWater))
        return;
    for (auto& surface : surfaces)
        surface->HitTest(query, owner);
}

PartWaterSurface* PartEffectList::PoolUnder(const Vec3& point, int32_t& cell)
{
    for (auto& surface : surfaces) {
        // The cell is found from the pool's box and not from its mask, so the corner of the box
        // round a circular pool counts as well. Where boxes overlap, the pool built first wins.
        cell = surface->CellUnder(point);
        if (cell >= 0)
            return surface.get();
    }
    // Resets the cell for a caller that reads it without testing the returned pointer.
    cell = -1;
    return nullptr;
}

bool PartEffectList::AddDrop(const Vec3& point, float strength)
{
    int32_t cell = -1;
    PartWaterSurface* surface = PoolUnder(point, cell);
    if (!surface)
        return false;
    surface->AddDrop(cell, strength);
    return true;
}

Box PartEffectList::GetBounds() const
{
    // Starts empty and grows by each pool's world box, so no further transform is needed.
    Box box;
    for (const auto& surface : surfaces)
        box.Extend(surface->Bounds);
    return box;
}
