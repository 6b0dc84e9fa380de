#pragma once

#include "core/math/Vec3.h"
#include "platform/gfx/GfxTypes.h"

class CubeTexture;
class Texture;

// What the engine asks of the application shell while it draws: the scene's
// walkthrough flag, the light, gamma and environment of the settings' current
// time of day, whether the main frame is being sized or moved, and where a
// window lies on the desktop. The shell installs its own host once its scene,
// settings and main frame exist; until then (and in tests that install
// nothing) the default host answers as a program with no scene, no settings
// and no main frame: not walking through, not sizing, no gamma, no
// environment map, the neutral light below and no known window positions.
class RenderHost
{
public:
    RenderHost() = default;
    RenderHost(const RenderHost&) = delete;
    RenderHost& operator=(const RenderHost&) = delete;
    virtual ~RenderHost();

    // The installed host, or the default host when none is installed.
    static RenderHost& Get();
    // Installs a host (null: the default host again) and answers the one
    // installed before (null for the default). The host must outlive its
    // installation.
    static RenderHost* Install(RenderHost* host);

    // The scene's walkthrough flag: from the start of the walkthrough until it
    // stops or is cancelled.
    virtual bool IsWalkthroughRunning() const;
    // The main frame is inside a size or move loop (a device reset waits).
    virtual bool IsFrameSizingOrMoving() const;

    // Whether settings exist; without them the gamma ramp stays the identity.
    virtual bool HasSettings() const;
    // The settings' "Gamma" option.
    virtual bool IsGammaEnabled() const;
    // Black and white point (0..1) of the current time-of-day preset.
    virtual void GetGammaPoints(float& blackPoint, float& whitePoint) const;
    // The direction in which the sun light travels (unit length), with the
    // compass angle applied.
    virtual Vec3 GetSunDirection() const;
    // The background picture is shown.
    virtual bool IsBackPictureEnabled() const;
    // Ambient and diffuse light colour (r, g, b) of the current preset. The
    // default host gives ambient 0.5 and diffuse 0.5 grey.
    virtual void GetLightColors(float ambient[3], float diffuse[3]) const;
    // The environment cube texture and the plain environment texture of the
    // current sky; either may be null.
    virtual void GetEnvironmentMap(CubeTexture*& cube, Texture*& texture) const;

    // The client rectangle of a window in desktop pixels; false when the
    // window is not known.
    virtual bool GetWindowScreenRect(GfxWindow window, GfxRect& rect) const;
    // The settings' full-screen resolution ("FullScreenRes"): the size of the
    // back buffer while the walkthrough runs full screen. False without
    // settings (the default host); the device then takes the largest
    // resolution it offers.
    virtual bool GetFullscreenResolution(int32_t& width, int32_t& height) const;
};
