#pragma once

#include <vector>

#include "app/document/objects/ControlPointRef.h"
#include "app/document/tools/Tool.h"
#include "app/document/tools/ToolCommands.h"
#include "core/math/ScreenRect.h"
#include "engine/draw/InsertMarker.h"
#include "tools/base/RubberBandSelection.h"
#include "tools/base/ToolPicking.h"

// Selects control points of the selected objects with the left button, as the selection tool selects objects: a
// click picks the point under the cursor (a press on an outline's edge both its end points), a drag draws a rubber
// band, SHIFT adds and toggles; with CTRL a click on an outline inserts a point there ("Insert Point"), and the
// hover shows where. Each change of the point selection is one undo step. The scene puts it and its transform
// forms in place of the object tools while the control-point mode is on; it does not touch the mode itself.
class SubSelectTool : public Tool
{
public:
    static constexpr int kCommandId = ToolCommands::kMove;
    // The application's cursors over a point (and over nothing), and while CTRL offers an insertion.
    static constexpr int kPointCursor = 8;
    static constexpr int kInsertCursor = 9;

    explicit SubSelectTool(const ObjectHandle& handle);
    ~SubSelectTool() override;

    BRELLOW_CLASS(SubSelectTool, Tool);

    // A new frame replaced the picture under the rubber band and the marker: the band is drawn again in the next
    // update, the marker is gone.
    void Draw(DrawContext& context) override;
    void Update() override;
    bool OnLButtonDown(const ScreenPoint& point) override;
    bool OnLButtonUp(const ScreenPoint& point) override;
    bool OnMouseMove(const ScreenPoint& point) override;
    // Escape while a left press of the tool is in progress gives the press up (CancelPress) and is taken; other keys,
    // and Escape without a press, as the base.
    bool OnKeyDown(int virtualKey) override;
    bool WorksOnSelection() const override { return true; }
    int GetCommandId() const override { return kCommandId; }
    // A press in progress ends as its release.
    void EndDrag() override;
    // A press in progress ends without its effect: the rubber band goes, the point selection stays as it was,
    // nothing is recorded and the capture is released. Subclasses put back what their drag changed first.
    virtual void CancelPress();

    virtual void SetCursorOverSelected();
    virtual void SetCursorOverUnselected();
    virtual void SetCursorOverNothing();
    virtual bool CanSelect(Object& object) const;

    // The control points under the point, nearest first; when asked to try edges and no point is hit, both end
    // points of the outline edge under it (edgeHit set). The counts of selected and unselected points among them.
    void PickPoints(const ScreenPoint& point, std::vector<PointHit>& hits, int* selectedCount, int* unselectedCount,
                    bool* edgeHit, bool tryEdges) const;
    // The click rule on points (add: SHIFT; insert: CTRL inserts a point on an outline when no point is hit);
    // answers whether a point was inserted.
    bool ClickSelectPoints(const ScreenPoint& point, bool add, bool insert);
    // The rubber band's rule on the points of the selected objects.
    void SelectPointsInRect(const ScreenRect& rect, bool add);
    // Where the point's ray meets an outline of the selected objects: with commit one "Insert Point" step inserts a
    // point there; without, the marker shows the place. False when no outline is under the point.
    bool InsertPointAt(const ScreenPoint& point, bool commit);

    bool IsRubberBandArmed() const { return press.IsArmed(); }
    bool HasDragMoved() const { return press.HasMoved(); }
    bool IsInsertMarkerShown() const { return marker.IsShown(); }
    const Vec3& GetInsertPoint() const { return insertPoint; }

protected:
    // A hit whose object lets its points move neither in the ground plane nor vertically.
    static bool AnyPinned(const std::vector<PointHit>& hits);

    // The left press: a click, a rubber band, or (for the point transforms, which disarm the band) a drag of the
    // selected points.
    RubberBandSelection press;
    // Where a CTRL-click would insert a point, and its marker.
    Vec3 insertPoint;
    InsertMarker marker;
};
