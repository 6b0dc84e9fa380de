/*
 * Collects two ground points, points[0] fixed by the first click and points[1] the rubber point,
 * and makes an object from them. Presses and moves pick the ground through input, and MoveRubber
 * replaces the second point and applies the size rule. The second click, a right click and ENTER
 * all end in FinishTwoPoints, which measures the gap on the screen, calls the subclass's
 * CreateObject and passes the result to Finish. The list is either empty or holds both points
 * between events, as long as only these handlers fill it.
 */
#include "tools/create/TwoPointTool.h"

#include <algorithm>
#include <cmath>

#include "app/document/SceneQueries.h"
#include "app/document/Settings.h"
#include "app/document/ToolHost.h"
#include "core/geometry/SplineCurves.h"
#include "core/math/Matrix.h"
#include "engine/device/Device.h"
#include "engine/draw/LineDrawing.h"
#include "engine/draw/TextDrawing.h"
#include "engine/render/DrawContext.h"

namespace {

// The ground mode of the rectangle: laid on the terrain.
constexpr int kOnTerrain = 1;

} // namespace

TwoPointTool::TwoPointTool(const ObjectHandle& ownHandle) : CreateTool(ownHandle) {}

// The differences are taken in 64 bits so that squaring them cannot overflow. Callers must allow
// for -1, which is smaller than every real distance.
int64_t TwoPointTool::ScreenDistanceSquared(const Vec3& a, const Vec3& b)
{
    ToolHost& host = ToolHost::Get();
    ScreenPoint pa, pb;
    if (!host.ProjectToScreen(a, pa) || !host.ProjectToScreen(b, pb))
        return -1;
    const int64_t dx = static_cast<int64_t>(pa.x) - pb.x;
    const int64_t dy = static_cast<int64_t>(pa.y) - pb.y;
    return dx * dx + dy * dy;
}

float TwoPointTool::SignOf(float value)
{
    if (value > 0.000001f)
        return 1.0f;
    if (value < -0.000001f)
        return -1.0f;
    return 0.0f;
}

// ---- Control

bool TwoPointTool::OnLButtonDown(const ScreenPoint& at)
{
    if (CreateTool::OnLButtonDown(at))
        return true;
    // Between a finished object and the switch to the Move tool nothing more is drawn.
    if (!creating)
        return true;
    if (!input.FollowCursor(point, kPickMode))
        return false;
    const Vec3 hit = input.GetRubber();
    if (points.Empty()) {
        AddCornerPoint(hit);
        // The second copy is the rubber point.
        points.PushBack(hit);
        Redraw();
        return true;
    }
    // The second click: the rubber point stands where it is, as a move there would have put it.
    MoveRubber(hit);
    FinishTwoPoints();
    return true;
}

// Finishes with the points as they stand: unlike the second left click, it does not pick the
// ground again.
bool TwoPointTool::OnRButtonUp(const ScreenPoint& at)
{
    if (Tool::OnRButtonUp(at))
        return true;
    if (creating)
        FinishTwoPoints();
    return true;
}

bool TwoPointTool::OnMouseMove(const ScreenPoint& at)
{
    if (Tool::OnMouseMove(at))
        return true;
    if (points.Empty())
        return false;
    if (input.FollowCursor(point, kPickMode))
        MoveRubber(input.GetRubber());
    return true;
}

// Goes to Tool directly, past CreateTool, because input handles ESC itself. The tool may be on its
// way to deletion when input returns, so only the result is passed on.
bool TwoPointTool::OnKeyDown(int virtualKey)
{
    if (Tool::OnKeyDown(virtualKey))
        return true;
    return input.OnKeyDown(virtualKey, creating);
}

// ---- TwoPointTool

void TwoPointTool::ApplySizeRule() {}

// The old rubber point is removed first, which leaves one point, so AddCornerPoint appends the new
// one without its distance test. The size rule runs only once both points are there.
void TwoPointTool::MoveRubber(const Vec3& at)
{
    if (points.Size() >= 2)
        points.RemoveAt(points.Size() - 1);
    AddCornerPoint(at);
    if (points.Size() == 2)
        ApplySizeRule();
}

// The test measures the last two points already in the list, not the new one, and is skipped with
// fewer than two. Points 8 pixels apart in a row give 64 and refuse the addition; 8 across and 1
// down give 65 and allow it.
void TwoPointTool::AddCornerPoint(const Vec3& at)
{
    const int n = points.Size();
    if (n >= 2) {
        const int64_t distance = ScreenDistanceSquared(points[n - 2], points[n - 1]);
        if (distance >= 0 && distance < kSameCornerSquared) {
            Redraw();
            return;
        }
    }
    points.PushBack(at);
    Redraw();
}

void TwoPointTool::FinishTwoPoints()
{
    if (points.Size() < 2)
        return;
    // A gap of 16 pixels gives 256 and passes, 15 gives 225 and does not. A point that fails to
    // project gives -1 and stops here too, with the points kept.
    const int64_t distance = ScreenDistanceSquared(points[0], points[1]);
    if (distance < kFinishSquared)
        return;
    Object* object = CreateObject();
    // Cleared after CreateObject has read the points and before Finish, which with CTRL held opens
    // the next creation at once. When no object was made the points go as well, but the creation
    // stays open.
    points.Clear();
    if (object)
        Finish(object);
    Redraw();
}

// Both points go, since the rubber point means nothing without the first; moves are then ignored
// until a new first click.
void TwoPointTool::RemoveLastPoint()
{
    points.Clear();
    Redraw();
}

// Needs both points, in either order. Points at x 10, z 40 and x 4, z 20 give the centre (7, 0,
// 30), width 6 and length 20.
void TwoPointTool::GetRectangle(Vec3& centre, float& width, float& length) const
{
    const Vec3& a = points[0];
    const Vec3& b = points[1];
    const float minX = std::min(a.x, b.x);
    const float maxX = std::max(a.x, b.x);
    const float minZ = std::min(a.z, b.z);
    const float maxZ = std::max(a.z, b.z);
    centre = Vec3((minX + maxX) * 0.5f, 0.0f, (minZ + maxZ) * 0.5f);
    width = maxX - minX;
    length = maxZ - minZ;
}

void TwoPointTool::DrawRectangle(DrawContext& context)
{
    if (points.Size() < 2 || !CurrentDevice)
        return;
    const Vec3& a = points[0];
    const Vec3& b = points[1];
    const float minX = std::min(a.x, b.x);
    const float maxX = std::max(a.x, b.x);
    const float minZ = std::min(a.z, b.z);
    const float maxZ = std::max(a.z, b.z);
    Vec3List corners;
    for (const Vec3& corner :
         {Vec3(minX, 0.0f, minZ), Vec3(maxX, 0.0f, minZ), Vec3(maxX, 0.0f, maxZ), Vec3(minX, 0.0f, maxZ)})
        corners.PushBack(Vec3(corner.x, GroundHeightAt(corner, kOnTerrain), corner.z));
    const float sharp[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Vec3List line;
    SplinePolyline(corners, sharp, line, true, nullptr, kOnTerrain, kSamplesPerSide);
    if (line.Empty())
        return;
    // A line strip joins only neighbouring points, so the first is repeated at the end to draw the
    // last stretch back to the start.
    line.PushBack(line[0]);
    context.ApplyWorld(Matrix());
    DrawLineStrip3D(line.Data(), line.Size(), kLineColor, RenderModeLine2D);
    const Settings* settings = Settings::Get();
    if (settings && settings->GetAutoDimensions())
        DrawEdgeLengths(context, corners, Matrix(), true, false);
}
