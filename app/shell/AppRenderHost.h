#pragma once

#include "app/document/SettingsRenderHost.h"

// The application's answers to the engine while it draws: the settings' light,
// gamma, environment and background picture (SettingsRenderHost), whether the
// main frame is being sized or moved, and where the program's windows lie on
// the desktop. The walkthrough is not running while there is no scene.
class AppRenderHost : public SettingsRenderHost
{
public:
    bool IsWalkthroughRunning() const override;
    bool IsFrameSizingOrMoving() const override;
    // The client area of a window of this program (a QWindow handle) in
    // desktop pixels; false for any other handle.
    bool GetWindowScreenRect(GfxWindow window, GfxRect& rect) const override;
};
