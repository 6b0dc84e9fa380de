/*
 * Plays one sound for as long as the effect lives. Init reads the settings and goes through
 * PlayAt, while Play skips the position; both store their values first and then call Start, which
 * reads them from the members. Start takes the clip, duplicates its buffer, sets it up and plays
 * it. Simulate then compares the running time with startTime and Duration to tell whether the
 * effect goes on.
 */
#include "engine/effects/SoundEffect.h"

#include <string>

#include "core/base/FrameClock.h"
#include "engine/resources/Resources.h"
#include "core/io/PropertyBag.h"
#include "engine/sound/SoundClip.h"
#include "engine/sound/SoundSystem.h"
#include "platform/sound/SoundBuffer.h"

SoundEffect::SoundEffect(const ObjectHandle& ownHandle) : Effect(ownHandle) {}

SoundEffect::~SoundEffect()
{
    // The sound is stopped and its buffer destroyed before the clip it was duplicated from is let
    // go.
    if (buffer)
        buffer->Stop();
    buffer.reset();
    AssignResource(clip, static_cast<SoundClip*>(nullptr));
}

void SoundEffect::Draw(DrawContext&) {}

bool SoundEffect::Simulate()
{
    if (Loop)
        return true;
    return FrameClock::GetRunningTime() < startTime + Duration;
}

void SoundEffect::Init(const PropertyBag& properties, const Vec3& at)
{
    float minDist = 0.0f;
    float maxDist = 0.0f;
    int32_t volume = 0;
    float duration = 0.0f;
    bool loop = false;
    std::string path;
    properties.GetFloat("MinDist", minDist, 48.0f);
    properties.GetFloat("MaxDist", maxDist, 5952.0f);
    properties.GetInt("Volume", volume, 100);
    properties.GetFloat("Duration", duration, 0.0f);
    properties.GetBool("Loop", loop, false);
    properties.GetString("Path", path, kDefaultPath);
    PlayAt(path, at, minDist, maxDist, volume, duration, loop);
}

void SoundEffect::PlayAt(std::string_view fileName, const Vec3& at, float minDist, float maxDist, int32_t volume,
                         float duration, bool loop)
{
    position = at;
    MinDist = minDist;
    MaxDist = maxDist;
    Volume = volume;
    Duration = duration;
    Loop = loop;
    Start(fileName, true);
}

void SoundEffect::Play(std::string_view fileName, int32_t volume, float duration, bool loop)
{
    Volume = volume;
    Duration = duration;
    Loop = loop;
    Start(fileName, false);
}

void SoundEffect::Start(std::string_view fileName, bool as3D)
{
    startTime = FrameClock::GetRunningTime();
    // The former buffer goes before its clip is replaced, so starting again on the same effect
    // drops the earlier sound.
    buffer.reset();
    AssignResource(clip, Resources::GetSound(fileName, as3D));
    if (clip) {
        if (!clip->Duplicate(buffer, as3D)) {
            // Silent, and without a clip; a sound that does not loop still ends after Duration.
            buffer.reset();
            AssignResource(clip, static_cast<SoundClip*>(nullptr));
        } else if (Duration < 0.000001f) {
            // A duration of zero, or a negative one, takes the clip's length. It is replaced only
            // when the duplicate succeeded; otherwise Duration stays as given.
            Duration = clip->duration;
        }
    }
    if (buffer) {
        buffer->SetVolume(VolumeToAttenuation(Volume));
        if (as3D) {
            // The three 3D settings are deferred and take effect together at the Commit below,
            // before Play.
            buffer->SetMinDistance(MinDist, SoundApply::Deferred);
            buffer->SetMaxDistance(MaxDist, SoundApply::Deferred);
            buffer->SetPosition(position.x, position.y, position.z, SoundApply::Deferred);
        }
        if (SoundSystem* system = SoundSystem::GetActive())
            system->Commit();
        // A fresh duplicate plays from its start.
        buffer->Play(Loop);
    }
    // Taken again so that the time spent loading the clip is not counted against Duration.
    startTime = FrameClock::GetRunningTime();
}

void SoundEffect::SetVolume(int32_t volume)
{
    Volume = volume;
    if (buffer)
        buffer->SetVolume(VolumeToAttenuation(volume));
}
