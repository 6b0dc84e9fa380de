#pragma once

#include "core/math/Vec3.h"
#include "engine/device/RenderHost.h"

class CubeTexture;
class Texture;

// A render host whose answers the test sets.
class TestRenderHost : public RenderHost
{
public:
    bool walkthrough = false;
    bool sizing = false;
    bool settings = true;
    bool gamma = false;
    float blackPoint = 0.0f;
    float whitePoint = 1.0f;
    Vec3 sun{0.0f, -1.0f, 0.0f};
    bool backPicture = false;
    float ambient[3] = {0.25f, 0.5f, 0.75f};
    float diffuse[3] = {1.0f, 0.9f, 0.8f};
    CubeTexture* cube = nullptr;
    Texture* environment = nullptr;
    // The view window's client rectangle on the desktop (any window when
    // anyWindow is set, else only the window named here).
    GfxRect windowRect{0, 0, 640, 480};
    GfxWindow knownWindow = nullptr;
    bool anyWindow = true;

    bool IsWalkthroughRunning() const override { return walkthrough; }
    bool IsFrameSizingOrMoving() const override { return sizing; }
    bool HasSettings() const override { return settings; }
    bool IsGammaEnabled() const override { return gamma; }
    void GetGammaPoints(float& lo, float& hi) const override
    {
        lo = blackPoint;
        hi = whitePoint;
    }
    Vec3 GetSunDirection() const override { return sun; }
    bool IsBackPictureEnabled() const override { return backPicture; }
    void GetLightColors(float a[3], float d[3]) const override
    {
        for (int i = 0; i < 3; ++i) {
            a[i] = ambient[i];
            d[i] = diffuse[i];
        }
    }
    void GetEnvironmentMap(CubeTexture*& c, Texture*& t) const override
    {
        c = cube;
        t = environment;
    }
    bool GetWindowScreenRect(GfxWindow window, GfxRect& rect) const override
    {
        if (!anyWindow && window != knownWindow)
            return false;
        rect = windowRect;
        return true;
    }
};
