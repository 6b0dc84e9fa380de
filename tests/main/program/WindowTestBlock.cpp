/*
 * Draws, picks and frames one axis-aligned box, which GetBounds rebuilds from position and extent
 * on each call, so a changed field needs no separate refresh.
 */
#include "tests/main/program/WindowTestBlock.h"

#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "engine/draw/LineDrawing.h"

namespace {

// Dark green: never the rubber band's white, so the band's frame is told from the blocks on a screenshot.
constexpr uint32_t kWireColor = 0xFF206020u;

} // namespace

WindowTestBlock::WindowTestBlock(const ObjectHandle& ownHandle) : Object(ownHandle) {}

void WindowTestBlock::Draw(DrawContext&)
{
    DrawBoxWireframe(GetBounds(), kWireColor);
}

void WindowTestBlock::HitTest(RayQuery& query)
{
    if (!query.Accepts(this))
        return;
    Vec3 point;
    // The recorded normal points up whichever face the ray meets.
    if (IntersectRayBox(GetBounds(), query.start, query.dir, query.length, &point))
        query.RecordHit(this, point, Vec3(0, 1, 0), (point - query.start).Length(), 0, 0);
}

bool WindowTestBlock::GetScreenRect(ScreenRect& rect)
{
    const Box& bounds = GetBounds();
    Vec3 corners[8];
    // Bits 0, 1 and 2 of i choose max over min for x, y and z: i = 5 gives max x, min y, max z.
    for (int i = 0; i < 8; ++i)
        corners[i] = Vec3((i & 1) ? bounds.max.x : bounds.min.x, (i & 2) ? bounds.max.y : bounds.min.y,
                          (i & 4) ? bounds.max.z : bounds.min.z);
    // The corners already include position; passing GetTransform() here would add it twice.
    return ScreenRectOfPointsInView(Matrix(), corners, 8, sizeof(Vec3), rect);
}

const Box& WindowTestBlock::GetBounds()
{
    // Callers get a reference to this member, so a later call overwrites what they hold.
    box = Box(position - extent, position + extent);
    return box;
}

Matrix WindowTestBlock::GetTransform()
{
    Matrix matrix;
    matrix.SetTranslation(position);
    return matrix;
}

void WindowTestBlock::SetTransform(const Matrix& transform)
{
    // Only the translation row is kept; position changes before BoundsChanged so that GetBounds
    // already gives the new box.
    position = Vec3(transform._41, transform._42, transform._43);
    BoundsChanged();
}
