/*
 * Selects whole objects with the left button. The press only captures the mouse and arms the band,
 * moves track the band or highlight what lies under the cursor, and the release applies either
 * ClickSelect or SelectInRect. Both change the objects directly, and the release then hands the
 * selection from before to the scene. CanSelect limits what can be picked, and
 * DeselectUnselectable removes what reached the selection by another way.
 */
#include "tools/select/SelectTool.h"

#include <algorithm>

#include "app/document/Scene.h"
#include "app/document/ToolHost.h"
#include "app/document/objects/Object.h"
#include "core/base/TickPath.h"
#include "platform/input/VirtualKeys.h"

SelectTool::SelectTool(const ObjectHandle& ownHandle) : Tool(ownHandle)
{
    // Creating this tool leaves sub-object mode, so object selection starts with control points
    // out of play.
    if (Scene* scene = Scene::Get())
        scene->SetSubObjectMode(false);
    DeselectUnselectable();
}

void SelectTool::Draw(DrawContext&)
{
    press.FrameReplaced();
}

BRELLOW_TICK_PATH void SelectTool::Update()
{
    // Tool::Update, except that the 3D view is not drawn again for a rubber band: the band is drawn over the last
    // picture, and a new frame every frame would take it away each time.
    TrackView(press.DrawsView(captured, dragMode != DragMode::None));
    press.Redraw(captureStart, point);
}

bool SelectTool::OnLButtonDown(const ScreenPoint& p)
{
    point = p;
    if (dragMode != DragMode::None || captured)
        return true;
    // Nothing is selected on the press: the release decides.
    BeginCapture();
    press.Press();
    return true;
}

bool SelectTool::OnMouseMove(const ScreenPoint& p)
{
    if (Tool::OnMouseMove(p))
        return true;
    Scene* scene = Scene::Get();
    if (captured) {
        press.Track(captureStart, point);
        // A highlight left from hovering would mislead during a press, so it is cleared on each
        // tracked move.
        if (scene)
            scene->SetHighlight(nullptr);
        return true;
    }
    // A hover: the nearest unselected object under the cursor is highlighted.
    std::vector<PickHit> hits;
    int selected = 0;
    int unselected = 0;
    PickObjects(point, hits, &selected, &unselected);
    // Without SHIFT, a selected object anywhere under the cursor decides the hover. With a
    // selected A in front of an unselected B, nothing is highlighted; with SHIFT, A is removed
    // from the hits and B is highlighted.
    if (!ToolHost::Get().IsShiftDown()) {
        if (selected > 0) {
            SetCursorOverSelected();
            if (scene)
                scene->SetHighlight(nullptr);
            return false;
        }
    } else {
        hits.erase(
            std::remove_if(hits.begin(), hits.end(), [](const PickHit& hit) { return hit.object->IsSelected(); }),
            hits.end());
    }
    // The front hit is unselected in both cases: without SHIFT no selected hit gets this far, and
    // with SHIFT they were erased.
    if (unselected != 0 && !hits.empty()) {
        if (scene)
            scene->SetHighlight(hits.front().object);
        SetCursorOverUnselected();
    } else {
        SetCursorOverNothing();
        if (scene)
            scene->SetHighlight(nullptr);
    }
    return false;
}

bool SelectTool::OnLButtonUp(const ScreenPoint& p)
{
    // A navigation drag's release, or none of this tool's presses.
    if (Tool::OnLButtonUp(p) || !captured)
        return dragMode != DragMode::None;
    EndCapture();
    Scene* scene = Scene::Get();
    if (press.IsArmed() && scene) {
        const bool add = ToolHost::Get().IsShiftDown();
        std::vector<Object*> before;
        // Captured before the selection rules run, since they change the objects in place.
        scene->GetSelection(before, true);
        if (press.HasMoved())
            SelectInRect(RubberBandSelection::RectBetween(captureStart, point), add);
        else
            ClickSelect(point, add);
        scene->SetSelection(before);
    }
    press.Release();
    return true;
}

bool SelectTool::OnKeyDown(int virtualKey)
{
    if (Tool::OnKeyDown(virtualKey))
        return true;
    // No part of the program gives Escape another meaning while the tool's own press runs; a navigation drag keeps
    // it.
    if (virtualKey != VirtualKey::Escape || !captured || dragMode != DragMode::None)
        return false;
    CancelPress();
    return true;
}

