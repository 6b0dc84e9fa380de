/*
 * Answers the tools' requests when no view is there: motions and commands do nothing, and
 * yes-or-no questions get false. Outputs stay as the caller had them, except in SnapToGrid and
 * ScreenToPlane, which write theirs. A host over a real view overrides these methods.
 */
#include "app/document/ToolHost.h"

#include "core/math/Plane.h"

// The header declares this instantiation extern, so the seam's code for this class is generated
// here.
template class Seam<ToolHost>;

void ToolHost::Pan(const ScreenPoint&, ScreenPoint&, const Vec3&, const Vec3&) {}
void ToolHost::Orbit(const ScreenPoint&, ScreenPoint&, const Vec3&) {}
void ToolHost::Zoom(const ScreenPoint&, ScreenPoint&, const Vec3&) {}
void ToolHost::KeyboardMove(bool) {}

bool ToolHost::EdgeScroll(const ScreenPoint&, bool)
{
    return false;
}

bool ToolHost::GetCamera(Vec3&, Vec3&)
{
    return false;
}

bool ToolHost::IsTopDown()
{
    return false;
}

bool ToolHost::CanOrbit()
{
    return false;
}

ScreenRect ToolHost::GetViewportRect()
{
    return ScreenRect();
}

bool ToolHost::ScreenToRay(const ScreenPoint&, Vec3&, Vec3&)
{
    return false;
}

bool ToolHost::ProjectToScreen(const Vec3&, ScreenPoint&)
{
    return false;
}

bool ToolHost::PickPoint(const ScreenPoint&, Vec3&, uint32_t)
{
    return false;
}

void ToolHost::SnapToGrid(Vec3& out, const Vec3& point)
{
    // There is no result to check, so out must be filled even when nothing is snapped.
    out = point;
}

bool ToolHost::ScreenToPlane(const ScreenPoint&, const Vec3&, Vec3&, Plane&, bool, Vec3& displacement)
{
    // Zeroed despite the failure, so adding it moves nothing; anchor and plane stay untouched.
    displacement = Vec3(0.0f, 0.0f, 0.0f);
    return false;
}

void ToolHost::SetCapture() {}
void ToolHost::ReleaseCapture() {}

bool ToolHost::GetCursorPos(ScreenPoint&)
{
    return false;
}

ScreenPoint ToolHost::WrapCursor(ScreenPoint&)
{
    // A zero jump: a drag start shifted by it stays put.
    return ScreenPoint(0, 0);
}

bool ToolHost::IsShiftDown()
{
    return false;
}

bool ToolHost::IsCtrlDown()
{
    return false;
}

bool ToolHost::IsButtonDown(int)
{
    return false;
}

int ToolHost::GetViewMode()
{
    // Perspective, in agreement with IsTopDown answering false.
    return 1;
}

void ToolHost::SetViewMode(int) {}
void ToolHost::SetViewpoint(int, const Vec3&, const Vec3&) {}
void ToolHost::SetCamera(const Vec3&, const Vec3&) {}

bool ToolHost::IsKeyHeld(int)
{
    return false;
}

void ToolHost::SetCursorPos(const ScreenPoint&) {}

bool ToolHost::IsFrameCaptured()
{
    return false;
}

void ToolHost::CaptureFrame() {}
void ToolHost::ClearCapture() {}

bool ToolHost::IsFullscreen()
{
    return false;
}

void ToolHost::SetFullscreen(bool) {}

bool ToolHost::PromptScreenshotFile(std::string&)
{
    // The same answer as a cancelled prompt, with the name left alone.
    return false;
}

void ToolHost::RenderFrame() {}

bool ToolHost::WriteScreenshot(const std::string&)
{
    return false;
}

void ToolHost::ShowContextMenu(const ScreenPoint&) {}
void ToolHost::ToolPromptChanged() {}
