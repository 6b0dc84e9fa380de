#pragma once

#include "app/document/SettingsRenderHost.h"

// The application's answers to the engine while it draws: the settings' light,
// gamma, environment, background picture and device options
// (SettingsRenderHost), whether the main frame is being sized or moved, where
// the program's windows lie on the desktop, the whole frame of a capture and
// the frame-rate line. Whether the walkthrough runs and the scene's objects
// are the scene's answers (through the settings' host).
class AppRenderHost : public SettingsRenderHost
{
public:
    bool IsFrameSizingOrMoving() const override;
    // The client area of a window of this program (a QWindow handle) in
    // desktop pixels; false for any other handle.
    bool GetWindowScreenRect(GfxWindow window, GfxRect& rect) const override;
    // One frame through App::Render; always true.
    bool RenderFrame() override;
    // The "fps" flag of the command line, and no movie being recorded (the
    // frame rate stays out of a movie).
    bool IsFrameRateShown() const override;
    // The application's frame statistics; always true.
    bool GetFrameStatistics(uint32_t& frames, uint32_t& updateMs, uint32_t& renderMs) const override;
    void ResetFrameCount() override;
};