// The selection has not been touched since the press, so there is nothing to restore.
void SelectTool::CancelPress()
{
    press.Release();
    EndCapture();
}

bool SelectTool::AllowsContextMenu() const
{
    // A menu must not open in the middle of a press, so each trace of one has to be gone.
    return !press.IsArmed() && !press.HasMoved() && !captured;
}

void SelectTool::EndDrag()
{
    // An interrupted press is finished at the last known cursor position and so still selects.
    if (captured && dragMode == DragMode::None)
        OnLButtonUp(point);
    Tool::EndDrag();
}

void SelectTool::SetCursorOverSelected()
{
    SetViewCursor(kArrowCursor);
}

void SelectTool::SetCursorOverUnselected()
{
    SetViewCursor(kArrowCursor);
}

void SelectTool::SetCursorOverNothing()
{
    SetViewCursor(kArrowCursor);
}

bool SelectTool::CanSelect(Object&) const
{
    return true;
}

void SelectTool::PickObjects(const ScreenPoint& at, std::vector<PickHit>& hits, int* selectedCount,
                             int* unselectedCount) const
{
    PickObjectsAt(
        at, [this](Object& object) { return CanSelect(object); }, hits);
    int selected = 0;
    for (const PickHit& hit : hits)
        selected += hit.object->IsSelected() ? 1 : 0;
    if (selectedCount)
        *selectedCount = selected;
    if (unselectedCount)
        *unselectedCount = static_cast<int>(hits.size()) - selected;
}

// Chooses by the number of objects under the cursor. None clears the selection unless adding; one
// is toggled or becomes the only selection; several are treated as a stack, where the nearest
// selected hit decides what happens.
void SelectTool::ClickSelect(const ScreenPoint& at, bool add)
{
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    std::vector<PickHit> hits;
    PickObjects(at, hits);
    if (hits.empty()) {
        if (!add)
            scene->SelectNone();
    } else if (hits.size() == 1) {
        Object* object = hits.front().object;
        if (add) {
            object->SetSelected(!object->IsSelected());
        } else {
            scene->SelectNone();
            object->SetSelected(true);
        }
    } else {
        const auto first =
            std::find_if(hits.begin(), hits.end(), [](const PickHit& hit) { return hit.object->IsSelected(); });
        if (first == hits.end()) {
            if (!add)
                scene->SelectNone();
            // No object of the stack is selected yet, so the front one is taken, with or without
            // add.
            hits.front().object->SetSelected(true);
        } else if (add) {
            // Adding on a stack removes its nearest selected object, which need not be the front
            // one.
            first->object->SetSelected(false);
        } else {
            // Clicks on the same spot step through the objects stacked there, front to back, and wrap around.
            const size_t index = static_cast<size_t>(first - hits.begin());
            std::vector<Object*> selection;
            scene->GetSelection(selection, true);
            // Selected objects outside the stack are dropped first; those inside it keep their
            // state for the step below.
            for (Object* object : selection) {
                const bool hit =
                    std::any_of(hits.begin(), hits.end(), [object](const PickHit& h) { return h.object == object; });
                if (!hit)
                    object->SetSelected(false);
            }
            hits[index].object->SetSelected(false);
            // With A, B, C stacked and B selected, index 1 turns B off and C on; from C, (2 + 1) %
            // 3 = 0 leads back to A. If A and C are both selected, A goes off, B comes on and C
            // stays selected.
            hits[(index + 1) % hits.size()].object->SetSelected(true);
        }
    }
    DeselectUnselectable();
}

void SelectTool::SelectInRect(const ScreenRect& rect, bool add)
{
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    std::vector<Object*> inside;
    scene->HitTestScreen(rect, inside);
    if (add) {
        // The band only adds; objects inside it that are already selected are not toggled.
        for (Object* object : inside)
            object->SetSelected(true);
    } else {
        scene->Select(inside);
    }
    // The screen test takes no filter, unlike PickObjects, so objects that CanSelect refuses are
    // removed afterwards.
    DeselectUnselectable();
}

void SelectTool::DeselectUnselectable()
{
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    std::vector<Object*> before;
    scene->GetSelection(before, true);
    bool changed = false;
    // The loop runs over a copy of the selection, so deselecting objects does not disturb it.
    for (Object* object : before) {
        if (!CanSelect(*object)) {
            object->SetSelected(false);
            changed = true;
        }
    }
    // With nothing dropped the scene is not told, and a call on a valid selection has no effect.
    if (changed)
        scene->SetSelection(before);
}
