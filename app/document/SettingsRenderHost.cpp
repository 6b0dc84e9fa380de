/*
 * Answers the renderer's questions from the current Settings and Scene, fetched afresh in each
 * method, so a replaced or destroyed object is not held between calls. Most value queries hand
 * over to the RenderHost base when there are no settings, while the device switches answer false
 * by themselves. Drawing goes through the scene instead: its background picture first, then its
 * objects.
 */
#include "app/document/SettingsRenderHost.h"

#include "app/document/BackPicture.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"

bool SettingsRenderHost::IsWalkthroughRunning() const
{
    const Scene* scene = Scene::Get();
    return scene && scene->IsLiveviewRunning();
}

bool SettingsRenderHost::HasSettings() const
{
    return Settings::Get() != nullptr;
}

bool SettingsRenderHost::IsGammaEnabled() const
{
    const Settings* settings = Settings::Get();
    // The base is named explicitly: an unqualified call would dispatch virtually back to this
    // method and never end.
    return settings ? settings->IsGamma() : RenderHost::IsGammaEnabled();
}

void SettingsRenderHost::GetGammaPoints(float& blackPoint, float& whitePoint) const
{
    if (const Settings* settings = Settings::Get())
        settings->GetGammaPoints(blackPoint, whitePoint);
    else
        RenderHost::GetGammaPoints(blackPoint, whitePoint);
}

Vec3 SettingsRenderHost::GetSunDirection() const
{
    const Settings* settings = Settings::Get();
    return settings ? settings->GetSunDirection() : RenderHost::GetSunDirection();
}

bool SettingsRenderHost::IsBackPictureEnabled() const
{
    const Settings* settings = Settings::Get();
    return settings ? settings->IsBackPictureEnabled() : RenderHost::IsBackPictureEnabled();
}

void SettingsRenderHost::GetLightColors(float ambient[3], float diffuse[3]) const
{
    if (const Settings* settings = Settings::Get())
        settings->GetLightColors(ambient, diffuse);
    else
        RenderHost::GetLightColors(ambient, diffuse);
}

void SettingsRenderHost::GetEnvironmentMap(CubeTexture*& cube, Texture*& texture) const
{
    if (const Settings* settings = Settings::Get())
        settings->GetEnvironmentMap(cube, texture);
    else
        RenderHost::GetEnvironmentMap(cube, texture);
}

bool SettingsRenderHost::GetFullscreenResolution(int32_t& width, int32_t& height) const
{
    const Settings* settings = Settings::Get();
    // The base's own result is returned here, so the caller must check it before using width and
    // height.
    if (!settings)
        return RenderHost::GetFullscreenResolution(width, height);
    // A movie is recorded at its own size: the screen it captures is the movie's frame.
    const Scene* scene = Scene::Get();
    // The && binds tighter than the ?:, so the movie size needs both a scene and a movie writer;
    // no scene means fullScreenRes. With the initial values that is 640 x 480 while recording and
    // 800 x 600 otherwise.
    const ScreenPoint size = scene && scene->GetMovieWriter() ? settings->movieRes : settings->fullScreenRes;
    width = size.x;
    height = size.y;
    return true;
}

bool SettingsRenderHost::IsAntiAliasingEnabled() const
{
    const Settings* settings = Settings::Get();
    // No settings means false here, without asking the base; the anisotropic and wire-frame
    // answers follow the same pattern.
    return settings && settings->IsAntiAliasing();
}

bool SettingsRenderHost::IsAnisotropicFilteringEnabled() const
{
    const Settings* settings = Settings::Get();
    return settings && settings->IsAnisotropicFiltering();
}

bool SettingsRenderHost::IsWireframeEnabled() const
{
    const Settings* settings = Settings::Get();
    // Only the wire-frame bit counts: display flags of 5 (1 + 4) give true, 6 (2 + 4) give false.
    return settings && (settings->GetDisplayFlags() & Settings::kDisplayWireframe) != 0;
}

int32_t SettingsRenderHost::GetSoftwareThreads() const
{
    const Settings* settings = Settings::Get();
    return settings ? settings->GetSoftwareThreads() : RenderHost::GetSoftwareThreads();
}

void SettingsRenderHost::DrawSceneObjects(DrawContext& context)
{
    // An image rendered by a device (a thumbnail, a print) shows the scene's objects over its background picture.
    if (Scene* scene = Scene::Get()) {
        // The picture is optional; the objects are drawn with or without one.
        if (BackPicture* picture = scene->GetBackPicture())
            picture->Draw(context);
        scene->GetObjects().DrawAll(context);
    }
}
