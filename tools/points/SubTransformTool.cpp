/*
 * Runs a drag of control points on top of point selection. The press fills records and fixes pivot
 * and pickPoint; each move calls PrepareStep once, then ComputePointTransform, and writes the
 * mapped points; the release turns the records into one undo action, while cancelling writes the
 * base positions back. Empty records mean that the press belongs to the selection rules alone.
 * Edits opened in the first step are closed by exactly one of release or cancel.
 */
#include "tools/points/SubTransformTool.h"

#include <algorithm>
#include <memory>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/ToolHost.h"
#include "app/document/objects/Object.h"
#include "core/math/Box.h"
#include "tools/points/SubTransformAction.h"

SubTransformTool::SubTransformTool(const ObjectHandle& ownHandle) : SubSelectTool(ownHandle)
{
    if (Scene* scene = Scene::Get()) {
        std::vector<Object*> selection;
        scene->GetSelection(selection, true);
        // Decided once at construction: one object whose points cannot move blocks the transform
        // for the whole selection, while an empty selection passes.
        canTransform = std::all_of(selection.begin(), selection.end(), [](Object* object) {
            return object->PointsMoveInPlane() || object->PointsMoveVertically();
        });
    }
}

SubTransformTool::~SubTransformTool() = default;

int SubTransformTool::GetCommandId() const
{
    return canTransform ? GetTransformCommandId() : kSelectOnlyCommandId;
}

void SubTransformTool::PrepareStep() {}

bool SubTransformTool::IsPointDragRunning() const
{
    return captured && !press.IsArmed() && dragMode == DragMode::None && !records.empty();
}

bool SubTransformTool::OnLButtonDown(const ScreenPoint& p)
{
    if (captured || dragMode != DragMode::None) {
        point = p;
        return true;
    }
    // The base starts the capture and arms the band; from here the press can still end as a click,
    // a band or a drag.
    SubSelectTool::OnLButtonDown(p);
    records.clear();
    dragStarted = false;
    Scene* scene = Scene::Get();
    ToolHost& host = ToolHost::Get();
    // Leaving records empty hands the rest of the press to the selection rules.
    if (!scene || host.IsShiftDown() || !canTransform)
        return true;
    std::vector<PointHit> hits;
    int selected = 0;
    int unselected = 0;
    bool edge = false;
    PickPoints(point, hits, &selected, &unselected, &edge, !host.IsCtrlDown());
    // An edge counts as selected only when both end points are: with one of the two selected, the
    // pair is selected anew. For points, one selected hit is enough to drag the existing
    // selection.
    if (unselected > 0 && (edge ? selected < 2 : selected == 0)) {
        // A press on points not yet selected selects them at once, as their own step, so that press and drag
        // moves them.
        std::vector<ControlPointRef> before;
        scene->GetSelectedPoints(before);
        scene->ClearPointSelection();
        for (PointHit& hit : hits)
            hit.object->SetPointSelected(hit.pointIndex, true);
        scene->SetPointSelection(before);
        // The selection is already made, so a release without movement must not apply the click
        // rule a second time.
        press.Disarm();
    }
    const auto nearest = std::find_if(hits.begin(), hits.end(),
                                      [](const PointHit& hit) { return hit.object->IsPointSelected(hit.pointIndex); });
    // Nothing selected lies under the cursor, so this press stays a click or a band.
    if (nearest == hits.end())
        return true;
    pickPoint = nearest->point;
    std::vector<ControlPointRef> points;
    scene->GetSelectedPoints(points);
    Box box;
    box.Reset();
    for (const ControlPointRef& ref : points) {
        const Vec3 position = ref.GetPosition();
        box.Extend(position);
        // Both positions start equal; only newPoint changes during the drag, and basePoint stays
        // as the reference for each step and for undo.
        records.push_back(PointRecord{ref, position, position});
    }
    if (!records.empty())
        pivot = box.Center();
    return true;
}

bool SubTransformTool::OnMouseMove(const ScreenPoint& p)
{
    SubSelectTool::OnMouseMove(p);
    if (!press.HasMoved() || records.empty() || !captured || dragMode != DragMode::None)
        return true;
    SetCursorOverSelected();
    // From here the press is a drag, so its release must not select by click or band.
    press.Disarm();
    std::vector<Object*> objects;
    for (const PointRecord& record : records) {
        if (std::find(objects.begin(), objects.end(), record.point.object) == objects.end())
            objects.push_back(record.point.object);
    }
    if (!dragStarted) {
        // The first step computes no movement: it begins the edits.
        point = captureStart;
        // Opened once per object, not per point; the release or CancelPress closes each with one
        // EndEdit.
        for (Object* object : objects)
            object->BeginEdit(1);
    }
    PrepareStep();
    const Settings* settings = Settings::Get();
    const bool snap = settings && settings->gridSnap;
    ToolHost& host = ToolHost::Get();
    Object* matrixObject = nullptr;
    Matrix matrix;
    for (PointRecord& record : records) {
        // The matrix is computed again only when the object changes from one record to the next,
        // so neighbouring records of one object share it.
        if (record.point.object != matrixObject) {
            matrixObject = record.point.object;
            matrix = ComputePointTransform(*matrixObject);
        }
        // Mapping starts from the position at the press, not the current one, so rounding and grid
        // snapping do not add up over the steps.
        Vec3 moved = record.basePoint.TransformCoord(matrix);
        if (snap) {
            Vec3 snapped;
            host.SnapToGrid(snapped, moved);
            moved = snapped;
        }
        record.newPoint = moved;
        record.point.SetPosition(moved, false);
    }
    dragStarted = true;
    // The notification waits until all points are set, and comes once per object.
    for (Object* object : objects)
        object->OnShapeChanged();
    return true;
}

void SubTransformTool::CancelPress()
{
    // Before the first step no point has moved and no edit is open, so there is nothing to put
    // back.
    if (dragStarted) {
        std::vector<Object*> objects;
        for (const PointRecord& record : records) {
            record.point.SetPosition(record.basePoint, false);
            if (std::find(objects.begin(), objects.end(), record.point.object) == objects.end())
                objects.push_back(record.point.object);
        }
        for (Object* object : objects) {
            object->OnShapeChanged();
            object->EndEdit();
        }
    }
    records.clear();
    dragStarted = false;
    // The base goes last: it drops the band and releases the capture once the points are restored.
    SubSelectTool::CancelPress();
}

bool SubTransformTool::OnLButtonUp(const ScreenPoint& p)
{
    // The drag is stored before the base handles the release. Three records on two objects give
    // three moves but two EndEdit calls.
    if (captured && !records.empty() && dragStarted) {
        std::vector<Object*> objects;
        std::vector<SubTransformAction::PointMove> moves;
        for (const PointRecord& record : records) {
            if (std::find(objects.begin(), objects.end(), record.point.object) == objects.end()) {
                objects.push_back(record.point.object);
                record.point.object->EndEdit();
            }
            moves.push_back(SubTransformAction::PointMove{
                SelectPointsAction::PointHandle{record.point.object->handle, record.point.index}, record.basePoint,
                record.newPoint});
        }
        dragStarted = false;
        App::Get().AddUndoAction(std::make_unique<SubTransformAction>(std::move(moves), GetCommandId()));
    }
    // Cleared for plain clicks too, so that no record outlives its press.
    records.clear();
    return SubSelectTool::OnLButtonUp(p);
}
