/*
 * Answers effects from the current settings, view and scene, looking each up again on every call
 * and holding no pointer between calls, so a replaced or absent one needs no notice here.
 */
#include "app/document/DocumentEffectHost.h"

#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "app/document/objects/Object.h"
#include "core/geometry/RayQuery.h"

namespace {

// The terrain and every other object take part; the first hit ends the query.
constexpr uint32_t kLineOfSightFlags = 0x50001u;

} // namespace

bool DocumentEffectHost::AreCoronasEnabled() const
{
    const Settings* settings = Settings::Get();
    return settings ? settings->IsCoronas() : EffectHost::AreCoronasEnabled();
}

float DocumentEffectHost::GetLampBrightness() const
{
    const Settings* settings = Settings::Get();
    // Follows the time-of-day preset, so another preset changes the lamps at the next call.
    return settings ? settings->GetTimeOfDayPreset().coronaIntensity : EffectHost::GetLampBrightness();
}

bool DocumentEffectHost::IsWaterAnimationStopped() const
{
    const Settings* settings = Settings::Get();
    return settings ? (settings->optionFlags & Settings::kOptionStopWaterAnimation) != 0
                    : EffectHost::IsWaterAnimationStopped();
}

bool DocumentEffectHost::GetViewEye(Vec3& eye) const
{
    SceneShell::ViewLens lens;
    // On failure eye keeps the caller's value, so it may be read only after true.
    if (!SceneShell::Get().GetViewLens(lens))
        return false;
    eye = lens.eye;
    return true;
}

bool DocumentEffectHost::IsLineClear(const Vec3& from, const Vec3& to, const ObjectHandle& exempt)
{
    Scene* scene = Scene::Get();
    if (!scene)
        return EffectHost::IsLineClear(from, to, exempt);
    // Without the exemption, an object around either end of the segment could itself count as the
    // obstacle.
    RayQuery query(from, to, kLineOfSightFlags, {}, {}, Object::ResolveObject(exempt),
                   RayQuery::kPurposeLightVisibility);
    scene->Pick(query);
    return !query.HasHit();
}
