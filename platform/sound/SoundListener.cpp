/*
 * Keeps the listener's settings in two sets, current and pending, and passes the current ones to
 * the shared SoundContext and to OpenAL. Each setter checks its values and hands a small function
 * to Change, which picks the set to write. An immediate change goes through Apply at once, while a
 * deferred one waits until CommitDeferredSettings copies pending over current.
 */
#include "platform/sound/SoundListener.h"

#include <AL/al.h>

#include <cmath>
#include <utility>

#include "platform/sound/SoundContext.h"

namespace {

// The speed of sound in metres per second; in world units it is this over the distance factor.
constexpr float kSpeedOfSound = 343.3f;

bool Finite(float x, float y, float z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

void Copy3(float* to, float x, float y, float z)
{
    to[0] = x;
    to[1] = y;
    to[2] = z;
}

} // namespace

SoundListener::SoundListener(std::shared_ptr<SoundContext> owner) : context(std::move(owner))
{
    Apply();
}

template <class ChangeFunction>
void SoundListener::Change(SoundApply apply, ChangeFunction change)
{
    if (apply == SoundApply::Deferred) {
        // The first deferred change starts from a copy of the current settings, so fields that are
        // not deferred survive the commit.
        if (!hasPending)
            pending = current;
        hasPending = true;
        change(pending);
        return;
    }
    change(current);
    // If x was deferred as 5 and is now set to 8 at once, both sets hold 8 and a later commit
    // leaves it at 8.
    if (hasPending)
        change(pending);
    Apply();
}

bool SoundListener::SetPosition(float x, float y, float z, SoundApply apply)
{
    if (!Finite(x, y, z))
        return false;
    Change(apply, [&](Settings& s) { Copy3(s.position, x, y, z); });
    return true;
}

bool SoundListener::SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                                   SoundApply apply)
{
    if (!Finite(frontX, frontY, frontZ) || !Finite(topX, topY, topZ))
        return false;
    // The cross product of front and top is zero when either is zero or they are parallel. Front
    // (0, 0, 1) with top (0, 2, 0) gives (-2, 0, 0) and passes; top (0, 0, 2) gives zero and is
    // refused. Doubles keep large float values from overflowing when squared.
    const double cx = static_cast<double>(frontY) * topZ - static_cast<double>(frontZ) * topY;
    const double cy = static_cast<double>(frontZ) * topX - static_cast<double>(frontX) * topZ;
    const double cz = static_cast<double>(frontX) * topY - static_cast<double>(frontY) * topX;
    if (cx * cx + cy * cy + cz * cz <= 0.0)
        return false;
    Change(apply, [&](Settings& s) {
        Copy3(s.front, frontX, frontY, frontZ);
        Copy3(s.top, topX, topY, topZ);
    });
    return true;
}

bool SoundListener::SetVelocity(float x, float y, float z, SoundApply apply)
{
    if (!Finite(x, y, z))
        return false;
    Change(apply, [&](Settings& s) { Copy3(s.velocity, x, y, z); });
    return true;
}

bool SoundListener::SetDistanceFactor(float metresPerUnit, SoundApply apply)
{
    // Apply divides by this factor, so zero must not get through.
    if (!std::isfinite(metresPerUnit) || metresPerUnit <= 0.0f)
        return false;
    Change(apply, [&](Settings& s) { s.distanceFactor = metresPerUnit; });
    return true;
}

bool SoundListener::SetDopplerFactor(float factor, SoundApply apply)
{
    // The range is tested in negated form so that NaN, which fails both comparisons, is refused
    // too.
    if (!(factor >= 0.0f && factor <= 10.0f))
        return false;
    Change(apply, [&](Settings& s) { s.dopplerFactor = factor; });
    return true;
}

bool SoundListener::SetRolloffFactor(float factor, SoundApply apply)
{
    if (!(factor >= 0.0f && factor <= 10.0f))
        return false;
    Change(apply, [&](Settings& s) { s.rolloffFactor = factor; });
    return true;
}

void SoundListener::CommitDeferredSettings()
{
    if (hasPending) {
        current = pending;
        hasPending = false;
    }
    // The listener goes first and without a buffer refresh, so the buffers commit in the loop
    // below against the new position and rolloff.
    Apply(false);
    for (SoundBuffer* buffer : context->GetBuffers())
        buffer->CommitDeferred();
}

void SoundListener::GetPosition(float out[3]) const
{
    Copy3(out, current.position[0], current.position[1], current.position[2]);
}

void SoundListener::Apply(bool refreshBuffers)
{
    // The context gets its copy even when it cannot be made current, so buffers still measure
    // against the latest listener.
    context->listenerPosition[0] = current.position[0];
    context->listenerPosition[1] = current.position[1];
    context->listenerPosition[2] = current.position[2];
    context->rolloffFactor = current.rolloffFactor;
    if (context->MakeCurrent()) {
        // OpenAL's frame is right-handed: z points the other way.
        alListener3f(AL_POSITION, current.position[0], current.position[1], -current.position[2]);
        alListener3f(AL_VELOCITY, current.velocity[0], current.velocity[1], -current.velocity[2]);
        // Both directions are mirrored like the position: the default front (0, 0, 1) becomes (0,
        // 0, -1), the way OpenAL's listener faces by default.
        const float orientation[6] = {current.front[0], current.front[1], -current.front[2],
                                      current.top[0],   current.top[1],   -current.top[2]};
        alListenerfv(AL_ORIENTATION, orientation);
        // Speeds are in world units: at 0.5 metres per unit, sound travels 343.3 / 0.5 = 686.6
        // units per second.
        alSpeedOfSound(kSpeedOfSound / current.distanceFactor);
        alDopplerFactor(current.dopplerFactor);
    }
    if (!refreshBuffers)
        return;
    // Buffers measure their mute against the listener and take its rolloff.
    for (SoundBuffer* buffer : context->GetBuffers()) {
        buffer->UpdateMute();
        buffer->ApplyPlacement();
        buffer->ApplyGain();
    }
}
