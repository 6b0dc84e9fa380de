#pragma once

#include <cstdint>
#include <memory>

#include "core/math/ScreenPoint.h"
#include "platform/gfx/GfxTypes.h"

class QWindow;

// The borderless window in which the walkthrough runs full screen. It exists
// for the whole run, hidden while the program edits; the viewport makes it and
// hands it to the device, which shows it over the whole screen and presents
// into it while it is full screen, and hides it when it goes back to the view.
// The display mode never changes: the window covers the screen at the
// desktop's size and the device's back buffer (the full-screen resolution) is
// shown whole in it, its aspect kept, between black bars.
//
// The window draws nothing itself. It hands mouse and key input to the
// installed input target (points mapped from the window to the back buffer,
// keys as virtual-key numbers), hides the cursor, turns a close request into
// the end of the walkthrough (the window stays; LiveviewHost), and leaves full
// screen and minimises the main frame when the user presses a system key (Alt,
// Alt with a key, F10) or the key of the desktop's task list (the logo key).
class LiveviewWin
{
public:
    // Makes the hidden window at (0, 0), 100 x 100. Without the Qt GUI
    // application there is no window: fatal "Error creating liveview window".
    LiveviewWin();
    LiveviewWin(const LiveviewWin&) = delete;
    LiveviewWin& operator=(const LiveviewWin&) = delete;
    ~LiveviewWin();

    // The window the device presents into while full screen: a QWindow as
    // the graphics layer's window handle.
    GfxWindow GetWindowHandle() const;
    QWindow* GetWindow() const;

    // Makes the window's surface one the device can present into: OpenGL for
    // the hardware device, raster (painted through a backing store) for the
    // software device. A window made for the other kind is made again.
    void UseOpenGLSurface(bool openGL);

    // Hides the window.
    void Hide();
    // Shows the window over the whole screen for a back buffer of that size,
    // and logs "LiveviewWin: Setting size to %dx%d" with it.
    void ShowFullscreen(int32_t backBufferWidth, int32_t backBufferHeight);
    bool IsShown() const;

    // The back-buffer point under a point of the window (points on the bars
    // go to the nearest edge of the picture).
    ScreenPoint ToBackBuffer(int32_t x, int32_t y) const;

    // The size of the desktop the window covers (the primary screen); 0 x 0
    // without a GUI application.
    static void GetDesktopSize(int32_t& width, int32_t& height);

private:
    class Window;
    std::unique_ptr<Window> window;
    int32_t backWidth = 100;
    int32_t backHeight = 100;
};
