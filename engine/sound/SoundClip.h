#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/io/Resource.h"
#include "platform/sound/WaveData.h"

class SoundBuffer;

// One wave file made playable: its samples in a device buffer that every playing sound
// duplicates (so one clip plays many times at once), plus the samples and format themselves for
// the movie soundtrack. Loaded on first use by file name through the application's sound
// registry (App::GetSound); a missing or unsupported file is replaced by the default sound. Only
// mono files of plain 8- or 16-bit samples are played.
class SoundClip : public Resource
{
public:
    static constexpr const char* kDefaultFile = ".\\data\\default\\default.wav";

    // is3D: the clip's own buffer takes 3D positions (and is muted beyond its maximum distance);
    // fixed for the clip's life. Nothing is loaded.
    SoundClip(std::string_view fileName, bool is3D);
    ~SoundClip() override;

    // Reads the clip's file; without a sound device logs "Unable to load %s: sound is disabled"
    // and stays unloaded. A file that cannot be played logs "Sound %s not found, loading default"
    // and the default sound stands in; a default sound that cannot be played is fatal ("Default
    // sound %s not found").
    void Load() override;
    // Frees the buffer and samples; last-use time 0. Nothing while the application is ending.
    void Unload() override;

    // Reads the wave file through the data file system into the samples and a new device buffer;
    // false (nothing kept) when it cannot be opened or played, or without a sound device.
    bool ReadWave(std::string_view fileName);
    // The same from a file's bytes in memory.
    bool ReadWave(const uint8_t* bytes, size_t size);

    // A new buffer playing the clip's samples: a 3D buffer when as3D is set, else a plain one,
    // whatever kind the clip itself is. Loads the clip when it is not loaded and stamps its last
    // use. False without a sound device or without a loaded buffer.
    bool Duplicate(std::unique_ptr<SoundBuffer>& duplicate, bool as3D);
    // The samples and their format (loaded when not loaded, last use stamped); null when the clip
    // could not load.
    WaveData* GetBuffer();

    bool Is3D() const { return is3D; }

    // The clip's own file was read (false while the default sound stands in or nothing is loaded).
    bool loadedOwnFile = false;
    // Seconds: the samples' bytes over the file's average bytes per second.
    float duration = 0.0f;

private:
    void FreeSamples();

    const bool is3D;
    std::unique_ptr<SoundBuffer> buffer;
    WaveData wave;
};
