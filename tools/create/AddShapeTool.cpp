/*
 * Collects an outline click by click and turns it into an object. Mouse and key events move the
 * rubber point or change the list of points, and Draw shows the points plus the rubber point,
 * which is not in the list until a click adds it. Derived tools steer all this through
 * GetOutlineRow, which gives the least number of points, the pick mode, the preview's sharpness
 * and the way of closing. FinishShape calls their CreateObject while the points still exist, then
 * clears them.
 */
#include "tools/create/AddShapeTool.h"

#include <cmath>

#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/ToolHost.h"
#include "app/document/objects/Shape.h"
#include "core/base/ClassTable.h"
#include "core/geometry/SplineCurves.h"
#include "core/math/Matrix.h"
#include "engine/device/Device.h"
#include "engine/draw/LineDrawing.h"
#include "engine/draw/SpriteDrawing.h"
#include "engine/draw/TextDrawing.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"
#include "platform/input/VirtualKeys.h"

AddShapeTool::AddShapeTool(const ObjectHandle& ownHandle) : CreateTool(ownHandle) {}

bool AddShapeTool::SamePlaceOnScreen(const Vec3& a, const Vec3& b)
{
    ToolHost& host = ToolHost::Get();
    ScreenPoint pa, pb;
    // A point that does not project matches nothing, so a click there counts as a new place.
    if (!host.ProjectToScreen(a, pa) || !host.ProjectToScreen(b, pb))
        return false;
    const int64_t dx = static_cast<int64_t>(pa.x) - pb.x;
    const int64_t dy = static_cast<int64_t>(pa.y) - pb.y;
    return dx * dx + dy * dy < kSamePlaceSquared;
}

// ---- Control

void AddShapeTool::BuildRubberLine(Vec3List& out)
{
    Vec3List withCursor = points;
    withCursor.PushBack(input.GetRubber());
    BuildPreviewLine(withCursor, out);
}

void AddShapeTool::Draw(DrawContext& context)
{
    if (points.Empty() || !CurrentDevice)
        return;
    Vec3List withCursor = points;
    withCursor.PushBack(input.GetRubber());
    Vec3List line;
    BuildPreviewLine(withCursor, line);
    context.ApplyWorld(Matrix());
    DrawLineStrip3D(line.Data(), line.Size(), kLineColor, RenderModeLine2D);
    Resources& resources = Resources::Get();
    Texture* plain = resources.GetUITexture(Resources::UITexture::CtrlPoint);
    Texture* first = resources.GetUITexture(Resources::UITexture::FirstCtrlPoint);
    // Runs from last to first so that the marker of the first point, the one to click for closing,
    // is drawn last.
    for (int i = withCursor.Size() - 1; i >= 0; --i)
        DrawSprite(context, withCursor[i], i == 0 ? first : plain, kSpriteHalfSize, kSpriteHalfSize, RenderModeSprite2D,
                   0xFFFFFFFFu, 0.0f);
    const Settings* settings = Settings::Get();
    if (settings && settings->GetAutoDimensions())
        DrawEdgeLengths(context, withCursor, Matrix(), false, false);
}

bool AddShapeTool::OnLButtonDown(const ScreenPoint& at)
{
    if (CreateTool::OnLButtonDown(at))
        return true;
    // Between a finished outline and the switch to the Move tool nothing more is drawn.
    if (creating)
        AddPoint(false);
    return true;
}

bool AddShapeTool::OnRButtonUp(const ScreenPoint& at)
{
    if (Tool::OnRButtonUp(at))
        return true;
    if (creating)
        AddPoint(true);
    return true;
}

bool AddShapeTool::OnMouseMove(const ScreenPoint& at)
{
    if (Tool::OnMouseMove(at))
        return true;
    // Before the first point there is no rubber line to move, so the event is left to others.
    if (points.Empty())
        return false;
    input.FollowCursor(point, GetPickMode());
    Redraw();
    return true;
}

bool AddShapeTool::OnKeyDown(int virtualKey)
{
    if (Tool::OnKeyDown(virtualKey))
        return true;
    return input.OnKeyDown(virtualKey, creating);
}

// ---- AddShapeTool

