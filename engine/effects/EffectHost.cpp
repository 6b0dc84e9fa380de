/*
 * Supplies the answers given when no other host is installed. GetViewEye leaves its argument
 * unwritten when it returns false, so callers must test the result.
 */
#include "engine/effects/EffectHost.h"

template class Seam<EffectHost>;

bool EffectHost::AreCoronasEnabled() const
{
    return false;
}

float EffectHost::GetLampBrightness() const
{
    return 0.0f;
}

bool EffectHost::IsWaterAnimationStopped() const
{
    return false;
}

bool EffectHost::GetViewEye(Vec3&) const
{
    return false;
}

bool EffectHost::IsLineClear(const Vec3&, const Vec3&, const ObjectHandle&)
{
    return true;
}
