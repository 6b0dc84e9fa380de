#pragma once

#include "app/document/SettingsRenderHost.h"

// The application's answers to the engine while it draws: the settings' light,
// gamma, environment and background picture (SettingsRenderHost), whether the
// main frame is being sized or moved, and where the program's windows lie on
// the desktop. Whether the walkthrough runs is the scene's answer (through the
// settings' host).
class AppRenderHost : public SettingsRenderHost
{
public:
    bool IsFrameSizingOrMoving() const override;
    // The client area of a window of this program (a QWindow handle) in
    // desktop pixels; false for any other handle.
    bool GetWindowScreenRect(GfxWindow window, GfxRect& rect) const override;
};
