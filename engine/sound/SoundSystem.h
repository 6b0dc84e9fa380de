#pragma once

#include <cstdint>
#include <memory>

#include "core/math/Vec3.h"

class SoundDevice;

// The attenuation of a volume in percent, in hundredths of a decibel: 20 log10(percent / 100)
// hundredths, truncated towards zero and kept within 0 (100 % and above) and -10000 (silence,
// 0 % and below). 50 gives -602, 10 gives -2000, 1 gives -4000.
int32_t VolumeToAttenuation(int32_t percent);

// The walkthrough's sound output: opens the sound device, sets up the 3D listener (one unit an
// inch, rolloff 4), follows the camera and sets the master volume. The application owns the one
// system; clips and effects reach its device through GetDevice.
//
// When no device opens, sound stays disabled for the rest of the run: one log line at Init, clips
// refuse to load, effects play nothing and still end when their time is up, and every call here
// does nothing.
class SoundSystem
{
public:
    // The rate the output is asked to mix at.
    static constexpr uint32_t kPrimaryFrequency = 22050;
    // Metres per world unit: one unit is one inch.
    static constexpr float kDistanceFactor = 0.0254f;
    static constexpr float kDopplerFactor = 1.0f;
    // Sounds fade four times as fast with distance as in the real world.
    static constexpr float kRolloffFactor = 4.0f;

    SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;
    // Shutdown.
    ~SoundSystem();

    // Opens the system's default output device and sets the sound up on it; logs "Failed to
    // create DirectSound object" when none opens, "Failed to create primary sound buffer" when it
    // opens but cannot mix. Called once at start-up, after the main frame exists. After BeginOpen
    // it takes the device opened there, waiting for it when it is not open yet.
    void Init();
    // Begins opening the default output device on a thread of its own: the sound library sets up
    // its mixer meanwhile, while the start-up goes on. Only Init (or the end of the system) ends
    // the opening; nothing else here sees the device before then.
    void BeginOpen();
    // The same on a device opened elsewhere (a loopback device, for movies and tests); null is a
    // device that did not open. A system already set up shuts down first.
    void Init(std::unique_ptr<SoundDevice> device);

    // The camera's eye position, forward and up directions, committed at once. A degenerate
    // orientation (zero or parallel vectors) keeps the previous one.
    void SetListener(const Vec3& position, const Vec3& front, const Vec3& top);
    // Commits the deferred 3D settings of the listener and of every sound.
    void Commit();
    // The volume of all sound, in percent (VolumeToAttenuation).
    void SetMasterVolume(int32_t percent);
    // Restores the output volume found at Init and closes the device; sound is disabled afterwards.
    void Shutdown();
    // Lets the output rest while no sound plays (its mixing stops until the next sound starts it); the frame
    // loop asks once a second.
    void PauseWhenSilent();

    bool IsEnabled() const { return device != nullptr; }
    // This system's device, or null while sound is disabled.
    SoundDevice* GetOwnDevice() const { return device.get(); }

    // The system whose device the program plays through (the one most recently set up with a
    // device), or null.
    static SoundSystem* GetActive();
    // Its device, or null while sound is disabled.
    static SoundDevice* GetDevice();

private:
    struct Opening;

    std::unique_ptr<SoundDevice> device;
    // The opening BeginOpen started, until Init takes its device.
    std::unique_ptr<Opening> opening;
    // The output volume as found at Init.
    int32_t savedVolume = 0;

    static SoundSystem* active;
};
