#pragma once

#include <cstdint>
#include <memory>

#include <QWindow>

#include "core/math/ScreenPoint.h"
#include "core/math/ScreenRect.h"
#include "platform/input/QtWheelSteps.h"

class Device;
class LiveviewWin;
class DrawContext;
class QCursor;

// The window that shows the 3D picture: the render surface of the view, into
// which the device presents (the software device's pictures through the
// graphics layer's presenter, the hardware device's through its OpenGL
// context). It makes the device, hardware unless software rendering is forced,
// the software device when the hardware device cannot start; turns mouse and
// key events into the application's input calls; renders at most once per
// frame while something marked it dirty; and reports a lost full-screen device.
//
// The view hosts it in a window container that fills the view's client area.
class Viewport : public QWindow
{
public:
    // The render surface at size, the walkthrough window and the device.
    // "Viewport: Creating device" goes to the log; a hardware device that fails to start gives way to the
    // software device silently; when neither starts the program ends with
    // string 3519. The device belongs to the application (App::AdoptDevice).
    explicit Viewport(const QSize& size);
    ~Viewport() override;

    // The device made here (the current device).
    Device* GetDevice() const { return device; }
    // The window the device presents into while the walkthrough runs full
    // screen (made with the viewport, hidden while the program edits).
    LiveviewWin* GetLiveviewWindow() const { return liveview.get(); }

    // Once per frame tick: renders through App::Render when the surface needs
    // it (dirty, or shown again) and the frame counter moved on since the last
    // render; false when nothing was rendered (no device, a lost device, not
    // dirty, or rendered in this frame already).
    bool RedrawIfDirty();
    // The frame itself, inside App::Render (from the view's drawing): the
    // background-picture flag to the device, BeginScene, the scene's drawing
    // over rect with the context's camera and projection, EndScene, Present,
    // the after-frame work.
    void Render(DrawContext& context, const ScreenRect& rect);
    // Every frame (the view's update): lets the device check for loss and
    // reset itself; a full-screen device found lost leaves full screen.
    virtual void CheckLostDevice();

    void SetDirty() { dirty = true; }
    bool IsDirty() const { return dirty; }
    // A size was asked of the window (its container was laid out anew) that the window system has not given it yet:
    // a frame drawn now would be drawn at the size before.
    bool AwaitsItsSize() const { return size() != reportedSize; }
    uint32_t GetLastRenderedFrame() const { return lastRenderedFrame; }
    // The window system showed the window and no frame has been presented in it yet.
    bool AwaitsFirstFrame() const { return !firstFramePresented && isExposed(); }
    // Shown before its first frame and given its size, the window's device takes the size and the frame is drawn
    // at once (a frame tick), instead of with a tick that may wait behind the window system's answers to the
    // frame's activation. A frame that is sizing, laying out or still being placed holds it as it holds the ticks.
    // True when the first frame was presented here.
    bool DrawFirstFrameNow();

    // The client rectangle (of the back buffer while full screen), at least 8 x 8.
    ScreenRect GetClientRect() const;
    // The cursor in client coordinates, and moving it to a client point. The position comes from the window's
    // mouse events: the window system is asked only when no event has told it since the pointer may have moved
    // otherwise (it left the window, the window moved, the program moved the pointer).
    ScreenPoint GetCursorPos() const;
    void SetCursorPos(const ScreenPoint& point);
    // The point moved, when needed, so that a 1 x 1 rectangle at it lies inside
    // the window.
    ScreenPoint KeepPointInside(const ScreenPoint& point) const;
    // Endless drags: when the client point has left the render surface, the cursor goes to the opposite edge
    // (WrapCursor on the surface's screen rectangle), the point moves with it and the jump is answered; else
    // (0, 0).
    ScreenPoint WrapCursor(ScreenPoint& point);
    // Mouse capture: all mouse events come here until released.
    void SetCapture();
    void ReleaseCapture();
    // The cursor shown over the viewport: nothing without a scene; hidden while
    // the walkthrough runs; else remembered and shown.
    void SetCursor(const QCursor* cursor);
    const QCursor* GetRememberedCursor() const { return cursor; }

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Every key pressed while the viewport has the keyboard focus is offered to the main frame's accelerators
    // (ViewportHost) before the program's input.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void CreateDevice();
    // The window system gave the window this size (told by a resize; before the first frame, asked of it): the
    // device takes it with its next reset.
    void TakeSize(const QSize& given);
    // The device is full screen: the walkthrough window stands in for the
    // viewport in the client-space operations.
    bool FullscreenChild() const;
    // The client size of the window the client-space operations work on.
    QSize ClientSize() const;
    // The walkthrough runs (the cursor hides, paints wait for the frame tick).
    static bool WalkthroughRunning();

    // The pointer's place in client coordinates as the last event told it, while it is known.
    void KeepCursor(const QPointF& position);
    void ForgetCursor() { cursorKept = false; }
    mutable ScreenPoint keptCursor;
    mutable bool cursorKept = false;

    const QCursor* cursor = nullptr;
    bool dirty = true;
    // The size of the last resize event: the size the window system has given the window.
    QSize reportedSize;
    // Shown again (or for the first time) since the last render.
    bool exposed = false;
    bool firstFramePresented = false;
    uint32_t lastRenderedFrame = 0xFFFFFFFFu;
    // The walkthrough window's rule for wheel steps, with this window's carry.
    QtWheelSteps wheel;
    std::unique_ptr<LiveviewWin> liveview;
    Device* device = nullptr;
};
