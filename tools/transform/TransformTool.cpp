/*
 * Runs a drag of the selected objects through press, move and release. The press builds the
 * records and the pivot, the first move past the threshold opens the edits, each move recomputes
 * and applies the records, and the release closes the edits and hands the records to an undo
 * action. An empty record list means the press belongs to the selection tool, and dragStarted
 * tells whether there are open edits to close.
 */
#include "tools/transform/TransformTool.h"

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/ToolHost.h"
#include "app/document/objects/Object.h"
#include "core/base/TickPath.h"
#include "tools/transform/TransformAction.h"

TransformTool::TransformTool(const ObjectHandle& ownHandle) : SelectTool(ownHandle)
{
    DeselectUnselectable();
}

TransformTool::~TransformTool() = default;

void TransformTool::PrepareStep() {}

BRELLOW_TICK_PATH bool TransformTool::IsObjectDragRunning() const
{
    return captured && !press.IsArmed() && dragMode == DragMode::None;
}

bool TransformTool::OnLButtonDown(const ScreenPoint& p)
{
    // A second press during a drag only updates the cursor; going further would clear the records
    // in use.
    if (captured || dragMode != DragMode::None) {
        point = p;
        return true;
    }
    SelectTool::OnLButtonDown(p);
    records.clear();
    dragStarted = false;
    // A SHIFT press only selects.
    if (ToolHost::Get().IsShiftDown())
        return true;
    std::vector<PickHit> hits;
    int selected = 0;
    PickObjects(point, hits, &selected);
    // A press on nothing selected selects by the click rule at the release.
    if (selected == 0)
        return true;
    // A selected count above zero means there is at least one hit, so front() is valid.
    pickPoint = hits.front().point;
    Scene* scene = Scene::Get();
    if (!scene)
        return true;
    std::vector<Object*> selection;
    scene->GetSelection(selection, true);
    Vec3 sum(0.0f, 0.0f, 0.0f);
    for (Object* object : selection) {
        sum += object->GetPosition();
        records.push_back(CreateTransformRecord(*object));
    }
    if (!records.empty()) {
        // Objects at x = 0 and x = 10 give a pivot at x = 5. The check above keeps the division
        // away from zero.
        pivot = sum * (1.0f / static_cast<float>(records.size()));
        for (const std::unique_ptr<TransformRecord>& record : records)
            record->pivot = pivot;
    }
    return true;
}

bool TransformTool::OnMouseMove(const ScreenPoint& p)
{
    SelectTool::OnMouseMove(p);
    // Without records the move is left to the rubber band, which the base call has already served.
    if (!press.HasMoved() || records.empty() || !captured || dragMode != DragMode::None)
        return true;
    // This press is a drag of the objects.
    press.Disarm();
    // Starting at the press point makes the later steps count from there, so the travel used up by
    // the threshold is not lost.
    if (!dragStarted) {
        // The first step computes no movement: it begins the edits.
        point = captureStart;
        for (const std::unique_ptr<TransformRecord>& record : records) {
            if (Object* object = record->Resolve())
                object->BeginEdit(1);
        }
    }
    PrepareStep();
    for (const std::unique_ptr<TransformRecord>& record : records) {
        UpdateTransformRecord(*record);
        record->Apply();
    }
    dragStarted = true;
    return true;
}

void TransformTool::CancelPress()
{
    if (dragStarted) {
        // Objects are put back while their edits are still open; only then does the second loop
        // end them.
        for (const std::unique_ptr<TransformRecord>& record : records)
            record->Revert();
        for (const std::unique_ptr<TransformRecord>& record : records) {
            if (Object* object = record->Resolve())
                object->EndEdit();
        }
    }
    records.clear();
    dragStarted = false;
    SelectTool::CancelPress();
}

bool TransformTool::OnLButtonUp(const ScreenPoint& p)
{
    if (captured && !records.empty() && dragStarted) {
        for (const std::unique_ptr<TransformRecord>& record : records) {
            if (Object* object = record->Resolve())
                object->EndEdit();
        }
        // Cleared before the push, so the tool no longer counts as dragging when the action
        // applies the records.
        dragStarted = false;
        // The action owns the records from here on; pushing it applies them once more.
        App::Get().AddUndoAction(std::make_unique<TransformAction>(std::move(records), GetCommandId()));
    }
    // Drops the records of a press that never became a drag, and leaves the vector empty after the
    // move above.
    records.clear();
    return SelectTool::OnLButtonUp(p);
}
