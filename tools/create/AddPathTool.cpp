#include "tools/create/AddPathTool.h"

#include <algorithm>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/ToolHost.h"
#include "app/document/objects/Shape.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/SplineCurves.h"
#include "core/math/Matrix.h"
#include "engine/device/Device.h"
#include "engine/draw/LineDrawing.h"
#include "engine/draw/SpriteDrawing.h"
#include "engine/draw/TextDrawing.h"
#include "engine/outline/PathRibbon.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"
#include "objects/terrain/ground/Path.h"
#include "platform/input/VirtualKeys.h"

namespace {

// The ground mode of the preview: laid on the ground below each sample.
constexpr int kFollowGround = 1;

} // namespace

AddPathTool::AddPathTool(const ObjectHandle& ownHandle) : CreateTool(ownHandle) {}

int64_t AddPathTool::ScreenDistanceSquared(const Vec3& a, const Vec3& b)
{
    ToolHost& host = ToolHost::Get();
    ScreenPoint pa, pb;
    if (!host.ProjectToScreen(a, pa) || !host.ProjectToScreen(b, pb))
        return -1;
    const int64_t dx = static_cast<int64_t>(pa.x) - pb.x;
    const int64_t dy = static_cast<int64_t>(pa.y) - pb.y;
    return dx * dx + dy * dy;
}

void AddPathTool::ClearPath()
{
    points.Clear();
    widths.clear();
    sharpness.clear();
    edgeLines.Clear();
    centreLine.Clear();
}

// ---- Control

void AddPathTool::Draw(DrawContext& context)
{
    if (points.Empty() || edgeLines.Empty() || !CurrentDevice)
        return;
    context.ApplyWorld(Matrix());
    // The band's outline is closed.
    Vec3List edges = edgeLines;
    edges.PushBack(edgeLines[0]);
    DrawLineStrip3D(edges.Data(), edges.Size(), kLineColor, RenderModeLine2D);
    DrawLineStrip3D(centreLine.Data(), centreLine.Size(), kLineColor, RenderModeLine2D);
    Texture* sprite = Resources::Get().GetUITexture(Resources::UITexture::CtrlPoint);
    for (const Vec3& at : points)
        DrawSprite(context, at, sprite, kSpriteHalfSize, kSpriteHalfSize, RenderModeSprite2D, 0xFFFFFFFFu, 0.0f);
    const Settings* settings = Settings::Get();
    if (settings && settings->GetAutoDimensions())
        DrawEdgeLengths(context, points, Matrix(), false, false);
}

bool AddPathTool::OnLButtonDown(const ScreenPoint& at)
{
    if (CreateTool::OnLButtonDown(at))
        return true;
    // Between a finished path and the switch to the Move tool nothing more is drawn.
    if (!creating)
        return true;
    if (!input.FollowCursor(point, kPickMode))
        return false;
    const Vec3 hit = input.GetRubber();
    // The rubber point stands where the click is, as a move there would have put it.
    if (points.Size() >= 2)
        points.Back() = hit;
    AddPathPoint(hit);
    // The first click: the second copy is the rubber point.
    if (points.Size() == 1)
        points.PushBack(hit);
    UpdatePreview();
    Redraw();
    return true;
}

bool AddPathTool::OnRButtonUp(const ScreenPoint& at)
{
    if (Tool::OnRButtonUp(at))
        return true;
    if (creating)
        FinishPath();
    return true;
}

bool AddPathTool::OnMouseMove(const ScreenPoint& at)
{
    if (Tool::OnMouseMove(at))
        return true;
    if (points.Empty())
        return false;
    if (!input.FollowCursor(point, kPickMode))
        return true;
    // The last point follows the cursor: the rubber point, or after BACKSPACE the last fixed point, which the
    // rubber point replaces. (Taking the rubber point off and adding it again would also take fixed points off
    // once zooming out brought two of them within 8 pixels.)
    points.Back() = input.GetRubber();
    UpdatePreview();
    Redraw();
    return true;
}

bool AddPathTool::OnKeyDown(int virtualKey)
{
    if (Tool::OnKeyDown(virtualKey))
        return true;
    return input.OnKeyDown(virtualKey, creating);
}

// ---- AddPathTool

void AddPathTool::AddPathPoint(const Vec3& at)
{
    const int n = points.Size();
    if (n >= 2) {
        const int64_t distance = ScreenDistanceSquared(points[n - 2], points[n - 1]);
        if (distance >= 0 && distance < kSameClickSquared) {
            Redraw();
            return;
        }
    }
    if (n >= Shape::kMaxPoints) {
        Redraw();
        return;
    }
    points.PushBack(at);
    UpdatePreview();
    Redraw();
}

void AddPathTool::RemoveLastPathPoint()
{
    if (points.Size() > 2) {
        points.RemoveAt(points.Size() - 1);
        UpdatePreview();
    } else {
        ClearPath();
    }
    Redraw();
}

void AddPathTool::FinishPath()
{
    if (points.Size() < 2)
        return;
    const int n = points.Size();
    const int64_t rubber = ScreenDistanceSquared(points[n - 2], points[n - 1]);
    if (n > 2 && rubber >= 0 && rubber < kDropRubberSquared)
        points.RemoveAt(n - 1);
    // Two points in one place make no band: the drawing stays open.
    if (points.Size() == 2) {
        const int64_t length = ScreenDistanceSquared(points[0], points[1]);
        if (length >= 0 && length < kSameClickSquared)
            return;
    }
    UpdatePreview();
    Object* object = CreateObject();
    ClearPath();
    if (object)
        FinishCreate(object, GetCommandId());
    Redraw();
}

void AddPathTool::UpdatePreview()
{
    const int n = points.Size();
    if (n < 2) {
        edgeLines.Clear();
        centreLine.Clear();
        return;
    }
    // In the order the classes' initialisers take them.
    sharpness.assign(static_cast<size_t>(n), GetDefaultSharpness());
    widths.assign(static_cast<size_t>(n), GetDefaultWidth());
    sharpness.front() = 1.0f;
    sharpness.back() = 1.0f;
    BuildPathRibbon(edgeLines, points, sharpness, widths, nullptr, nullptr, nullptr, kFollowGround, nullptr);
    SplinePolyline(points, sharpness.data(), centreLine, false, nullptr, kFollowGround, kSamplesPerSegment);
}

float AddPathTool::GetDefaultWidth()
{
    return Defaults().Number(Path::kPropWidth);
}

float AddPathTool::GetDefaultSharpness()
{
    return Defaults().Share(Region::kPropSharpness);
}

Object* AddPathTool::CreateObject()
{
    auto* path = CreateClassObject<Path>();
    if (!path)
        return nullptr;
    path->Init(points, sharpness, widths, Defaults().Number(Region::kPropMaterialSize));
    return path;
}
