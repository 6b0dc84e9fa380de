#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/math/Vec3.h"
#include "engine/effects/Effect.h"

class PropertyBag;
class SoundBuffer;
class SoundClip;

// An effect that plays a sound clip: placed in the world with 3D distance attenuation (made from a
// definition of type "Sound", for running water, jets and splashes), or without a position (the
// walkthrough's ambient sound, the preview of the environment settings). Each effect plays its own
// duplicate of the clip's buffer, so one clip sounds many times at once. A sound that does not
// loop lives for its duration (by default the clip's length) of the application's running time
// and is cut then. Without sound it plays nothing and still ends on time.
class SoundEffect : public Effect
{
public:
    // The clip of a definition without "Path".
    static constexpr const char* kDefaultPath = ".\\data\\default\\default.wav";

    explicit SoundEffect(const ObjectHandle& handle);
    // Stops the sound and lets go of the buffer and the clip.
    ~SoundEffect() override;

    // Draws nothing.
    void Draw(DrawContext& context) override;
    BRELLOW_CLASS(SoundEffect, Effect);
    // True while looping or before startTime + Duration of the running time; false from then on.
    bool Simulate() override;

    // Reads "MinDist" (48), "MaxDist" (5952), "Volume" (100), "Duration" (0), "Loop" (false) and
    // "Path" (the default sound) and plays the sound at position.
    void Init(const PropertyBag& properties, const Vec3& position);
    // Starts a 3D sound at position: full volume up to minDist, fading beyond, silent past
    // maxDist (world units). volume in percent; duration in seconds, 0 for the clip's length.
    void PlayAt(std::string_view fileName, const Vec3& position, float minDist, float maxDist, int32_t volume,
                float duration, bool loop);
    // Starts a sound without a position.
    void Play(std::string_view fileName, int32_t volume, float duration, bool loop);
    // Stores the volume (percent) and gives it to the playing sound.
    void SetVolume(int32_t volume);

    // The playing buffer, or null (no sound, or sound is disabled).
    SoundBuffer* GetBuffer() const { return buffer.get(); }
    // The clip held, or null.
    SoundClip* GetClip() const { return clip; }

    Vec3 position;
    float MinDist = 0.0f;
    float MaxDist = 0.0f;
    // Percent, 0..100.
    int32_t Volume = 0;
    // Running time (seconds) when the sound started.
    float startTime = 0.0f;
    // Seconds a sound that does not loop lives.
    float Duration = 0.0f;
    bool Loop = false;

private:
    // Starts the sound as stored, from the clip of fileName (3D or plain).
    void Start(std::string_view fileName, bool as3D);

    SoundClip* clip = nullptr;
    std::unique_ptr<SoundBuffer> buffer;
};
