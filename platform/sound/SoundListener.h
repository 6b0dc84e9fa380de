#pragma once

#include <memory>

#include "platform/sound/SoundBuffer.h"

class SoundContext;

// The one listener of a device: where the sound is heard from, which way it faces, and the
// world's scale for 3D sound. Coordinates are in the program's left-handed frame (see
// SoundBuffer). Deferred settings, its own and those of every 3D buffer of the device, take
// effect together at CommitDeferredSettings.
class SoundListener
{
public:
    explicit SoundListener(std::shared_ptr<SoundContext> context);
    SoundListener(const SoundListener&) = delete;
    SoundListener& operator=(const SoundListener&) = delete;

    // False (nothing changes) for values that are not finite.
    bool SetPosition(float x, float y, float z, SoundApply apply);
    // front: the facing direction; top: the head's up direction. Neither may be zero, nor may
    // they be parallel.
    bool SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ, SoundApply apply);
    bool SetVelocity(float x, float y, float z, SoundApply apply);
    // Metres per world unit (positive); it scales the speed of sound for the Doppler shift.
    bool SetDistanceFactor(float metresPerUnit, SoundApply apply);
    // 0 (none) to 10.
    bool SetDopplerFactor(float factor, SoundApply apply);
    // 0 (no attenuation by distance) to 10; 1 is the real world's.
    bool SetRolloffFactor(float factor, SoundApply apply);
    // Applies every deferred setting of the listener and of the device's buffers.
    void CommitDeferredSettings();

    // The settings in effect (deferred ones not yet committed are not among them).
    void GetPosition(float position[3]) const;
    float GetDistanceFactor() const { return current.distanceFactor; }
    float GetDopplerFactor() const { return current.dopplerFactor; }
    float GetRolloffFactor() const { return current.rolloffFactor; }

private:
    // The device applies the listener again to an output opened again after resting.
    friend class SoundDevice;

    struct Settings
    {
        float position[3] = {0.0f, 0.0f, 0.0f};
        float front[3] = {0.0f, 0.0f, 1.0f};
        float top[3] = {0.0f, 1.0f, 0.0f};
        float velocity[3] = {0.0f, 0.0f, 0.0f};
        float distanceFactor = 1.0f;
        float dopplerFactor = 1.0f;
        float rolloffFactor = 1.0f;
    };

    // Runs change on the settings the apply mode names: the pending ones when deferred; the
    // current ones (and pending ones waiting, so a commit does not undo it) when immediate, which
    // then take effect.
    template <class ChangeFunction>
    void Change(SoundApply apply, ChangeFunction change);
    // Gives the current settings to the device, and to every buffer when refreshBuffers is set.
    void Apply(bool refreshBuffers = true);

    std::shared_ptr<SoundContext> context;
    Settings current;
    Settings pending;
    bool hasPending = false;
};
