#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/io/Resource.h"
#include "core/math/Vec3.h"
#include "engine/model/Quaternion.h"
#include "engine/resources/Resources.h"

class DataStream;

// One key of a track: the node's local translation and rotation at a time.
struct AnimationKey
{
    // Seconds from the clip start.
    float time = 0.0f;
    Vec3 translation;
    Quaternion rotation;
};

// The keys of one model node, in ascending time order.
struct AnimationTrack
{
    // ".isa" track record: magic, node name, key count, flipped flag.
    static constexpr uint32_t kMagic = 0xBBBBBBBBu;
    static constexpr uint32_t kRecordSize = 265;
    static constexpr uint32_t kKeySize = 32;

    // Reads one track record and its keys; false on a short read, a wrong
    // magic or a key count beyond the stream's remaining bytes.
    static bool Read(DataStream& stream, AnimationTrack& track);

    // The model node the track drives.
    std::string name;
    std::vector<AnimationKey> keys;
    // The node's rotation is scaled by -1 on all three axes.
    bool flipped = false;
};

// A key-frame clip of the walkthrough wildlife, read from an ".isa" file: one
// track per animated node. Loaded on demand by name through the program's
// animation registry (Resources::GetAnimation); a missing or invalid file is
// replaced by the default clip. The program never writes clips; Write exists
// for our own tools and tests.
class AnimationClip : public Resource
{
public:
    // ".isa" header: magic, version, length (ms), second time (ms), track count.
    static constexpr uint32_t kMagic = 0xAAAAAAAAu;
    static constexpr uint32_t kVersion = 101;
    static constexpr uint32_t kHeaderSize = 20;
    static constexpr const char* kDefaultFile = ".\\data\\default\\default.isa";

    explicit AnimationClip(std::string_view fileName);
    ~AnimationClip() override;

    // Reads the clip's file, or the default clip in its place (logged; a
    // missing default is fatal).
    void Load() override;
    // Frees the tracks; last-use time 0.
    void Unload() override;
    // Reads one ".isa" stream, replacing the tracks.
    bool Read(DataStream& stream);
    // Writes the clip as an ".isa" stream (times rounded to whole
    // milliseconds); false as soon as a write comes up short.
    bool Write(DataStream& stream) const;

    // The clip's own file was read (false while the default stands in).
    bool ownFile = false;
    // Seconds.
    float length = 0.0f;
    // A second time stored with the clip, seconds; unused by the player.
    float time2 = 0.0f;
    std::vector<AnimationTrack> tracks;
};
