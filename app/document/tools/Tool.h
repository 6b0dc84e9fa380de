#pragma once

#include "core/base/Control.h"
#include "core/math/ScreenPoint.h"
#include "core/math/Vec3.h"

// The base of every editing tool, as the scene sees it: the scene holds one current tool, passes it the input the
// view does not take, updates it every frame after the objects and draws it after them. A tool is a registered
// class, created by class id through the object table (Scene::SetTool) and handed to the deferred deletion when
// another tool becomes current. The tool classes themselves (selection, transforms, control points, navigation, the
// walkthrough, the add tools) derive from it.
//
// The base carries the navigation every tool has unless it overrides it: a middle-button drag pans, a right-button
// drag orbits, a drag with both buttons or the wheel zooms, the arrow keys scroll the view and the + and - keys
// move the camera in and out; a right click without a drag opens the context menu in tools that allow it. It owns
// the mouse capture, which the navigation drags and a tool's own left-button drag share, so that they exclude each
// other. It reaches the view and the frame through ToolHost.
//
// Tool is abstract: its row in the class table creates nothing.
class Tool : public Control
{
public:
    // The navigation drag in progress.
    enum class DragMode
    {
        None,
        // Middle drag.
        Pan,
        // Right button pressed, no movement yet.
        OrbitPending,
        // Right drag.
        Orbit,
        // Both buttons.
        Zoom
    };
    // The application's cursors of the navigation drags.
    static constexpr int kArrowCursor = 0;
    static constexpr int kPanCursor = 5;
    static constexpr int kZoomCursor = 6;
    static constexpr int kOrbitCursor = 7;
    // One wheel line zooms like a vertical drag of this many pixels.
    static constexpr int kWheelLinePixels = 12;

    explicit Tool(const ObjectHandle& handle);
    // Releases the capture when the tool still holds it.
    ~Tool() override;

    BRELLOW_CLASS(Tool, Control);

    // ---- Control ----

    // Every frame: the cursor's position into the last point, a redraw while the capture is held, and the keyboard
    // navigation (a move of the camera is followed by OnMouseMove at the point, so a drag or a hover follows it).
    void Update() override;
    // The left button: the point is stored; handled while a navigation drag runs.
    bool OnLButtonDown(const ScreenPoint& point) override;
    bool OnLButtonUp(const ScreenPoint& point) override;
    // The middle button pans (also when pressed while a right press is pending: the pan starts from the right press
    // point).
    bool OnMButtonDown(const ScreenPoint& point) override;
    bool OnMButtonUp(const ScreenPoint& point) override;
    // The right button: a drag orbits in perspective; a release without movement opens the context menu in tools
    // that allow it.
    bool OnRButtonDown(const ScreenPoint& point) override;
    bool OnRButtonUp(const ScreenPoint& point) override;
    // Zooms as a vertical drag of 12 pixels a line; nothing while a navigation drag runs.
    bool OnMouseWheel(int lines) override;
    // The navigation drags; both buttons down start the zoom drag.
    bool OnMouseMove(const ScreenPoint& point) override;
    // The arrows and the + and - keys set (down) and clear (up) their flags; other keys are not handled.
    bool OnKeyDown(int virtualKey) override;
    bool OnKeyUp(int virtualKey) override;

    // ---- Tool ----

    // After the objects' updates, every frame. Base: nothing.
    virtual void AfterUpdate();
    // Right after the tool was made current: SetCursor, and the status line's prompt follows the tool.
    virtual void Activate();
    // Takes the mouse capture when none is held, remembering the last point as the capture's start; with the
    // capture held already nothing changes.
    virtual void BeginCapture();
    // Releases the capture when it is held, and the view is redrawn.
    virtual void EndCapture();
    // The scene rebuilds the property panel for the selection while such a tool is current. Base: false.
    virtual bool WorksOnSelection() const;
    // The scene rebuilt the panel for a changed selection (and kept this tool). Base: nothing.
    virtual void OnSelectionChanged();
    // The tool's cursor on the view: the arrow (cursor 0) for the base.
    virtual void SetCursor();
    // The tool's menu command: its string gives the status-line prompt and the name of its undo records.
    virtual int GetCommandId() const = 0;
    // A right click without a drag opens the context menu. Base: false.
    virtual bool AllowsContextMenu() const;
    // The help topic while the tool is current; 0 (base): the panel's, else the general one.
    virtual int GetHelpContextId() const;
    // The held keys move the view for one frame: the arrows scroll towards their edge of the view (two arrows
    // towards its corner), + and - move the camera in and out; nothing moves while a navigation drag runs. True
    // when an arrow is held or the camera moved.
    virtual bool KeyboardNavigate();
    // Whatever drag is in progress ends now as its release would end it: begun edits end, what the drag changed is
    // recorded, the navigation drag stops and the capture is released. The scene calls it when the tool is
    // replaced and when the view lost the capture to another window. Base: the navigation drag and the capture.
    virtual void EndDrag();
    // Another tool is being made current: this one goes to the deferred deletion right after (its own handler may
    // be running), so what it must give back to the scene (a selection it took) it gives back now, before the next
    // tool starts. Called after EndDrag. Base: nothing.
    virtual void Deactivate();

    // ---- State (read by the tests and the subclasses) ----

    DragMode GetDragMode() const { return dragMode; }
    bool IsCaptured() const { return captured; }
    const ScreenPoint& GetPoint() const { return point; }
    const ScreenPoint& GetCaptureStart() const { return captureStart; }

protected:
    // The steps of Update: the cursor's position into the last point, a redraw of the view when asked, and the
    // keyboard navigation (followed by OnMouseMove at the point when it moved the camera).
    void TrackView(bool redraw);
    // The camera of the view as a navigation drag starts from it: its eye and target.
    void SaveCamera();
    // The cursor of the application's index on the view.
    static void SetViewCursor(int cursorIndex);
    // The view is drawn again in the next frame.
    static void MarkViewportDirty();

    // The last cursor position in the view's client pixels; every mouse handler stores its point here first.
    ScreenPoint point;
    // The tool holds the mouse capture.
    bool captured = false;
    // Where the cursor was when the capture was taken.
    ScreenPoint captureStart;
    DragMode dragMode = DragMode::None;
    // The camera when the drag started.
    Vec3 savedEye;
    Vec3 savedAt;
    // Keys held down.
    bool navLeft = false;
    bool navRight = false;
    bool navUp = false;
    bool navDown = false;
    bool navZoomIn = false;
    bool navZoomOut = false;

private:
    // The release of the middle or right button (the same rule for both).
    bool EndButtonDrag(const ScreenPoint& releasePoint, bool right);
    // The flag a navigation key sets, or null for another key.
    bool* NavigationFlag(int virtualKey);
};
