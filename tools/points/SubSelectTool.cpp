/*
 * Picks, bands and inserts control points with the left button. A press only captures the mouse
 * and arms the band; moves feed the band while captured and otherwise choose the hover cursor; the
 * release decides between band, click and insertion. PickPoints serves both hover and click, so
 * the cursor announces what a click would find. Subclasses may disarm the band during a press, and
 * the release then leaves the selection alone.
 */
#include "tools/points/SubSelectTool.h"

#include <algorithm>
#include <memory>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/ToolHost.h"
#include "app/document/objects/Object.h"
#include "app/document/undo/InsertPointAction.h"
#include "platform/input/VirtualKeys.h"

SubSelectTool::SubSelectTool(const ObjectHandle& ownHandle) : Tool(ownHandle) {}

SubSelectTool::~SubSelectTool()
{
    press.Release();
    marker.Hide();
}

void SubSelectTool::Draw(DrawContext&)
{
    press.FrameReplaced();
    // The new frame has already painted over the marker, so its state is dropped instead of being
    // erased from the picture.
    if (marker.IsShown()) {
        marker.Forget();
        SetCursorOverNothing();
    }
}

void SubSelectTool::Update()
{
    // As the selection tool: a rubber band is drawn over the last picture, without new frames under it.
    TrackView(press.DrawsView(captured, dragMode != DragMode::None));
    press.Redraw(captureStart, point);
}

bool SubSelectTool::OnLButtonDown(const ScreenPoint& p)
{
    point = p;
    // A second press during a capture or a navigation drag is taken but changes nothing beyond the
    // stored point.
    if (dragMode != DragMode::None || captured)
        return true;
    marker.Hide();
    BeginCapture();
    press.Press();
    return true;
}

bool SubSelectTool::OnMouseMove(const ScreenPoint& p)
{
    if (Tool::OnMouseMove(p))
        return true;
    marker.Hide();
    if (captured) {
        press.Track(captureStart, point);
        return true;
    }
    ToolHost& host = ToolHost::Get();
    const bool ctrl = host.IsCtrlDown();
    // With SHIFT held no points are looked up, so the hover falls through to the insertion test or
    // the plain cursor.
    if (!host.IsShiftDown()) {
        std::vector<PointHit> hits;
        int selected = 0;
        int unselected = 0;
        // Edges are tried only without CTRL, because CTRL over an outline means insertion there,
        // not its two end points.
        PickPoints(point, hits, &selected, &unselected, nullptr, !ctrl);
        // Points that cannot move are not offered.
        if (AnyPinned(hits))
            selected = unselected = 0;
        if (selected > 0) {
            SetCursorOverSelected();
            return false;
        }
        if (unselected > 0) {
            SetCursorOverUnselected();
            return false;
        }
    }
    // Without commit this only shows the marker and changes no object.
    if (ctrl && InsertPointAt(point, false)) {
        SetViewCursor(kInsertCursor);
        return false;
    }
    SetCursorOverNothing();
    return false;
}

bool SubSelectTool::OnLButtonUp(const ScreenPoint& p)
{
    // A navigation drag's release, or none of this tool's presses.
    if (Tool::OnLButtonUp(p) || !captured)
        return dragMode != DragMode::None;
    EndCapture();
    Scene* scene = Scene::Get();
    // A band disarmed by a subclass, as a drag of points does, skips the selection rules; the
    // press is still released below.
    if (press.IsArmed() && scene) {
        ToolHost& host = ToolHost::Get();
        const bool add = host.IsShiftDown();
        // Taken before the rules below change anything, so that SetPointSelection receives the
        // state from before the click or band.
        std::vector<ControlPointRef> before;
        scene->GetSelectedPoints(before);
        if (press.HasMoved()) {
            SelectPointsInRect(RubberBandSelection::RectBetween(captureStart, point), add);
        } else if (ClickSelectPoints(point, add, host.IsCtrlDown())) {
            // The insertion is its own step and chose the selection after it.
            scene->GetSelectedPoints(before);
        }
        scene->SetPointSelection(before);
    }
    press.Release();
    return true;
}

bool SubSelectTool::OnKeyDown(int virtualKey)
{
    if (Tool::OnKeyDown(virtualKey))
        return true;
    if (virtualKey != VirtualKey::Escape || !captured || dragMode != DragMode::None)
        return false;
    CancelPress();
    return true;
}

void SubSelectTool::CancelPress()
{
    press.Release();
    marker.Hide();
    EndCapture();
}

void SubSelectTool::EndDrag()
{
    // The call is virtual, so a subclass's release also runs and completes its own drag before the
    // base ends the rest.
    if (captured && dragMode == DragMode::None)
        OnLButtonUp(point);
    marker.Hide();
    Tool::EndDrag();
}

