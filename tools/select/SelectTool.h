#pragma once

#include <vector>

#include "app/document/tools/Tool.h"
#include "app/document/tools/ToolCommands.h"
#include "core/math/ScreenRect.h"
#include "tools/base/RubberBandSelection.h"
#include "tools/base/ToolPicking.h"

class Object;

// Selects scene objects with the left button: a click picks the object under the cursor (clicks on the same spot
// step through the objects stacked there), a drag draws a rubber band and selects every object inside it, SHIFT
// adds and toggles. It highlights the nearest unselected object under the cursor and shows its own cursor over
// selected ones. Every change of the selection it makes is one step of the undo stack (Scene::SetSelection); a
// change that changes nothing records nothing. The base of the Move, Rotate and Scale tools, which add dragging of
// the selected objects to the same button.
//
// Making a tool of this family current switches the scene's control-point mode off.
class SelectTool : public Tool
{
public:
    static constexpr int kCommandId = ToolCommands::kMove;

    explicit SelectTool(const ObjectHandle& handle);

    BRELLOW_CLASS(SelectTool, Tool);

    // A new frame replaced the picture under the rubber band: it is drawn again in the next update.
    void Draw(DrawContext& context) override;
    // A drag of objects redraws the view every frame; a rubber band redraws only itself.
    void Update() override;
    bool OnLButtonDown(const ScreenPoint& point) override;
    bool OnLButtonUp(const ScreenPoint& point) override;
    bool OnMouseMove(const ScreenPoint& point) override;
    // Escape while a left press of the tool is in progress gives the press up (CancelPress) and is taken; other keys,
    // and Escape without a press, as the base.
    bool OnKeyDown(int virtualKey) override;
    bool WorksOnSelection() const override { return true; }
    int GetCommandId() const override { return kCommandId; }
    // Only while no press of the tool is in progress.
    bool AllowsContextMenu() const override;
    // A left press in progress ends as its release (the click or the rubber band selects).
    void EndDrag() override;
    // A left press in progress ends without its effect: the rubber band goes, the selection stays as it was,
    // nothing is recorded and the capture is released (the button's later release does nothing). Subclasses put
    // back what their drag changed first.
    virtual void CancelPress();

    // The cursor while the mouse rests over a selected object, an unselected one, and none: the arrow.
    virtual void SetCursorOverSelected();
    virtual void SetCursorOverUnselected();
    virtual void SetCursorOverNothing();
    // Whether the tool may select the object: true.
    virtual bool CanSelect(Object& object) const;

    // The objects the tool may select along the pick ray of the point, nearest first, and how many of them are
    // selected and unselected (either count may be left out).
    void PickObjects(const ScreenPoint& point, std::vector<PickHit>& hits, int* selectedCount = nullptr,
                     int* unselectedCount = nullptr) const;
    // The click rule at the point (add: SHIFT).
    void ClickSelect(const ScreenPoint& point, bool add);
    // The rubber band's rule for the rectangle.
    void SelectInRect(const ScreenRect& rect, bool add);
    // Deselects the selected objects the tool may not select, as one undo step.
    void DeselectUnselectable();

    bool IsRubberBandArmed() const { return press.IsArmed(); }
    bool HasDragMoved() const { return press.HasMoved(); }
    const RubberBand& GetRubberBand() const { return press.GetBand(); }

protected:
    // The left press: a click, a rubber band, or (for the transform tools, which disarm the band) a drag of the
    // selected objects.
    RubberBandSelection press;
};