void AddShapeTool::AddPoint(bool finish)
{
    Redraw();
    // Without a hit under the cursor nothing is added, and a right click does not finish either.
    if (!input.FollowCursor(point, GetPickMode()))
        return;
    const Vec3 cursorPoint = input.GetRubber();
    // A click on the last point adds nothing (a right click there still finishes); one on the first point of three
    // or more closes the outline there.
    const bool onLast = !points.Empty() && SamePlaceOnScreen(cursorPoint, points.Back());
    if (!onLast) {
        // With points A, B and C, a click on A finishes them as a closed outline and adds no
        // fourth point. With only A and B, the same click adds a point.
        if (points.Size() >= 3 && SamePlaceOnScreen(cursorPoint, points[0])) {
            FinishShape(true);
            return;
        }
        // An outline is cut where an object's outline is cut.
        if (points.Size() < Shape::kMaxPoints)
            points.PushBack(cursorPoint + Vec3(0.0f, kLift, 0.0f));
    }
    // A right click elsewhere has just added its own point, which becomes the last one of an open
    // outline.
    if (finish)
        FinishShape(false);
}

void AddShapeTool::RemoveLastPoint()
{
    if (!points.Empty())
        points.RemoveAt(points.Size() - 1);
    Redraw();
}

void AddShapeTool::FinishShape(bool closed)
{
    const OutlineRow& row = GetOutlineRow();
    // Too few points leave the drawing as it is, so the user can go on adding to it.
    if (points.Size() < row.minPoints)
        return;
    // Stays false unless the row says Passed; the other ways of closing never tell CreateObject.
    bool passClosed = false;
    switch (row.closing) {
    case Closing::Passed:
        passClosed = closed;
        break;
    case Closing::FirstPointAppended: {
        const Vec3 first = points[0];
        const Vec3 last = points.Back();
        // Compared in world units on each axis, so an outline that already ends at its start does
        // not get that point twice.
        const bool returned = std::fabs(last.x - first.x) <= kSamePoint && std::fabs(last.y - first.y) <= kSamePoint &&
                              std::fabs(last.z - first.z) <= kSamePoint;
        // A, B, C closed becomes A, B, C, A. An outline already at the point limit goes on without
        // the extra point.
        if (closed && !returned && points.Size() < Shape::kMaxPoints)
            points.PushBack(first);
        break;
    }
    case Closing::Ignored:
        break;
    }
    // CreateObject and its list helpers read the points, so they may be cleared only afterwards.
    // They are cleared even when no object could be made.
    Object* object = CreateObject(passClosed);
    points.Clear();
    if (object)
        Finish(object);
    Redraw();
}

void AddShapeTool::BuildPreviewLine(const Vec3List& line, Vec3List& out)
{
    const OutlineRow& row = GetOutlineRow();
    std::vector<float> tensions;
    switch (row.sharpness) {
    case LineSharpness::One:
        tensions.assign(static_cast<size_t>(line.Size()), 1.0f);
        break;
    case LineSharpness::Share:
        tensions.assign(static_cast<size_t>(line.Size()), Defaults().Share(row.sharpnessId));
        break;
    case LineSharpness::ShareAboveZero:
        // A share of 0 leaves the list empty, and the spline then gets a null pointer instead of a
        // row of zeros.
        if (const float share = Defaults().Share(row.sharpnessId); share > 0.0f)
            tensions.assign(static_cast<size_t>(line.Size()), share);
        break;
    case LineSharpness::None:
        break;
    }
    // The list is either empty or as long as the line, rubber point included, so the spline has a
    // value for every point or none.
    SplinePolyline(line, tensions.empty() ? nullptr : tensions.data(), out, false, nullptr, row.groundMode,
                   kSamplesPerSegment);
}

uint32_t AddShapeTool::GetPickMode() const
{
    return GetOutlineRow().pickMode;
}

std::vector<float> AddShapeTool::SharpnessList(int id)
{
    // One value per point as the list stands now, including a first point appended for closing;
    // call it before the points are cleared.
    return std::vector<float>(static_cast<size_t>(points.Size()), Defaults().Share(id));
}

std::vector<float> AddShapeTool::PointList(int id)
{
    return std::vector<float>(static_cast<size_t>(points.Size()), Defaults().Number(id));
}
