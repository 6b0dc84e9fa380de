/*
 * Turns points, boxes, screen rectangles and arrows into coloured line vertices and hands them to
 * CurrentDevice. Connected outlines leave through DrawLineStrip3D and separate segments through
 * DrawLineListMode; both check the device and the count, so the shape builders above them can pass
 * on a short or empty result. Vertex normals take another path: they are added to DrawHost and
 * need no check of the device here.
 */
#include "engine/draw/LineDrawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geometry/GeometricQueries.h"
#include "core/geometry/SplineCurves.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/MathUtil.h"
#include "engine/device/Device.h"
#include "engine/draw/DrawHost.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/render/DrawContext.h"

namespace {

constexpr uint32_t kNormalColor = 0xFFFFFF00u;

bool IsFinite(const Vec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

LineVertex Line(const Vec3& p, uint32_t color)
{
    return LineVertex{p.x, p.y, p.z, color};
}

} // namespace

void DrawLineStrip3D(const Vec3* points, int count, uint32_t color, int32_t renderMode)
{
    Device* device = CurrentDevice;
    if (!device || !points || count < 2)
        return;
    // The whole strip is tested before the first batch goes out, so a bad point near the end
    // cannot leave half a strip drawn.
    for (int i = 0; i < count; ++i)
        if (!IsFinite(points[i]))
            return;
    LineVertex batch[kLineStripBatch];
    int start = 0;
    while (count - start >= 2) {
        const int n = std::min(kLineStripBatch, count - start);
        for (int i = 0; i < n; ++i)
            batch[i] = Line(points[start + i], color);
        device->SetRenderMode(renderMode);
        device->DrawLineStrip(batch, static_cast<uint32_t>(n));
        // Stepping by n - 1 repeats the joint point. With 250 points the batches cover 0-99,
        // 99-198 and 198-249; start is then 249, one point remains and the loop ends.
        start += n - 1;
    }
}

void DrawLineListMode(const LineVertex* vertices, int count, int32_t renderMode)
{
    Device* device = CurrentDevice;
    if (!device || !vertices || count < 2)
        return;
    device->SetRenderMode(renderMode);
    device->DrawLineList(vertices, static_cast<uint32_t>(count));
}

void DrawBoxWireframe(const Box& box, uint32_t color)
{
    // Corners 0-3 go round the min.y face and 4-7 round the max.y face in the same order, so
    // corner i + 4 lies directly above corner i. kEdges depends on this order.
    const Vec3 c[8] = {
        {box.min.x, box.min.y, box.min.z}, {box.max.x, box.min.y, box.min.z}, {box.max.x, box.min.y, box.max.z},
        {box.min.x, box.min.y, box.max.z}, {box.min.x, box.max.y, box.min.z}, {box.max.x, box.max.y, box.min.z},
        {box.max.x, box.max.y, box.max.z}, {box.min.x, box.max.y, box.max.z},
    };
    static constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                          {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    LineVertex lines[24];
    for (int e = 0; e < 12; ++e)
        for (int end = 0; end < 2; ++end)
            lines[2 * e + end] = Line(c[kEdges[e][end]], color);
    DrawLineListMode(lines, 24, RenderModeLine2D);
}

void DrawScreenRectOutline(DrawContext& context, const ScreenRect& rect, uint32_t color)
{
    Device* device = CurrentDevice;
    if (!device)
        return;
    // The inverse is taken on a copy, which leaves the context's matrix as it was. A matrix that
    // cannot be inverted gives no way back from the screen, so nothing is drawn.
    Matrix inverse = context.worldViewProj;
    if (!inverse.TryInvert())
        return;
    // The first corner is repeated at the end so that edge e always runs from corner e to e + 1,
    // without wrapping the index.
    const ScreenPoint corners[5] = {{rect.left, rect.top},
                                    {rect.right - 1, rect.top},
                                    {rect.right - 1, rect.bottom - 1},
                                    {rect.left, rect.bottom - 1},
                                    {rect.left, rect.top}};
    Vec3 world[5];
    for (int i = 0; i < 5; ++i)
        UnprojectScreenPoint(world[i], inverse, corners[i], context.viewport);
    GfxRect back{};
    device->GetViewportRect(back);
    const int32_t width = back.right - back.left;
    const int32_t height = back.bottom - back.top;
    // Edges in corner order: top, right, bottom, left.
    const bool keep[4] = {rect.top > 0, rect.right < width - 1, rect.bottom<height - 1, rect.left> 0};
    LineVertex lines[8];
    int count = 0;
    for (int e = 0; e < 4; ++e) {
        if (!keep[e])
            continue;
        lines[count++] = Line(world[e], color);
        lines[count++] = Line(world[e + 1], color);
    }
    DrawLineListMode(lines, count, RenderModeLine2D);
}

void DrawDirectionMarker(DrawContext& context, const Vec3& from, const Vec3& to, float scale, uint32_t color)
{
    const float length = (to - from).Length();
    const float h = length * scale * 0.5f;
    // A closed triangle in the marker's own frame, with z along its axis. For length 10 and scale
    // 0.2, h is 1 and x runs from -1 to 1.
    Vec3 points[4] = {{-h, 0, 0}, {0, 0, length}, {h, 0, length}, {-h, 0, 0}};

    Matrix frame;
    Matrix::SetFacing(frame, from, to, Vec3(0, 1, 0));
    // The eye in a frame along the marker's axis: the marker is turned about the axis until its
    // face looks at the eye.
    Matrix lookAt;
    Matrix::SetLookAt(lookAt, from, to, Vec3(0, 1, 0));
    const Vec3 eye = context.eye.TransformCoord(lookAt);
    float turn = DirectionPitch(Vec3(eye.x, eye.y, 0.0f)) + kHalfPi;
    if (eye.x > 0.0f)
        turn = -turn;
    Matrix turned;
    turned.RotateZ(turn);
    // The turn comes first, while the axis is still local z; the frame then places the turned
    // shape in the world.
    turned = turned * frame;
    turned.TransformPoints(points, 4);
    DrawLineStrip3D(points, 4, color, RenderModeLine2D);
}

void DrawSlopeArrow(DrawContext&, const Vec3& from, const Vec3& to, float scale, uint32_t color, int groundMode)
{
    Vec3 d = to - from;
    const float length = d.Length();
    // Coincident ends leave d as it is rather than dividing by zero.
    if (length > kEpsilon)
        d /= length;
    // The tip is the origin and the arrow points along +z, so its body has negative z. The two -20
    // tail points are placeholders, replaced below.
    Vec3List arrow{{-2, 0, -20}, {-2, 0, -10}, {-5, 0, -11}, {0, 0, 0}, {5, 0, -11}, {2, 0, -10}, {2, 0, -20}};
    for (Vec3& p : arrow) {
        p.x *= scale;
        p.z *= scale;
    }
    // With scale 1, a length of 50 gives -50, while a length of 5 gives -20, which keeps the tail
    // behind the head's neck at -10.
    const float shaft = -std::max(length, 20.0f * scale);
    arrow[0].z = shaft;
    arrow[6].z = shaft;

    Matrix frame;
    Matrix::SetFacing(frame, to, to + d, Vec3(0, 1, 0));
    const float sharp[7] = {1, 1, 1, 1, 1, 1, 1};
    Vec3List outline;
    SplinePolyline(arrow, sharp, outline, true, &frame, groundMode, 32);
    DrawLineStrip3D(outline.Data(), outline.Size(), color, RenderModeLine2D);
}

void DrawVertexNormals(DrawContext& context, GfxVertexBuffer* vertexBuffer)
{
    if (!vertexBuffer)
        return;
    MeshBufferLock<GfxVertexBuffer> lock(vertexBuffer, D3DLOCK_READONLY);
    const MeshVertex* vertices = lock.As<MeshVertex>();
    const uint32_t count = lock.CountOf<MeshVertex>();
    DrawHost& host = DrawHost::Get();
    for (uint32_t i = 0; i < count; ++i) {
        // The position takes the world matrix's translation; the normal, being a direction, must
        // not.
        const Vec3 start = vertices[i].position.TransformCoord(context.world);
        const Vec3 normal = vertices[i].normal.TransformNormal(context.world);
        host.AddLine(start, start + normal * 3.0f, kNormalColor);
    }
}
