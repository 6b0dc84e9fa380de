/*
 * Passes the editing tools' requests on to whichever view, viewport, device or main frame is
 * current at the moment of the call. No pointer is kept between calls, so a view may come or go
 * while a tool lives, and finding none gives a harmless answer such as false, an empty rectangle
 * or no action. ScreenToRay, ScreenToPlane and SetCamera also refuse numbers that are not finite.
 * A screenshot is a request left in the device's fields, then a frame rendered at once, then a
 * look at what that frame made of the fields.
 */
#include "app/shell/AppToolHost.h"

#include <cmath>

#include <QGuiApplication>

#include "app/base/App.h"
#include "app/dialogs/FileDialogs.h"
#include "app/shell/AppWin.h"
#include "app/view/View.h"
#include "app/view/Viewport.h"
#include "core/base/TickPath.h"
#include "core/geometry/GeometricQueries.h"
#include "core/math/Plane.h"
#include "engine/device/Device.h"

namespace {

// Null stands both for no view and for a view without a viewport, so callers have one pointer to
// test.
Viewport* CurrentViewport()
{
    View* view = View::Current();
    return view ? view->GetViewport() : nullptr;
}

// One bad component fails the whole vector: (1, NaN, 3) is refused.
bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

void AppToolHost::Pan(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye, const Vec3& savedAt)
{
    if (View* view = View::Current())
        view->Pan(current, start, savedEye, savedAt);
}

void AppToolHost::Orbit(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye)
{
    if (View* view = View::Current())
        view->Orbit(current, start, savedEye);
}

void AppToolHost::Zoom(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye)
{
    if (View* view = View::Current())
        view->Zoom(current, start, savedEye);
}

void AppToolHost::KeyboardMove(bool up)
{
    if (View* view = View::Current())
        view->KeyboardMove(up);
}

bool AppToolHost::EdgeScroll(const ScreenPoint& point, bool force)
{
    View* view = View::Current();
    return view && view->EdgeScroll(point, force);
}

// Without a view, eye and target keep what the caller had in them.
bool AppToolHost::GetCamera(Vec3& eye, Vec3& target)
{
    View* view = View::Current();
    if (!view)
        return false;
    const Camera& camera = view->GetCurrentCamera();
    eye = camera.Eye;
    target = camera.At;
    return true;
}

bool AppToolHost::IsTopDown()
{
    View* view = View::Current();
    return view && view->IsTopDown();
}

bool AppToolHost::CanOrbit()
{
    View* view = View::Current();
    return view && view->CanOrbit();
}

ScreenRect AppToolHost::GetViewportRect()
{
    View* view = View::Current();
    return view ? view->GetClientRect() : ScreenRect();
}

// The answer must be tested before the points are used: on a ray that is not finite they have been
// overwritten already, while without a view they are untouched.
bool AppToolHost::ScreenToRay(const ScreenPoint& point, Vec3& nearPoint, Vec3& farPoint)
{
    View* view = View::Current();
    if (!view)
        return false;
    view->ScreenToRay(point, nearPoint, farPoint);
    return Finite(nearPoint) && Finite(farPoint);
}

// True says only that there was a view to ask; whether the point lies inside the viewport is not
// tested here.
bool AppToolHost::ProjectToScreen(const Vec3& world, ScreenPoint& out)
{
    View* view = View::Current();
    if (!view)
        return false;
    out = view->ProjectToScreen(world);
    return true;
}

bool AppToolHost::PickPoint(const ScreenPoint& point, Vec3& out, uint32_t mode)
{
    View* view = View::Current();
    return view && view->PickPoint(point, out, mode);
}

void AppToolHost::SnapToGrid(Vec3& out, const Vec3& point)
{
    // Without a view there is no grid to ask, and the point passes through unsnapped so that out
    // is still set.
    if (View* view = View::Current())
        view->SnapToGrid(out, point);
    else
        out = point;
}

bool AppToolHost::ScreenToPlane(const ScreenPoint& cursor, const Vec3& pickPoint, Vec3& anchor, Plane& plane,
                                bool first, Vec3& displacement)
{
    // Cleared first, so that each failing return leaves the caller a displacement of no motion.
    displacement = Vec3(0.0f, 0.0f, 0.0f);
    View* view = View::Current();
    if (!view)
        return false;
    const Vec3 moved = view->ScreenToPlane(cursor, pickPoint, anchor, plane, first);
    // The view answers zero for a ray that misses the plane: whether it met it is asked of the ray itself.
    Vec3 nearPoint, farPoint, hit;
    view->ScreenToRay(cursor, nearPoint, farPoint);
    // The plane is tested as the view's call above left it. A zero displacement with a real hit is
    // a valid answer and returns true.
    if (!IntersectLinePlane(nearPoint, farPoint, plane, hit) || !Finite(hit) || !Finite(moved))
        return false;
    displacement = moved;
    return true;
}

void AppToolHost::SetCapture()
{
    if (Viewport* viewport = CurrentViewport())
        viewport->SetCapture();
}

void AppToolHost::ReleaseCapture()
{
    if (Viewport* viewport = CurrentViewport())
        viewport->ReleaseCapture();
}

BRELLOW_TICK_PATH bool AppToolHost::GetCursorPos(ScreenPoint& point)
{
    Viewport* viewport = CurrentViewport();
    if (!viewport)
        return false;
    point = viewport->GetCursorPos();
    return true;
}

ScreenPoint AppToolHost::WrapCursor(ScreenPoint& point)
{
    Viewport* viewport = CurrentViewport();
    // Without a viewport the point stays as it was and the answer is (0, 0).
    return viewport ? viewport->WrapCursor(point) : ScreenPoint(0, 0);
}

bool AppToolHost::IsShiftDown()
{
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool AppToolHost::IsCtrlDown()
{
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
}

// The argument is a mask, and one match is enough: kLeftButton | kRightButton answers true with
// only the right button down, and 0 answers false.
bool AppToolHost::IsButtonDown(int button)
{
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    return ((button & kLeftButton) && buttons.testFlag(Qt::LeftButton)) ||
           ((button & kMiddleButton) && buttons.testFlag(Qt::MiddleButton)) ||
           ((button & kRightButton) && buttons.testFlag(Qt::RightButton));
}

int AppToolHost::GetViewMode()
{
    View* view = View::Current();
    return view ? view->GetViewMode() : View::kPerspective;
}

void AppToolHost::SetViewMode(int mode)
{
    if (View* view = View::Current())
        view->SetViewMode(mode);
}

void AppToolHost::SetViewpoint(int mode, const Vec3& eye, const Vec3& target)
{
    if (View* view = View::Current())
        view->SetViewpoint(mode, eye, target);
}

void AppToolHost::SetCamera(const Vec3& eye, const Vec3& target)
{
    View* view = View::Current();
    // Both vectors are tested before either is set: a bad target must not leave the new eye paired
    // with the old target.
    if (!view || !Finite(eye) || !Finite(target))
        return;
    view->SetEye(eye, false);
    view->SetTarget(target, true);
}

bool AppToolHost::IsKeyHeld(int virtualKey)
{
    View* view = View::Current();
    // The set holds virtual key codes, not Qt's. The main frame has the view release its held keys
    // when the program is deactivated, so a key let go elsewhere does not stay held here.
    return view && view->GetHeldKeys().count(virtualKey) != 0;
}

void AppToolHost::SetCursorPos(const ScreenPoint& point)
{
    if (Viewport* viewport = CurrentViewport())
        viewport->SetCursorPos(point);
}

bool AppToolHost::IsFrameCaptured()
{
    return CurrentDevice && CurrentDevice->GetCaptureState() != CaptureNone;
}

void AppToolHost::CaptureFrame()
{
    if (CurrentDevice)
        CurrentDevice->CaptureFrame();
}

void AppToolHost::ClearCapture()
{
    if (CurrentDevice)
        CurrentDevice->ClearCapture();
}

bool AppToolHost::IsFullscreen()
{
    return CurrentDevice && CurrentDevice->Fullscreen;
}

void AppToolHost::SetFullscreen(bool on)
{
    // Asking for the mode already in force does not reach the device.
    if (CurrentDevice && CurrentDevice->Fullscreen != on)
        CurrentDevice->SetFullscreen(on);
}

bool AppToolHost::PromptScreenshotFile(std::string& fileName)
{
    return PromptSaveBitmap(fileName, AppWin::Get());
}

void AppToolHost::RenderFrame()
{
    // Marked dirty before the render, which is asked for even when there is no viewport.
    if (Viewport* viewport = CurrentViewport())
        viewport->SetDirty();
    App::Get().Render();
}

bool AppToolHost::WriteScreenshot(const std::string& fileName)
{
    // An empty name is refused because an empty ScreenshotFile is read below as a request that was
    // taken up.
    if (!CurrentDevice || fileName.empty())
        return false;
    CurrentDevice->ScreenshotFile = fileName;
    // Cleared before the frame, or a failure left from an earlier screenshot would be counted
    // against this one.
    CurrentDevice->ScreenshotFailed = false;
    RenderFrame();
    // A frame that never reached the screen wrote nothing: the name is not kept for a later frame.
    if (!CurrentDevice->ScreenshotFile.empty()) {
        CurrentDevice->ScreenshotFile.clear();
        return false;
    }
    // Here the name was taken up, and only the write can have failed: name gone and flag still
    // false gives true, name gone and flag set gives false.
    return !CurrentDevice->ScreenshotFailed;
}

void AppToolHost::ShowContextMenu(const ScreenPoint& point)
{
    AppWin* frame = AppWin::Get();
    Viewport* viewport = CurrentViewport();
    // The point is relative to the viewport, while the frame opens its menu at a global position.
    if (frame && viewport)
        frame->ShowContextMenu(viewport->mapToGlobal(QPoint(point.x, point.y)));
}

void AppToolHost::ToolPromptChanged()
{
    // Refreshes more than the prompt: also the title, the buttons, the tabs and the menu items,
    // and nothing without a scene.
    if (AppWin* frame = AppWin::Get())
        frame->UpdateCommandUI();
}
