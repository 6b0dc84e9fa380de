/*
 * Converts key-frame clips between a binary stream and tracks in memory. Load passes the named
 * data file to Read and falls back to the default file by the same path. Read checks the header,
 * then AnimationTrack::Read takes each record and the keys that directly follow it. Counts are
 * compared with the bytes left before memory is sized from them. Write uses the same offsets, so a
 * change on one side needs its match on the other.
 */
#include "engine/model/AnimationClip.h"

#include <cmath>
#include <memory>

#include "core/base/FrameClock.h"
#include "core/base/Program.h"
#include "core/io/DataFileSystem.h"
#include "core/io/DataStream.h"
#include "core/io/MemoryDataStream.h"
#include "core/math/MathUtil.h"
#include "engine/model/ModelFile.h"

namespace {

// Null when there is no file system, which Load treats like a file that did not open.
std::unique_ptr<MemoryDataStream> OpenDataFile(std::string_view fileName)
{
    DataFileSystem* files = DataFileSystem::Get();
    return files ? files->Open(fileName, true) : nullptr;
}

// Seconds to whole milliseconds as the file stores them.
uint32_t Milliseconds(float seconds)
{
    // Negative times become 0 and long ones stop at the 32-bit limit. For example, 0.0333 s gives
    // 33.3, rounds to 33 and reads back as 0.033 s.
    const int64_t ms = SaturateToInt64(std::round(static_cast<double>(seconds) * 1000.0));
    return static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, 0xFFFFFFFF));
}

} // namespace

// ---- Tracks ----

bool AnimationTrack::Read(DataStream& stream, AnimationTrack& track)
{
    uint8_t record[kRecordSize];
    if (stream.Read(record, kRecordSize) != kRecordSize || ModelFile::GetU32(record) != kMagic)
        return false;
    track.name = ModelFile::GetName(record + 4);
    track.flipped = record[264] > 0;
    // The product below is taken in 64 bits: 134,217,728 keys of 32 bytes would wrap a 32-bit
    // product to 0.
    const uint32_t keyCount = ModelFile::GetU32(record + 260);
    track.keys.clear();
    // The keys must be there before room is made for them.
    if (uint64_t{keyCount} * kKeySize > ModelFile::BytesLeft(stream))
        return false;
    track.keys.resize(keyCount);
    for (AnimationKey& key : track.keys) {
        uint8_t bytes[kKeySize];
        if (stream.Read(bytes, kKeySize) != kKeySize)
            return false;
        key.time = static_cast<float>(ModelFile::GetU32(bytes)) * 0.001f;
        key.translation =
            Vec3(ModelFile::GetF32(bytes + 4), ModelFile::GetF32(bytes + 8), ModelFile::GetF32(bytes + 12));
        key.rotation = Quaternion{ModelFile::GetF32(bytes + 16), ModelFile::GetF32(bytes + 20),
                                  ModelFile::GetF32(bytes + 24), ModelFile::GetF32(bytes + 28)};
    }
    return true;
}

// ---- Clip ----

AnimationClip::AnimationClip(std::string_view fileName) : Resource(fileName) {}

AnimationClip::~AnimationClip() = default;

void AnimationClip::Load()
{
    ownFile = true;
    if (std::unique_ptr<MemoryDataStream> stream = OpenDataFile(name); stream && Read(*stream))
        return;
    Program::Log("Animation %s not found, loading %s", name.c_str(), kDefaultFile);
    ownFile = false;
    // The default passes through the same magic, version and size checks, so an invalid default
    // ends in Fatal too.
    std::unique_ptr<MemoryDataStream> fallback = OpenDataFile(kDefaultFile);
    if (!fallback || !Read(*fallback))
        Program::Fatal("Error opening %s", kDefaultFile);
}

void AnimationClip::Unload()
{
    // Clearing keeps the capacity, so shrink_to_fit asks for the memory back; length, time2 and
    // ownFile keep their values.
    tracks.clear();
    tracks.shrink_to_fit();
    lastUse = 0;
}

bool AnimationClip::Read(DataStream& stream)
{
    // Cleared first, so a failed read leaves no earlier tracks behind; length and time2 change
    // only on success.
    tracks.clear();
    uint8_t header[kHeaderSize];
    if (stream.Read(header, kHeaderSize) != kHeaderSize || ModelFile::GetU32(header) != kMagic) {
        Program::Log("%s is not a valid animation", name.c_str());
        return false;
    }
    const uint32_t version = ModelFile::GetU32(header + 4);
    if (version != kVersion) {
        Program::Log("%s: old version number (expected=%u, actual=%u)", name.c_str(), kVersion, version);
        return false;
    }
    const uint32_t trackCount = ModelFile::GetU32(header + 16);
    // This counts the fixed 265-byte records alone; each track checks its own keys against what is
    // then left.
    if (uint64_t{trackCount} * AnimationTrack::kRecordSize > ModelFile::BytesLeft(stream))
        return false;
    tracks.resize(trackCount);
    for (AnimationTrack& track : tracks) {
        if (!AnimationTrack::Read(stream, track)) {
            // One bad track discards those read before it, so the clip is not left half loaded.
            tracks.clear();
            return false;
        }
    }
    length = static_cast<float>(ModelFile::GetU32(header + 8)) * 0.001f;
    time2 = static_cast<float>(ModelFile::GetU32(header + 12)) * 0.001f;
    const uint32_t now = FrameClock::GetFrameStartTime();
    // Unload sets 0, so a clock reading of 0 is stored as 1 to keep a loaded clip distinct.
    lastUse = now != 0 ? now : 1;
    return true;
}

bool AnimationClip::Write(DataStream& stream) const
{
    uint8_t header[kHeaderSize];
    ModelFile::PutU32(header, kMagic);
    ModelFile::PutU32(header + 4, kVersion);
    ModelFile::PutU32(header + 8, Milliseconds(length));
    ModelFile::PutU32(header + 12, Milliseconds(time2));
    ModelFile::PutU32(header + 16, static_cast<uint32_t>(tracks.size()));
    if (stream.Write(header, kHeaderSize) != kHeaderSize)
        return false;
    // A failure part way leaves what was already written in the stream.
    for (const AnimationTrack& track : tracks) {
        uint8_t record[AnimationTrack::kRecordSize];
        ModelFile::PutU32(record, AnimationTrack::kMagic);
        ModelFile::PutName(record + 4, track.name);
        ModelFile::PutU32(record + 260, static_cast<uint32_t>(track.keys.size()));
        record[264] = track.flipped ? 1 : 0;
        if (stream.Write(record, AnimationTrack::kRecordSize) != AnimationTrack::kRecordSize)
            return false;
        for (const AnimationKey& key : track.keys) {
            uint8_t bytes[AnimationTrack::kKeySize];
            ModelFile::PutU32(bytes, Milliseconds(key.time));
            ModelFile::PutF32(bytes + 4, key.translation.x);
            ModelFile::PutF32(bytes + 8, key.translation.y);
            ModelFile::PutF32(bytes + 12, key.translation.z);
            ModelFile::PutF32(bytes + 16, key.rotation.x);
            ModelFile::PutF32(bytes + 20, key.rotation.y);
            ModelFile::PutF32(bytes + 24, key.rotation.z);
            ModelFile::PutF32(bytes + 28, key.rotation.w);
            if (stream.Write(bytes, AnimationTrack::kKeySize) != AnimationTrack::kKeySize)
                return false;
        }
    }
    return true;
}
