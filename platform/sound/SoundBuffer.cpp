/*
 * Keeps one sound's settings and carries them to an OpenAL source that exists only from the first
 * successful Play until it is released. Setters check the flags and the range, store the value,
 * then call the Apply methods, which do nothing while there is no source; Play pushes the stored
 * settings when it makes one. The context is shared with the other buffers of the output, so
 * source calls first make it current. Play resumes the output before it looks at the sample id,
 * because an output that rested closed reloads its samples there.
 */
#include "platform/sound/SoundBuffer.h"

#include <AL/al.h>

#include <cmath>
#include <utility>

#include "platform/sound/SoundContext.h"
#include "platform/sound/SoundSamples.h"
#include "platform/sound/SoundVolume.h"

namespace {

constexpr float kHalfPi = 1.57079632679f;

bool Finite(float x, float y, float z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

bool ValidDistance(float distance)
{
    return std::isfinite(distance) && distance > 0.0f;
}

} // namespace

SoundBuffer::SoundBuffer(std::shared_ptr<SoundContext> owner, std::shared_ptr<SoundSamples> sharedSamples,
                         uint32_t creationFlags)
    : context(std::move(owner)), samples(std::move(sharedSamples)), flags(creationFlags)
{
    // The context lists this buffer by plain pointer, so the destructor has to take it off the
    // list again.
    context->Attach(this);
}

SoundBuffer::~SoundBuffer()
{
    ReleaseSource();
    context->Detach(this);
}

const SoundFormat& SoundBuffer::GetFormat() const
{
    return samples->format;
}

uint32_t SoundBuffer::GetSize() const
{
    return samples->size;
}

// ---- Playing ----

bool SoundBuffer::Play(bool loop)
{
    // A resting output mixes again before the sound starts.
    if (!context->Resume() || samples->id == 0 || !context->MakeCurrent())
        return false;
    // Only this call's errors count.
    alGetError();
    // The name is kept only once OpenAL has made the source, so a failed Play leaves source at 0
    // and a later one tries again.
    if (source == 0) {
        ALuint name = 0;
        alGenSources(1, &name);
        if (alGetError() != AL_NO_ERROR)
            return false;
        source = name;
        alSourcei(source, AL_BUFFER, static_cast<ALint>(samples->id));
        ApplyAll();
    }
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // alSourcePlay on a playing source would start it over, so a second Play changes only the
    // looping flag.
    if (state != AL_PLAYING)
        alSourcePlay(source);
    return alGetError() == AL_NO_ERROR;
}

// Pauses instead of stopping, because a stopped source would lose its place and Play could not go
// on from there. Without a source there is nothing to halt, which counts as success.
bool SoundBuffer::Stop()
{
    if (source != 0 && context->MakeCurrent())
        alSourcePause(source);
    return true;
}

bool SoundBuffer::Rewind()
{
    if (source == 0 || !context->MakeCurrent())
        return true;
    // Playing from the start again keeps a playing sound playing.
    if (IsPlaying())
        alSourcePlay(source);
    else
        alSourceRewind(source);
    return true;
}

bool SoundBuffer::IsPlaying() const
{
    if (source == 0 || !context->MakeCurrent())
        return false;
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// ---- Volume, pan, frequency ----

bool SoundBuffer::SetVolume(int32_t newVolume)
{
    // A refused call returns before the store, so GetVolume still answers the old value.
    if (!(flags & kControlVolume) || newVolume < kVolumeMin || newVolume > kVolumeMax)
        return false;
    volume = newVolume;
    ApplyGain();
    return true;
}

bool SoundBuffer::SetPan(int32_t newPan)
{
    // A 3D buffer is refused even with the pan flag: its place comes from its position, and
    // ApplyPlacement would never read the pan.
    if (!(flags & kControlPan) || Is3D() || newPan < kPanLeft || newPan > kPanRight)
        return false;
    pan = newPan;
    ApplyPlacement();
    return true;
}

bool SoundBuffer::SetFrequency(uint32_t newFrequency)
{
    if (!(flags & kControlFrequency))
        return false;
    // 0 lies below the minimum but passes, as the choice of the samples' own rate.
    if (newFrequency != 0 && (newFrequency < kFrequencyMin || newFrequency > kFrequencyMax))
        return false;
    frequency = newFrequency;
    ApplyPitch();
    return true;
}

// ---- 3D ----

bool SoundBuffer::SetPosition(float x, float y, float z, SoundApply apply)
{
    if (!Is3D() || !Finite(x, y, z))
        return false;
    // A deferred position waits apart from the applied one, so GetPosition and the mute go on
    // using the old place until the commit.
    float* target = apply == SoundApply::Deferred ? pendingPosition : position;
    target[0] = x;
    target[1] = y;
    target[2] = z;
    if (apply == SoundApply::Deferred) {
        hasPendingPosition = true;
        return true;
    }
    // The mute is worked out first, because ApplyGain reads it.
    UpdateMute();
    ApplyPlacement();
    ApplyGain();
    return true;
}

bool SoundBuffer::SetMinDistance(float distance, SoundApply apply)
{
    if (!Is3D() || !ValidDistance(distance))
        return false;
    if (apply == SoundApply::Deferred) {
        pendingMin = distance;
        hasPendingMin = true;
        return true;
    }
    // The mute depends on the maximum distance alone, so no new gain is needed here.
    minDistance = distance;
    ApplyPlacement();
    return true;
}

bool SoundBuffer::SetMaxDistance(float distance, SoundApply apply)
{
    if (!Is3D() || !ValidDistance(distance))
        return false;
    if (apply == SoundApply::Deferred) {
        pendingMax = distance;
        hasPendingMax = true;
        return true;
    }
    maxDistance = distance;
    UpdateMute();
    ApplyPlacement();
    ApplyGain();
    return true;
}

void SoundBuffer::GetPosition(float out[3]) const
{
    out[0] = position[0];
    out[1] = position[1];
    out[2] = position[2];
}

// Takes over the waiting values, then recomputes even when none waited: the mute also depends on
// the listener's position, and the placement on the context's rolloff factor.
void SoundBuffer::CommitDeferred()
{
    if (hasPendingPosition) {
        position[0] = pendingPosition[0];
        position[1] = pendingPosition[1];
        position[2] = pendingPosition[2];
    }
    if (hasPendingMin)
        minDistance = pendingMin;
    if (hasPendingMax)
        maxDistance = pendingMax;
    hasPendingPosition = hasPendingMin = hasPendingMax = false;
    UpdateMute();
    ApplyPlacement();
    ApplyGain();
}

void SoundBuffer::UpdateMute()
{
    muted = false;
    if (!Is3D() || !(flags & kMute3DAtMaxDistance))
        return;
    // Squares of large floats would overflow in float but fit in double. With a maximum of 10, an
    // offset of (6, 0, 8) is exactly 10 away and still heard; only beyond that is it muted.
    const double dx = static_cast<double>(position[0]) - context->listenerPosition[0];
    const double dy = static_cast<double>(position[1]) - context->listenerPosition[1];
    const double dz = static_cast<double>(position[2]) - context->listenerPosition[2];
    muted = std::sqrt(dx * dx + dy * dy + dz * dz) > maxDistance;
}

// ---- The source ----

void SoundBuffer::ApplyAll()
{
    ApplyPlacement();
    ApplyPitch();
    ApplyGain();
}

void SoundBuffer::ApplyGain()
{
    if (source == 0 || !context->MakeCurrent())
        return;
    // The mute overrides the gain but leaves volume alone, so the old loudness returns when the
    // buffer comes back into range.
    alSourcef(source, AL_GAIN, muted ? 0.0f : AttenuationToGain(volume));
}

void SoundBuffer::ApplyPlacement()
{
    if (source == 0 || !context->MakeCurrent())
        return;
    if (Is3D()) {
        // OpenAL's frame is right-handed: z points the other way.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        // A sound 5 units ahead, z = 5, is handed over as z = -5.
        alSource3f(source, AL_POSITION, position[0], position[1], -position[2]);
        alSourcef(source, AL_REFERENCE_DISTANCE, minDistance);
        alSourcef(source, AL_MAX_DISTANCE, maxDistance);
        alSourcef(source, AL_ROLLOFF_FACTOR, context->rolloffFactor);
        return;
    }
    // A plain buffer sits at the listener; a pan moves it round to one side, the quieter side's
    // amplitude deciding how far.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    // Without rolloff, the distance of a panned position cannot make the sound quieter.
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    if (pan == 0) {
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        return;
    }
    // The smaller the quieter side's gain, the wider the angle: a gain of 0.5 gives 45 degrees, a
    // gain of 0 the full quarter turn, straight to the side. The point stays at distance 1, in
    // front of the listener, right for a positive pan.
    const float quieter = AttenuationToGain(-std::abs(pan));
    const float angle = (1.0f - quieter) * kHalfPi;
    const float side = pan > 0 ? 1.0f : -1.0f;
    alSource3f(source, AL_POSITION, side * std::sin(angle), 0.0f, -std::cos(angle));
}

void SoundBuffer::ApplyPitch()
{
    if (source == 0 || !context->MakeCurrent())
        return;
    const uint32_t own = samples->format.samplesPerSec;
    // Setting 44100 on samples of 22050 gives a pitch of 2. A zero rate in the format would divide
    // by zero, so it plays at 1.
    const float pitch = frequency == 0 || own == 0 ? 1.0f : static_cast<float>(frequency) / static_cast<float>(own);
    alSourcef(source, AL_PITCH, pitch);
}

void SoundBuffer::ReleaseSource()
{
    if (source != 0 && context->MakeCurrent()) {
        const ALuint name = source;
        alSourceStop(name);
        alDeleteSources(1, &name);
    }
    // Forgotten even when the context could not be made current; the next successful Play makes a
    // new source with the stored settings.
    source = 0;
}

// Duplicates share their samples, so when Close calls this for each buffer, the same samples may
// be released more than once.
void SoundBuffer::ReleaseSamples()
{
    samples->Release();
}
