#pragma once

#include <cstdint>
#include <memory>

#include "platform/sound/SoundFormat.h"

class SoundContext;
struct SoundSamples;

// When a 3D setting takes effect: at once, or at the listener's next CommitDeferredSettings (so
// several settings change the sound together).
enum class SoundApply
{
    Immediate,
    Deferred,
};

// A block of samples made playable: a plain buffer plays at the listener, a 3D buffer at a position
// in the world, attenuated by its distance from the listener. Buffers are made by a SoundDevice;
// duplicates share the samples and play on their own (one clip, many sounds at once).
//
// Rules of the sound layer:
// - Positions and directions are in the program's left-handed frame (x right, y up, z forward);
//   distances in world units. A 3D buffer is heard at full volume up to its minimum distance,
//   then at (minimum / distance) ^ rolloff, the listener's rolloff factor; at its maximum distance
//   the attenuation stops growing, and a buffer made with kMute3DAtMaxDistance is silent beyond it.
// - Volumes are attenuations in hundredths of a decibel, 0 (full) down to -10000 (silent).
// - Calls with values out of range, or that the buffer's flags do not allow, answer false and
//   change nothing. A buffer whose device was closed keeps its settings and plays nothing.
class SoundBuffer
{
public:
    // Creation flags.
    static constexpr uint32_t kPrimaryBuffer = 0x1;
    static constexpr uint32_t kLocSoftware = 0x8;
    static constexpr uint32_t kControl3D = 0x10;
    static constexpr uint32_t kControlFrequency = 0x20;
    static constexpr uint32_t kControlPan = 0x40;
    static constexpr uint32_t kControlVolume = 0x80;
    static constexpr uint32_t kMute3DAtMaxDistance = 0x20000;

    static constexpr int32_t kVolumeMin = -10000;
    static constexpr int32_t kVolumeMax = 0;
    static constexpr int32_t kPanLeft = -10000;
    static constexpr int32_t kPanRight = 10000;
    // Frequencies a buffer may be set to (0: the samples' own rate).
    static constexpr uint32_t kFrequencyMin = 100;
    static constexpr uint32_t kFrequencyMax = 200000;

    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;
    // Stops the sound.
    ~SoundBuffer();

    uint32_t GetFlags() const { return flags; }
    bool Is3D() const { return (flags & kControl3D) != 0; }
    const SoundFormat& GetFormat() const;
    // Bytes of samples.
    uint32_t GetSize() const;

    // Starts the sound from where it stands (a new buffer, or one that ended, from its start);
    // a buffer that is playing only takes the looping flag. False when the device has no room
    // for another playing sound or is closed.
    bool Play(bool loop);
    // Stops the sound where it is; Play goes on from there.
    bool Stop();
    // Moves the play position to the start.
    bool Rewind();
    // Playing (a looping buffer until stopped; another until its end is rendered).
    bool IsPlaying() const;

    // Attenuation in hundredths of a decibel (needs kControlVolume).
    bool SetVolume(int32_t volume);
    int32_t GetVolume() const { return volume; }
    // Balance of a plain buffer: attenuation of the right (negative) or left (positive) side in
    // hundredths of a decibel; the sound moves on a half circle in front of the listener, fully
    // to one side at either end (needs kControlPan).
    bool SetPan(int32_t pan);
    int32_t GetPan() const { return pan; }
    // Playback rate in samples per second, 0 for the samples' own (needs kControlFrequency).
    bool SetFrequency(uint32_t frequency);
    uint32_t GetFrequency() const { return frequency; }

    // 3D settings (need kControl3D). Distances are positive, the maximum not below the minimum.
    bool SetPosition(float x, float y, float z, SoundApply apply);
    bool SetMinDistance(float distance, SoundApply apply);
    bool SetMaxDistance(float distance, SoundApply apply);
    void GetPosition(float position[3]) const;
    float GetMinDistance() const { return minDistance; }
    float GetMaxDistance() const { return maxDistance; }
    // Whether the buffer is beyond its maximum distance and muted there.
    bool IsMutedByDistance() const { return muted; }

private:
    friend class SoundDevice;
    friend class SoundContext;
    friend class SoundListener;

    SoundBuffer(std::shared_ptr<SoundContext> context, std::shared_ptr<SoundSamples> samples, uint32_t flags);

    // Applies pending 3D settings (listener commits).
    void CommitDeferred();
    // Recomputes the mute against the listener's applied position.
    void UpdateMute();
    // Pushes every setting to the playing source.
    void ApplyAll();
    void ApplyGain();
    void ApplyPlacement();
    void ApplyPitch();
    void ReleaseSource();
    void ReleaseSamples();

    std::shared_ptr<SoundContext> context;
    std::shared_ptr<SoundSamples> samples;
    uint32_t flags = 0;
    // The OpenAL source, made on the first Play.
    uint32_t source = 0;

    int32_t volume = 0;
    int32_t pan = 0;
    uint32_t frequency = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float minDistance = 1.0f;
    float maxDistance = 1.0e9f;
    bool muted = false;

    // Deferred 3D settings waiting for the commit.
    bool hasPendingPosition = false;
    bool hasPendingMin = false;
    bool hasPendingMax = false;
    float pendingPosition[3] = {0.0f, 0.0f, 0.0f};
    float pendingMin = 1.0f;
    float pendingMax = 1.0e9f;
};
