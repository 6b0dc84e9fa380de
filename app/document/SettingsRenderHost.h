#pragma once

#include "engine/device/RenderHost.h"

// The part of the application's render host that the document answers: the scene's walkthrough flag and objects
// (Scene::Get) and, of the program's settings (Settings::Get) as they are at each call, the gamma option and points,
// the sun, the light colours, the environment maps, the background picture, the device options and the full-screen
// resolution (the "MovieRes" size while a movie is recorded). Without a scene or settings it answers as the default host. The shell's host
// derives from it and adds the answers of the main frame.
class SettingsRenderHost : public RenderHost
{
public:
    // The scene's walkthrough flag (false without a scene).
    bool IsWalkthroughRunning() const override;
    bool HasSettings() const override;
    bool IsGammaEnabled() const override;
    void GetGammaPoints(float& blackPoint, float& whitePoint) const override;
    Vec3 GetSunDirection() const override;
    bool IsBackPictureEnabled() const override;
    void GetLightColors(float ambient[3], float diffuse[3]) const override;
    void GetEnvironmentMap(CubeTexture*& cube, Texture*& texture) const override;
    bool GetFullscreenResolution(int32_t& width, int32_t& height) const override;
    bool IsAntiAliasingEnabled() const override;
    bool IsAnisotropicFilteringEnabled() const override;
    bool IsWireframeEnabled() const override;
    // The settings' "SoftwareThreads" (0, one per core, without settings).
    int32_t GetSoftwareThreads() const override;
    // The scene's background picture and objects (nothing without a scene).
    void DrawSceneObjects(DrawContext& context) override;
};