void SubSelectTool::SetCursorOverSelected()
{
    SetViewCursor(kPointCursor);
}

void SubSelectTool::SetCursorOverUnselected()
{
    SetCursorOverSelected();
}

void SubSelectTool::SetCursorOverNothing()
{
    SetViewCursor(kPointCursor);
}

bool SubSelectTool::CanSelect(Object&) const
{
    return true;
}

bool SubSelectTool::AnyPinned(const std::vector<PointHit>& hits)
{
    return std::any_of(hits.begin(), hits.end(), [](const PointHit& hit) {
        return !hit.object->PointsMoveInPlane() && !hit.object->PointsMoveVertically();
    });
}

void SubSelectTool::PickPoints(const ScreenPoint& at, std::vector<PointHit>& hits, int* selectedCount,
                               int* unselectedCount, bool* edgeHit, bool tryEdges) const
{
    // CanSelect is asked through the filter, so a subclass that overrides it narrows picking
    // without touching this method.
    const PickFilter filter = [this](Object& object) { return CanSelect(object); };
    PickPointsAt(at, PointQuery::Points, filter, hits);
    bool edge = false;
    // A point hit beats an edge hit: segments are searched only when no point lies under the
    // cursor.
    if (tryEdges && hits.empty()) {
        PickPointsAt(at, PointQuery::Segments, filter, hits);
        edge = !hits.empty();
    }
    int selected = 0;
    for (const PointHit& hit : hits)
        selected += hit.object->IsPointSelected(hit.pointIndex) ? 1 : 0;
    if (selectedCount)
        *selectedCount = selected;
    if (unselectedCount)
        *unselectedCount = static_cast<int>(hits.size()) - selected;
    if (edgeHit)
        *edgeHit = edge;
}

// Applies the click to the current selection and returns true only when a point was inserted. A
// miss with insert leaves the selection to the insertion, whether it succeeds or not; a plain miss
// clears the selection, and a miss with add keeps it.
bool SubSelectTool::ClickSelectPoints(const ScreenPoint& at, bool add, bool insert)
{
    Scene* scene = Scene::Get();
    if (!scene)
        return false;
    std::vector<PointHit> hits;
    bool edge = false;
    PickPoints(at, hits, nullptr, nullptr, &edge, !insert);
    if (hits.empty()) {
        if (insert)
            return InsertPointAt(at, true);
        if (!add)
            scene->ClearPointSelection();
        return false;
    }
    if (!add)
        scene->ClearPointSelection();
    if (hits.size() == 1 && !edge) {
        PointHit& hit = hits.front();
        // The index expression toggles only with add; without it the selection was just cleared
        // and the point is simply selected.
        hit.object->SetPointSelected(hit.pointIndex, add ? !hit.object->IsPointSelected(hit.pointIndex) : true);
    } else if (edge && add && hits.size() == 2) {
        // Each end point toggles by itself: if one was selected and the other not, they swap.
        for (PointHit& hit : hits)
            hit.object->SetPointSelected(hit.pointIndex, !hit.object->IsPointSelected(hit.pointIndex));
    } else {
        // This takes an edge without add, and several points under one cursor; with add the latter
        // are all selected, not toggled.
        for (PointHit& hit : hits)
            hit.object->SetPointSelected(hit.pointIndex, true);
    }
    return false;
}

void SubSelectTool::SelectPointsInRect(const ScreenRect& rect, bool add)
{
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    std::vector<ControlPointRef> inside;
    scene->HitTestPoints(rect, inside);
    if (add) {
        // Unlike a click with add, the band does not toggle: points inside it that were already
        // selected stay selected.
        for (const ControlPointRef& ref : inside)
            ref.object->SetPointSelected(ref.index, true);
    } else {
        scene->SelectPoints(inside);
    }
}

bool SubSelectTool::InsertPointAt(const ScreenPoint& at, bool commit)
{
    // Hidden first, so that neither a miss nor a committed insertion leaves an old marker behind.
    marker.Hide();
    PointHit hit;
    Vec3 rayStart, rayEnd;
    if (!PickOutlineAt(at, hit, rayStart, rayEnd))
        return false;
    if (commit) {
        auto action = std::make_unique<InsertPointAction>(*hit.object, rayStart, rayEnd, hit.point, hit.pointIndex);
        // The move empties action, so the result is read through this reference; AddUndoAction has
        // to keep the object alive until then. A negative index counts as no insertion.
        const InsertPointAction& pushed = *action;
        App::Get().AddUndoAction(std::move(action));
        return pushed.GetInsertedIndex() >= 0;
    }
    insertPoint = hit.point;
    ScreenPoint screen;
    // A place that does not project to the screen still counts as found; only the marker stays
    // hidden.
    if (ToolHost::Get().ProjectToScreen(insertPoint, screen))
        marker.Show(screen);
    return true;
}
