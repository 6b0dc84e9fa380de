#pragma once

#include "app/document/ToolHost.h"

// The editing tools' view and main frame: the current view's motions and conversions, the viewport's capture,
// cursor and wrapping, the state of the input event being handled (Qt keeps the modifiers and buttons of the event
// it delivers), the main frame's context menu, the insertion marker over the last picture and the status line.
// Without a view each question answers as the default host does.
class AppToolHost : public ToolHost
{
public:
    void Pan(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye, const Vec3& savedAt) override;
    void Orbit(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye) override;
    void Zoom(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye) override;
    void KeyboardMove(bool up) override;
    bool EdgeScroll(const ScreenPoint& point, bool force) override;

    bool GetCamera(Vec3& eye, Vec3& target) override;
    bool IsTopDown() override;
    bool CanOrbit() override;
    ScreenRect GetViewportRect() override;

    bool ScreenToRay(const ScreenPoint& point, Vec3& nearPoint, Vec3& farPoint) override;
    bool ProjectToScreen(const Vec3& world, ScreenPoint& out) override;
    bool PickPoint(const ScreenPoint& point, Vec3& out, uint32_t mode) override;
    void SnapToGrid(Vec3& out, const Vec3& point) override;
    bool ScreenToPlane(const ScreenPoint& cursor, const Vec3& pickPoint, Vec3& anchor, Plane& plane, bool first,
                       Vec3& displacement) override;

    void SetCapture() override;
    void ReleaseCapture() override;
    bool GetCursorPos(ScreenPoint& point) override;
    ScreenPoint WrapCursor(ScreenPoint& point) override;

    bool IsShiftDown() override;
    bool IsCtrlDown() override;
    bool IsButtonDown(int button) override;

    int GetViewMode() override;
    void SetViewMode(int mode) override;
    void SetViewpoint(int mode, const Vec3& eye, const Vec3& target) override;
    void SetCamera(const Vec3& eye, const Vec3& target) override;
    bool IsKeyHeld(int virtualKey) override;
    void SetCursorPos(const ScreenPoint& point) override;
    bool IsFrameCaptured() override;
    void CaptureFrame() override;
    void ClearCapture() override;
    bool IsFullscreen() override;
    void SetFullscreen(bool on) override;
    bool PromptScreenshotFile(std::string& fileName) override;
    void RenderFrame() override;
    bool WriteScreenshot(const std::string& fileName) override;

    void ShowContextMenu(const ScreenPoint& point) override;
    void ToolPromptChanged() override;
};
