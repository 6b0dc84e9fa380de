/*
 * Gives the code under test a render host that is driven wholly by public fields. The getters read
 * those fields at the moment of the call, so a test can change an answer between two frames by
 * plain assignment, before or after the device exists. Where a std::function backs an override, it
 * runs if it is set; RenderFrame and GetFrameStatistics also tell by their return value whether
 * one was set.
 */
#pragma once

#include <functional>

#include "core/math/Vec3.h"
#include "engine/device/RenderHost.h"

class CubeTexture;
class DrawContext;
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
    // Borrowed pointers: the test keeps both textures alive for as long as they may be asked for,
    // and null is handed out as it is.
    CubeTexture* cube = nullptr;
    Texture* environment = nullptr;
    // The view window's client rectangle on the desktop (any window when
    // anyWindow is set, else only the window named here).
    GfxRect windowRect{0, 0, 640, 480};
    GfxWindow knownWindow = nullptr;
    bool anyWindow = true;
    // The device options, and the frame of a capture, the scene of an image and
    // the frame statistics (empty: the default host's answers).
    bool antiAliasing = false;
    bool anisotropicFiltering = false;
    bool wireframe = false;
    std::function<void()> renderFrame;
    std::function<void(DrawContext& context)> drawScene;
    std::function<bool()> frameRateShown;
    std::function<void(uint32_t& frames, uint32_t& updateMs, uint32_t& renderMs)> frameStatistics;
    std::function<void()> resetFrameCount;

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
        // With anyWindow false and knownWindow left null, only a null handle matches and any other
        // window is refused. On refusal rect keeps what the caller had in it.
        if (!anyWindow && window != knownWindow)
            return false;
        rect = windowRect;
        return true;
    }
    bool IsAntiAliasingEnabled() const override { return antiAliasing; }
    bool IsAnisotropicFilteringEnabled() const override { return anisotropicFiltering; }
    bool IsWireframeEnabled() const override { return wireframe; }
    void DrawSceneObjects(DrawContext& context) override
    {
        if (drawScene)
            drawScene(context);
    }
    bool RenderFrame() override
    {
        if (renderFrame)
            renderFrame();
        // True tells that a callback was set and ran, not that the frame it drew succeeded.
        return static_cast<bool>(renderFrame);
    }
    // The first operand guards the second, as calling an empty std::function throws.
    bool IsFrameRateShown() const override { return frameRateShown && frameRateShown(); }
    bool GetFrameStatistics(uint32_t& frames, uint32_t& updateMs, uint32_t& renderMs) const override
    {
        // Without a callback the three counters stay untouched and the answer is false.
        if (frameStatistics)
            frameStatistics(frames, updateMs, renderMs);
        return static_cast<bool>(frameStatistics);
    }
    void ResetFrameCount() override
    {
        if (resetFrameCount)
            resetFrameCount();
    }
};
