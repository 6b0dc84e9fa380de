/*
 * Gives the left button one camera motion: the press takes the capture and saves the camera, each
 * move runs DragStep, and the release ends the capture. The derived tools supply only the motion,
 * the cursor and the condition for starting. A navigation drag takes precedence throughout.
 */
#include "tools/view/LeftDragViewTool.h"

#include "app/document/ToolHost.h"

LeftDragViewTool::LeftDragViewTool(const ObjectHandle& ownHandle) : Tool(ownHandle) {}

bool LeftDragViewTool::CanStartDrag() const
{
    return true;
}

bool LeftDragViewTool::OnLButtonDown(const ScreenPoint& p)
{
    point = p;
    if (dragMode != DragMode::None)
        return true;
    if (!CanStartDrag() || captured)
        return true;
    // DragStep measures from the press point and this saved camera, so both must be set before the
    // first move.
    BeginCapture();
    SaveCamera();
    return true;
}

bool LeftDragViewTool::OnLButtonUp(const ScreenPoint& p)
{
    point = p;
    if (dragMode != DragMode::None)
        return true;
    // A release without a capture, such as after a refused press, is reported as not handled.
    if (!captured)
        return false;
    EndCapture();
    return true;
}

bool LeftDragViewTool::OnMouseMove(const ScreenPoint& p)
{
    // The base goes first, so a running navigation drag gets the move.
    if (Tool::OnMouseMove(p))
        return true;
    if (!IsLeftDragRunning())
        return false;
    DragStep();
    return true;
}

bool LeftDragViewTool::OnMouseWheel(int lines)
{
    // The drag works from the camera saved at the press, so other camera changes are held off
    // until it ends.
    if (IsLeftDragRunning())
        return false;
    return Tool::OnMouseWheel(lines);
}

bool LeftDragViewTool::KeyboardNavigate()
{
    if (IsLeftDragRunning())
        return false;
    return Tool::KeyboardNavigate();
}

void LeftDragViewTool::SetCursor()
{
    SetViewCursor(GetCursorIndex());
}

OrbitTool::OrbitTool(const ObjectHandle& ownHandle) : LeftDragViewTool(ownHandle) {}

int OrbitTool::GetCommandId() const
{
    return kCommandId;
}

bool OrbitTool::CanStartDrag() const
{
    // From above, the press is still taken, but no capture starts and so no drag follows.
    return !ToolHost::Get().IsTopDown();
}

void OrbitTool::DragStep()
{
    ToolHost::Get().Orbit(point, captureStart, savedEye);
}

PanTool::PanTool(const ObjectHandle& ownHandle) : LeftDragViewTool(ownHandle) {}

int PanTool::GetCommandId() const
{
    return kCommandId;
}

void PanTool::DragStep()
{
    ToolHost::Get().Pan(point, captureStart, savedEye, savedAt);
}

ZoomTool::ZoomTool(const ObjectHandle& ownHandle) : LeftDragViewTool(ownHandle) {}

int ZoomTool::GetCommandId() const
{
    return kCommandId;
}

void ZoomTool::DragStep()
{
    ToolHost::Get().Zoom(point, captureStart, savedEye);
}
