#pragma once

#include <cstdint>
#include <vector>

class SoundBuffer;

// Inside the sound layer only: one opened output (an OpenAL device and its context), the listener
// state every 3D buffer is measured against, and the buffers made on it. The device owns it;
// its buffers share it, so a buffer that outlives its device finds it closed and does nothing.
class SoundContext
{
public:
    // Takes over the opened device and context (as void pointers: the OpenAL types stay inside
    // the layer's sources).
    SoundContext(void* device, void* context, bool loopback);
    SoundContext(const SoundContext&) = delete;
    SoundContext& operator=(const SoundContext&) = delete;
    ~SoundContext();

    bool IsOpen() const { return context != nullptr; }
    // Makes this output the current one of the library; false once closed.
    bool MakeCurrent();
    // Lets go of every buffer's device objects, then of the context and the device.
    void Close();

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
    void* device = nullptr;
    void* context = nullptr;
    bool loopback = false;
    std::vector<SoundBuffer*> buffers;
};
