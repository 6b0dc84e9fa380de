#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundFormat.h"
#include "platform/sound/SoundListener.h"

class SoundContext;

// Why a device did not open.
enum class SoundOpenError
{
    None,
    // No output device of that name (or no default one).
    NoDevice,
    // The device opened but would not mix (no context).
    NoContext,
    // The library renders into memory only with its loopback extension, which is missing, or
    // the asked format is not one it renders.
    NoLoopback,
};

// How a loopback device hands out its samples.
enum class SoundSampleType
{
    Int16,
    Float32,
};

// The sound output: the buffers made on it, its listener and its volume (the primary buffer's).
// Either the system's output device (the walkthrough's sound) or a loopback device that renders
// its mix into memory on request, for the movie soundtrack and for tests; on a loopback device
// time passes only as samples are rendered. See SoundBuffer for the layer's rules.
//
// The device owns its output. Closing it (its destructor) silences every buffer made on it; the
// buffers stay valid objects that play nothing.
//
// While nothing plays, an output device may rest (PauseWhenSilent): its mixing stops, and the next
// sound starts it again before it plays. Nothing of what is heard changes.
class SoundDevice
{
public:
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;
    ~SoundDevice();

    // The named output device (null: the default one), mixing at frequency samples per second
    // where the output allows it (0: the output's own rate). Null when it does not open; error
    // (when given) says why. With libraryMessages given, what the sound libraries write to the
    // error output while the device opens is caught there as one line (LibraryMessages) instead
    // of reaching the terminal.
    static std::unique_ptr<SoundDevice> Open(const char* name, uint32_t frequency, SoundOpenError* error = nullptr,
                                             std::string* libraryMessages = nullptr);
    // A device that mixes into memory: frequency samples per second, 1 or 2 channels.
    static std::unique_ptr<SoundDevice> OpenLoopback(uint32_t frequency, uint32_t channels, SoundSampleType type,
                                                     SoundOpenError* error = nullptr);

    // A buffer of a copy of the samples. Plain integer formats of 1 channel (8 or 16 bits) are
    // played; a 3D buffer (kControl3D) must have 1 channel. size is cut to whole frames. Null for
    // another format, no samples, flags the layer does not know (or kPrimaryBuffer), or a closed
    // device.
    std::unique_ptr<SoundBuffer> CreateSoundBuffer(uint32_t flags, const SoundFormat& format, const void* samples,
                                                   uint32_t size);
    // A new buffer sharing original's samples, with its flags and settings, not playing. Null
    // when original belongs to another device or the device is closed.
    std::unique_ptr<SoundBuffer> DuplicateSoundBuffer(const SoundBuffer& original);
    // The same with other creation flags (as CreateSoundBuffer takes them): the samples are shared
    // whatever kind of buffer plays them. Settings the new flags do not control stay at their
    // defaults.
    std::unique_ptr<SoundBuffer> DuplicateSoundBuffer(const SoundBuffer& original, uint32_t flags);

    SoundListener& GetListener() { return *listener; }

    // The volume of everything the device plays, in hundredths of a decibel (0 .. -10000).
    bool SetVolume(int32_t volume);
    int32_t GetVolume() const { return volume; }

    bool IsLoopback() const;
    // The rate the device mixes at, and its channels (2 for an output device).
    uint32_t GetFrequency() const { return frequency; }
    uint32_t GetChannels() const { return channels; }
    // Bytes of one rendered frame of a loopback device.
    uint32_t GetFrameSize() const;
    // The device's name as the library reports it.
    const std::string& GetName() const { return name; }

    // Renders the next frames of a loopback device into out (interleaved, of its sample type);
    // false for an output device, a closed one, or no place to write.
    bool Render(void* out, uint32_t frames);

    // Lets the output rest when no buffer made on it plays: the library's pause of the device where
    // it has one, else the output closed (its samples and settings kept) and opened again at the next
    // sound, though not while a sound stands stopped half way. A loopback device mixes only when asked
    // and never rests. True when the output rests.
    bool PauseWhenSilent();
    bool IsPaused() const;
    // Every device, loopback devices too, rests by closing and opening again (the tests compare what
    // is heard either way).
    static void RestByClosing(bool on);

private:
    SoundDevice(std::shared_ptr<SoundContext> context, uint32_t frequency, uint32_t channels, SoundSampleType type);
    static std::unique_ptr<SoundDevice> Finish(void* device, void* context, bool loopback, uint32_t channels,
                                               SoundSampleType type, const char* outputName,
                                               const std::vector<int>& attributes);

    std::shared_ptr<SoundContext> context;
    std::unique_ptr<SoundListener> listener;
    int32_t volume = 0;
    uint32_t frequency = 0;
    uint32_t channels = 2;
    SoundSampleType sampleType = SoundSampleType::Int16;
    std::string name;
};
