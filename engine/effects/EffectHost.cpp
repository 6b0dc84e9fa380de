#include "engine/effects/EffectHost.h"

namespace {

EffectHost defaultHost;
EffectHost* installedHost = nullptr;

} // namespace

EffectHost::~EffectHost() = default;

EffectHost& EffectHost::Get()
{
    return installedHost ? *installedHost : defaultHost;
}

EffectHost* EffectHost::Install(EffectHost* host)
{
    EffectHost* previous = installedHost;
    installedHost = host == &defaultHost ? nullptr : host;
    return previous;
}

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
