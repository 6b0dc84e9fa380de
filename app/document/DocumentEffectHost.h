#pragma once

#include "engine/effects/EffectHost.h"

// The document's answers to the walkthrough's effects: the program's settings (Settings::Get) as they are at
// each call, the view's eye through the scene shell and the line of sight through the scene's objects
// (Scene::Get). Without settings, view or scene it answers as the default host.
class DocumentEffectHost : public EffectHost
{
public:
    bool AreCoronasEnabled() const override;
    float GetLampBrightness() const override;
    bool IsWaterAnimationStopped() const override;
    bool GetViewEye(Vec3& eye) const override;
    // A first-hit query for light visibility over the terrain and every other object, the exempt object left
    // out.
    bool IsLineClear(const Vec3& from, const Vec3& to, const ObjectHandle& exempt) override;
};
