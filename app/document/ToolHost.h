#pragma once

#include <cstdint>
#include <string>

#include "core/math/ScreenPoint.h"
#include "core/math/ScreenRect.h"
#include "core/math/Vec3.h"
#include "platform/seam/Seam.h"

struct Plane;

// What the editing tools ask of the view and the main frame above the document: the view's motions and its
// conversions between the screen and the world, the mouse capture and the cursor's position, the state of the
// input event being handled, the context menu and the status line's prompt. (The cursor
// picture and the viewport's redraws are the document's own requests: SceneShell.)
//
// The shell installs its own over the view, the viewport and the main frame once they exist. The default answers
// as a program without a view: no motion moves anything, no point converts, no key or button is down, and nothing
// is shown.
class ToolHost : public Seam<ToolHost>
{
public:
    // The mouse buttons of IsButtonDown.
    static constexpr int kLeftButton = 1;
    static constexpr int kMiddleButton = 2;
    static constexpr int kRightButton = 4;

    // ---- The view's motions ----
    //
    // Each computes the camera from the one saved when the drag began and the cursor's offset from start; a cursor
    // that leaves the view comes back at its opposite edge and start moves by the same jump.

    virtual void Pan(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye, const Vec3& savedAt);
    virtual void Orbit(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye);
    virtual void Zoom(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye);
    // One frame of the keyboard's zoom: up raises the eye (top-down) or lifts the camera (perspective).
    virtual void KeyboardMove(bool up);
    // Scrolls while the point lies near the view's edge (with force, the background picture zooms); true when the
    // view moved.
    virtual bool EdgeScroll(const ScreenPoint& point, bool force);

    // ---- The camera ----

    // The eye and the target of the current camera; false (both untouched) without a view.
    virtual bool GetCamera(Vec3& eye, Vec3& target);
    // The view looks straight down.
    virtual bool IsTopDown();
    // A drag may orbit the camera: the perspective view without its background picture.
    virtual bool CanOrbit();
    // The device's viewport, {0, 0, width, height}; empty without a view.
    virtual ScreenRect GetViewportRect();

    // ---- Conversions ----

    // The pick ray of a client point (its world points at depth 0 and 1); false without a view.
    virtual bool ScreenToRay(const ScreenPoint& point, Vec3& nearPoint, Vec3& farPoint);
    // The pixel of a world point; false without a view.
    virtual bool ProjectToScreen(const Vec3& world, ScreenPoint& out);
    // The scene's pick under the client point with the query's flags, snapped to the grid and kept on the land;
    // false (out untouched) on a miss or without a view.
    virtual bool PickPoint(const ScreenPoint& point, Vec3& out, uint32_t mode);
    // With grid snapping on, x and z snapped to the grid where that moves the point only a little on the screen;
    // else (and without a view) the point itself.
    virtual void SnapToGrid(Vec3& out, const Vec3& point);
    // A drag on a plane: on the first call the plane is chosen through pickPoint and anchor is where the cursor's
    // ray meets it; displacement is where the ray meets the plane minus anchor. False (displacement zero) when the
    // ray misses the plane, and without a view.
    virtual bool ScreenToPlane(const ScreenPoint& cursor, const Vec3& pickPoint, Vec3& anchor, Plane& plane, bool first,
                               Vec3& displacement);

    // ---- The mouse ----

    // All mouse input goes to the view until the release.
    virtual void SetCapture();
    virtual void ReleaseCapture();
    // The cursor in the view's client coordinates; false (point untouched) without a view.
    virtual bool GetCursorPos(ScreenPoint& point);
    // When the client point has left the view, the cursor goes to the opposite edge, the point moves with it and
    // the jump is answered; else (and without a view) (0, 0).
    virtual ScreenPoint WrapCursor(ScreenPoint& point);

    // ---- The input event being handled ----

    virtual bool IsShiftDown();
    virtual bool IsCtrlDown();
    // One of the button bits above.
    virtual bool IsButtonDown(int button);

    // ---- The walkthrough ----

    // The view's mode (0 top-down, 1 perspective); 1 without a view.
    virtual int GetViewMode();
    virtual void SetViewMode(int mode);
    // The mode's camera set to eye and target, then that mode shown.
    virtual void SetViewpoint(int mode, const Vec3& eye, const Vec3& target);
    // The current camera set to eye and target, and the view follows.
    virtual void SetCamera(const Vec3& eye, const Vec3& target);
    // The key (a virtual-key number) is held down now: pressed in the view or the walkthrough window and not
    // released since, and the program has not lost the keyboard since.
    virtual bool IsKeyHeld(int virtualKey);
    // Moves the cursor to a client point of the view.
    virtual void SetCursorPos(const ScreenPoint& point);
    // The device shows a still frame captured from an earlier one (or is capturing it); CaptureFrame asks it to
    // capture the next one, ClearCapture drops it.
    virtual bool IsFrameCaptured();
    virtual void CaptureFrame();
    virtual void ClearCapture();
    // The device fills the screen.
    virtual bool IsFullscreen();
    virtual void SetFullscreen(bool on);
    // Asks the user for a bitmap file to save a screenshot in; false when cancelled.
    virtual bool PromptScreenshotFile(std::string& fileName);
    // Renders one frame now.
    virtual void RenderFrame();
    // Renders one frame and saves it as a bitmap under the name; false when the file could not be written.
    virtual bool WriteScreenshot(const std::string& fileName);

    // ---- The main frame ----

    // The context menu at a client point of the view.
    virtual void ShowContextMenu(const ScreenPoint& point);
    // The current tool's prompt (the instructions of its command's string) has changed: the status line shows it
    // again.
    virtual void ToolPromptChanged();
};

extern template class Seam<ToolHost>;
