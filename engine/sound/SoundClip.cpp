#include "engine/sound/SoundClip.h"

#include <memory>

#include "core/base/Program.h"
#include "core/base/FrameClock.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "engine/sound/SoundSystem.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundDevice.h"

namespace {

// Buffer flags of a clip: volume control; a 3D clip also takes positions and is muted beyond its
// maximum distance.
constexpr uint32_t kPlainFlags = SoundBuffer::kLocSoftware | SoundBuffer::kControlVolume;
constexpr uint32_t k3DFlags = kPlainFlags | SoundBuffer::kControl3D | SoundBuffer::kMute3DAtMaxDistance;

} // namespace

SoundClip::SoundClip(std::string_view fileName, bool clipIs3D) : Resource(fileName), is3D(clipIs3D) {}

SoundClip::~SoundClip() = default;

void SoundClip::Load()
{
    if (!SoundSystem::GetDevice()) {
        Program::Log("Unable to load %s: sound is disabled", name.c_str());
        loadedOwnFile = false;
        return;
    }
    loadedOwnFile = true;
    if (!ReadWave(name)) {
        Program::Log("Sound %s not found, loading default", name.c_str());
        loadedOwnFile = false;
        if (!ReadWave(kDefaultFile))
            Program::Fatal("Default sound %s not found", kDefaultFile);
    }
    const uint32_t now = FrameClock::GetFrameStartTime();
    lastUse = now != 0 ? now : 1;
}

void SoundClip::Unload()
{
    if (Program::IsTerminating())
        return;
    FreeSamples();
    lastUse = 0;
}

void SoundClip::FreeSamples()
{
    buffer.reset();
    wave.Clear();
}

bool SoundClip::ReadWave(std::string_view fileName)
{
    DataFileSystem* files = DataFileSystem::Get();
    std::unique_ptr<MemoryDataStream> stream = files ? files->Open(fileName, true) : nullptr;
    if (!stream) {
        FreeSamples();
        return false;
    }
    return ReadWave(stream->GetData(), stream->GetSize());
}

bool SoundClip::ReadWave(const uint8_t* bytes, size_t size)
{
    FreeSamples();
    SoundDevice* device = SoundSystem::GetDevice();
    WaveData read;
    if (!device || WaveData::Read(bytes, size, read) != WaveError::None)
        return false;
    // Only mono files of plain samples are played.
    const SoundFormat& format = read.GetFormat();
    if (format.formatTag != SoundFormat::kPcm || format.channels != 1)
        return false;
    buffer = device->CreateSoundBuffer(is3D ? k3DFlags : kPlainFlags, format, read.GetSamples(), read.GetSize());
    if (!buffer)
        return false;
    wave = std::move(read);
    duration = wave.GetDuration();
    return true;
}

bool SoundClip::Duplicate(std::unique_ptr<SoundBuffer>& duplicate, bool as3D)
{
    SoundDevice* device = SoundSystem::GetDevice();
    if (!device)
        return false;
    Use();
    if (!buffer)
        return false;
    // The duplicate is of the kind asked for, whichever kind the clip was first made as: a sound
    // placed in the world from a file first played without a position must not stay silent, and
    // one played without a position must not be placed at the world's origin.
    std::unique_ptr<SoundBuffer> copy = device->DuplicateSoundBuffer(*buffer, as3D ? k3DFlags : kPlainFlags);
    if (!copy)
        return false;
    duplicate = std::move(copy);
    return true;
}

WaveData* SoundClip::GetBuffer()
{
    if (!SoundSystem::GetDevice())
        return nullptr;
    Use();
    return wave.IsEmpty() ? nullptr : &wave;
}
