/*
 * Lets water objects write a surface's grid of vertices and colours, read it back, start ripples
 * on a cell and begin a pick. The writer and the two readers work on the same pair of buffers.
 * When the writer falls back to its own lists, nothing is copied to the buffers, so the readers do
 * not see that layout.
 */
#include "objects/water/WaterGrid.h"

#include <algorithm>

#include "app/document/objects/SceneHost.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/math/Box.h"
#include "core/image/ImageUtils.h"
#include "engine/water/WaterRippleEmitter.h"

namespace {

// A drop source lives as long as the water it drops into.
constexpr float kEndless = 9999999.0f;

} // namespace

WaterGridWriter::WaterGridWriter(WaterSurface& water)
    : vertexLock(water.VertexBuffer, 0), colorLock(water.Colors, 0), cols(water.GetCols()), rows(water.GetRows())
{
    count = static_cast<int32_t>(water.VertexCount);
    // Both locks must cover every vertex, or both pointers go to the writer's own lists; vertices
    // and colours thus accept the same indices, 0 to count - 1.
    if (vertexLock.CountOf<MeshVertex>() >= water.VertexCount && colorLock.CountOf<uint32_t>() >= water.VertexCount &&
        water.VertexCount > 0) {
        vertices = vertexLock.As<MeshVertex>();
        colors = colorLock.As<uint32_t>();
        return;
    }
    ownVertices.resize(water.VertexCount);
    ownColors.resize(water.VertexCount);
    vertices = ownVertices.data();
    colors = ownColors.data();
}

void WaterGridWriter::SmoothAlpha(int passes, int threshold)
{
    if (colors && cols > 0 && rows > 0)
        SmoothImage32(colors, cols, rows, passes, threshold);
}

std::vector<uint8_t> WaterAlphas(WaterSurface& water)
{
    std::vector<uint8_t> out;
    MeshBufferLock<GfxVertexBuffer> lock(water.Colors, D3DLOCK_READONLY);
    // The smaller count bounds the loop, so a lock that yields no elements gives an empty list.
    const uint32_t n = std::min(lock.CountOf<uint32_t>(), water.VertexCount);
    const uint32_t* colors = lock.As<uint32_t>();
    // Alpha is the top byte: 0x80FFFFFF gives 128.
    for (uint32_t i = 0; i < n; ++i)
        out.push_back(static_cast<uint8_t>(colors[i] >> 24));
    return out;
}

std::vector<Vec3> WaterPositions(WaterSurface& water)
{
    std::vector<Vec3> out;
    MeshBufferLock<GfxVertexBuffer> lock(water.VertexBuffer, D3DLOCK_READONLY);
    const uint32_t n = std::min(lock.CountOf<MeshVertex>(), water.VertexCount);
    const MeshVertex* vertices = lock.As<MeshVertex>();
    for (uint32_t i = 0; i < n; ++i)
        out.push_back(vertices[i].position);
    return out;
}

WaterRippleEmitter* StartWaterRipples(Control& target, WaterSurface& water, int32_t cell, float strength,
                                      float frequency, Control* owner)
{
    if (cell < 0)
        return nullptr;
    auto* emitter = CreateObjectOf<WaterRippleEmitter>(ClassIds::WaterRippleEmitter);
    if (!emitter)
        return nullptr;
    emitter->Setup(cell, &target, &water, strength, frequency, kEndless);
    // An emitter that the scene turns down is deleted here, since the caller gets only null.
    if (!SceneHost::Get().AttachEffect(*emitter, owner)) {
        ObjectTable::Get().DeleteObject(emitter);
        return nullptr;
    }
    return emitter;
}

bool StartWaterPick(RayQuery& query, Control* object, const Box& bounds, float reach, Vec3& direction, float& length)
{
    if (!query.Accepts(object))
        return false;
    Box box = bounds;
    // The height range is replaced, not widened: x and z keep the bounds, y runs from -reach to
    // reach.
    box.min.y = -reach;
    box.max.y = reach;
    const Vec3 along = query.end - query.start;
    length = along.Length();
    // Written negated so that a length that is not a number fails too, as does zero, before the
    // division. A ray along (0, -50, 0) gives length 50 and direction (0, -1, 0).
    if (!(length > 0.0f))
        return false;
    direction = along * (1.0f / length);
    return IntersectRayBox(box, query.start, direction, length);
}
