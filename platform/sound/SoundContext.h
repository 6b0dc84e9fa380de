#pragma once

#include <cstdint>
#include <vector>

#include <functional>
#include <string>

class SoundBuffer;

// Inside the sound layer only: one opened output (an OpenAL device and its context), the listener
// state every 3D buffer is measured against, and the buffers made on it. The device owns it;
// its buffers share it, so a buffer that outlives its device finds it closed and does nothing.
class SoundContext
{
public:
    // How the output was opened: enough to open it again (the name, null for the default one, and the
    // attributes of its context, ending in 0).
    struct Opening
    {
        std::string name;
        bool named = false;
        std::vector<int> attributes;
    };

    // Takes over the opened device and context (as void pointers: the OpenAL types stay inside
    // the layer's sources).
    SoundContext(void* device, void* context, bool loopback, Opening opening);
    SoundContext(void* device, void* context, bool loopback);
    SoundContext(const SoundContext&) = delete;
    SoundContext& operator=(const SoundContext&) = delete;
    ~SoundContext();

    // Open, resting or not.
    bool IsOpen() const { return context != nullptr || closedToRest; }
    // Makes this output the current one of the library; false once closed, and while it rests closed.
    bool MakeCurrent();
    // Lets go of every buffer's device objects, then of the context and the device.
    void Close();

    // The output's mixing stops (its thread rests): the library's pause of a device where it has one, else the
    // output is closed and opened again by Resume with every sample and setting (not while a sound stands stopped
    // half way: it would start again as a new sound). True when the output rests. Loopback devices mix only when
    // asked and do not rest, unless ReopenToRest(true) makes every device rest by closing.
    bool Pause();
    // Mixing again; false when a closed output does not open again (the device is closed for good).
    bool Resume();
    bool IsPaused() const { return paused; }
    // Whether samples must be kept beside the library's buffers: an output that rests by closing loads them again.
    bool KeepsSamples() const;
    // Every device rests by closing and opening again (the tests take that way where the library can pause).
    static void ReopenToRest(bool on);
    // Applies what the device holds beside its buffers (the distance model, the listener, the volume) to an
    // output opened again.
    std::function<void()> restore;

    void Attach(SoundBuffer* buffer);
    void Detach(SoundBuffer* buffer);
    const std::vector<SoundBuffer*>& GetBuffers() const { return buffers; }

    void* GetDevice() const { return device; }
    bool IsLoopback() const { return loopback; }

    // The listener as last applied, in the program's left-handed frame (buffers mute against it).
    float listenerPosition[3] = {0.0f, 0.0f, 0.0f};
    // Every 3D buffer's attenuation: gain = (min distance / distance) ^ rolloff.
    float rolloffFactor = 1.0f;

private:
    // Pause and Resume by closing and opening again.
    bool CloseToRest();
    bool OpenAfterRest();

    void* device = nullptr;
    void* context = nullptr;
    bool loopback = false;
    Opening opening;
    bool paused = false;
    bool closedToRest = false;
    std::vector<SoundBuffer*> buffers;
};
