#include "app/document/tools/Tool.h"

#include "app/document/SceneShell.h"
#include "app/document/ToolHost.h"
#include "core/base/TickPath.h"
#include "platform/input/VirtualKeys.h"

Tool::Tool(const ObjectHandle& ownHandle) : Control(ownHandle) {}

Tool::~Tool()
{
    if (captured)
        ToolHost::Get().ReleaseCapture();
}

// ---- Helpers

void Tool::SaveCamera()
{
    ToolHost::Get().GetCamera(savedEye, savedAt);
}

void Tool::SetViewCursor(int cursorIndex)
{
    SceneShell::Get().SetViewCursor(cursorIndex);
}

void Tool::MarkViewportDirty()
{
    SceneShell::Get().MarkViewportDirty();
}

// ---- Control

void Tool::Update()
{
    TrackView(captured);
}

BRELLOW_TICK_PATH void Tool::TrackView(bool redraw)
{
    ToolHost::Get().GetCursorPos(point);
    if (redraw)
        MarkViewportDirty();
    if (KeyboardNavigate())
        OnMouseMove(point);
}

bool Tool::OnLButtonDown(const ScreenPoint& p)
{
    point = p;
    return dragMode != DragMode::None;
}

bool Tool::OnLButtonUp(const ScreenPoint& p)
{
    point = p;
    return dragMode != DragMode::None;
}

bool Tool::OnMButtonDown(const ScreenPoint& p)
{
    point = p;
    if (dragMode != DragMode::OrbitPending && (captured || dragMode != DragMode::None))
        return false;
    // A pending right press becomes the pan; its capture (and start point) stays.
    BeginCapture();
    SaveCamera();
    dragMode = DragMode::Pan;
    SetViewCursor(kPanCursor);
    return true;
}

bool Tool::OnMButtonUp(const ScreenPoint& p)
{
    return EndButtonDrag(p, false);
}

bool Tool::OnRButtonDown(const ScreenPoint& p)
{
    point = p;
    if (dragMode == DragMode::OrbitPending)
        return true;
    if (captured || dragMode != DragMode::None)
        return false;
    // The camera does not change and the cursor stays until the mouse moves.
    BeginCapture();
    SaveCamera();
    dragMode = DragMode::OrbitPending;
    return true;
}

bool Tool::OnRButtonUp(const ScreenPoint& p)
{
    return EndButtonDrag(p, true);
}

bool Tool::EndButtonDrag(const ScreenPoint& p, bool right)
{
    point = p;
    const DragMode old = dragMode;
    bool result = false;
    if (captured && dragMode != DragMode::None) {
        EndCapture();
        dragMode = DragMode::None;
        SetCursor();
        result = true;
    } else if (dragMode == DragMode::OrbitPending) {
        // A subclass released the capture of the pending press: the press ends here. (It does not take the capture
        // again: nothing would ever release it.)
        dragMode = DragMode::None;
        result = true;
    } else {
        result = !captured && dragMode == DragMode::None;
    }
    if (right && old == DragMode::OrbitPending) {
        // A right click without any movement.
        if (!AllowsContextMenu())
            return false;
        ToolHost::Get().ShowContextMenu(p);
        SetCursor();
        return true;
    }
    return result;
}

bool Tool::OnMouseWheel(int lines)
{
    if (dragMode != DragMode::None)
        return false;
    SaveCamera();
    ScreenPoint start(0, kWheelLinePixels * lines);
    ToolHost::Get().Zoom(ScreenPoint(0, 0), start, savedEye);
    return true;
}

