#pragma once

#include "core/math/Vec3.h"
#include "platform/gfx/GfxTypes.h"
#include "platform/seam/Seam.h"

class CubeTexture;
class DrawContext;
class Texture;

// What the engine asks of the application while it draws: the scene's
// walkthrough flag and its objects, the light, gamma, environment and device
// options of the settings' current time of day, whether the main frame is
// being sized or moved, where a window lies on the desktop, the whole frame of
// a capture and the frame-rate line. The shell installs its own host once its
// scene, settings and main frame exist; until then (and in tests that install
// nothing) the default host answers as a program with no scene, no settings
// and no main frame: not walking through, not sizing, no gamma, no
// environment map, the neutral light below, no device options, no known
// window positions, nothing to draw and no frame rate.
class RenderHost : public Seam<RenderHost>
{
public:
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

    // The settings' device options: anti-aliasing, anisotropic filtering and
    // the wire-frame display flag (off by default).
    virtual bool IsAntiAliasingEnabled() const;
    virtual bool IsAnisotropicFilteringEnabled() const;
    virtual bool IsWireframeEnabled() const;

    // Draws every object of the scene into an image being rendered (an image
    // of one model draws the model itself). The default draws nothing.
    virtual void DrawSceneObjects(DrawContext& context);
    // Renders one whole frame through the application (the capture frame of
    // the walkthrough background); false when there is none to render (the
    // default), and the device then captures nothing.
    virtual bool RenderFrame();
    // The frame-rate line is wanted: the "fps" flag, and no movie being
    // recorded (false by default).
    virtual bool IsFrameRateShown() const;
    // The frame statistics: frames of the current window and the summed
    // update and render milliseconds; false when there are none (the default).
    virtual bool GetFrameStatistics(uint32_t& frames, uint32_t& updateMs, uint32_t& renderMs) const;
    // Sets the frame count of the statistics to 0 (after an image was rendered).
    virtual void ResetFrameCount();
    // The threads the software device draws a frame on, as the settings ask:
    // 1 the calling thread alone, 0 (the default) one per core.
    virtual int32_t GetSoftwareThreads() const;
};

extern template class Seam<RenderHost>;