bool Tool::OnMouseMove(const ScreenPoint& p)
{
    point = p;
    ToolHost& host = ToolHost::Get();
    if (dragMode != DragMode::Zoom && host.IsButtonDown(ToolHost::kLeftButton) &&
        host.IsButtonDown(ToolHost::kRightButton)) {
        // Both buttons: the left-button operation of the tool ends (as its release), and the zoom drag starts when
        // nothing else holds the capture (a pending right press holds it for the navigation itself).
        const bool pending = dragMode == DragMode::OrbitPending;
        if (pending)
            dragMode = DragMode::None;
        OnLButtonUp(p);
        OnRButtonUp(p);
        if (pending || (!captured && dragMode == DragMode::None)) {
            BeginCapture();
            SaveCamera();
            dragMode = DragMode::Zoom;
            SetViewCursor(kZoomCursor);
        }
    }
    switch (dragMode) {
    case DragMode::None:
        return false;
    case DragMode::Pan:
        host.Pan(point, captureStart, savedEye, savedAt);
        break;
    case DragMode::OrbitPending:
        // From above there is no orbit: the press stays pending (its release is a right click). A move that does
        // not leave the press point is no drag either.
        if (host.IsTopDown() || point == captureStart)
            break;
        if (host.CanOrbit()) {
            dragMode = DragMode::Orbit;
            BeginCapture();
            SaveCamera();
            SetViewCursor(kOrbitCursor);
        }
        host.Orbit(point, captureStart, savedEye);
        break;
    case DragMode::Orbit:
        host.Orbit(point, captureStart, savedEye);
        break;
    case DragMode::Zoom:
        host.Zoom(point, captureStart, savedEye);
        break;
    }
    return true;
}

bool* Tool::NavigationFlag(int virtualKey)
{
    switch (virtualKey) {
    case VirtualKey::Left:
        return &navLeft;
    case VirtualKey::Up:
        return &navUp;
    case VirtualKey::Right:
        return &navRight;
    case VirtualKey::Down:
        return &navDown;
    // The numeric pad's Add, and the key of '=' and '+'.
    case VirtualKey::Add:
    case VirtualKey::OemPlus:
        return &navZoomIn;
    // The numeric pad's Subtract, and the key of '-' and '_'.
    case VirtualKey::Subtract:
    case VirtualKey::OemMinus:
        return &navZoomOut;
    default:
        return nullptr;
    }
}

bool Tool::OnKeyDown(int virtualKey)
{
    bool* flag = NavigationFlag(virtualKey);
    if (!flag)
        return false;
    *flag = true;
    return true;
}

bool Tool::OnKeyUp(int virtualKey)
{
    bool* flag = NavigationFlag(virtualKey);
    if (!flag)
        return false;
    *flag = false;
    return true;
}

// ---- Tool

BRELLOW_TICK_PATH void Tool::AfterUpdate() {}

void Tool::Activate()
{
    SetCursor();
    ToolHost::Get().ToolPromptChanged();
}

void Tool::BeginCapture()
{
    if (captured)
        return;
    ToolHost::Get().SetCapture();
    captureStart = point;
    captured = true;
}

void Tool::EndCapture()
{
    if (!captured)
        return;
    ToolHost::Get().ReleaseCapture();
    captured = false;
    MarkViewportDirty();
}

bool Tool::WorksOnSelection() const
{
    return false;
}

void Tool::OnSelectionChanged() {}

void Tool::SetCursor()
{
    SetViewCursor(kArrowCursor);
}

bool Tool::AllowsContextMenu() const
{
    return false;
}

int Tool::GetHelpContextId() const
{
    return 0;
}

BRELLOW_TICK_PATH bool Tool::KeyboardNavigate()
{
    const bool arrow = navLeft || navRight || navUp || navDown;
    // Every frame tick comes here: with no key held it asks the view nothing.
    if (!arrow && !navZoomIn && !navZoomOut)
        return false;
    bool result = arrow;
    if (dragMode != DragMode::None)
        return result;
    ToolHost& host = ToolHost::Get();
    if (arrow) {
        const ScreenRect viewport = host.GetViewportRect();
        ScreenPoint edge(viewport.left + viewport.Width() / 2, viewport.top + viewport.Height() / 2);
        if (navLeft)
            edge.x = viewport.left;
        if (navRight)
            edge.x = viewport.right - 1;
        if (navUp)
            edge.y = viewport.top;
        if (navDown)
            edge.y = viewport.bottom - 1;
        result = host.EdgeScroll(edge, true);
    }
    if (navZoomIn) {
        host.KeyboardMove(false);
        result = true;
    }
    if (navZoomOut) {
        host.KeyboardMove(true);
        result = true;
    }
    return result;
}

BRELLOW_TICK_PATH void Tool::Deactivate() {}

void Tool::EndDrag()
{
    if (dragMode != DragMode::None) {
        dragMode = DragMode::None;
        SetCursor();
    }
    EndCapture();
}
