// Animation clips: the ".isa" reader, the writer of our tools, damaged files
// and the default clip.

#include "engine/model/AnimationClip.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/resources/Resources.h"
#include "support/FatalError.h"
#include "tests/engine/ModelFixture.h"

namespace {

// Builds a small walk clip, writes it to bytes and checks those bytes field by field at fixed
// offsets before reading them back. The same good bytes are then patched or cut to show what the
// reader refuses, and stored as files to show what the resource lookup does with them. BuildWalk
// is the shared starting point: the offsets used in the tests hold only for its two tracks of
// three keys and one key.
class AnimationClipTest : public ModelFixture
{
protected:
    // Two tracks: "hip" with three keys, "tail" (flipped) with one.
    static void BuildWalk(AnimationClip& clip)
    {
        clip.length = 1.5f;
        clip.time2 = 0.25f;
        AnimationTrack hip;
        hip.name = "hip";
        for (int i = 0; i < 3; ++i) {
            AnimationKey key;
            key.time = 0.5f * static_cast<float>(i);
            key.translation = Vec3(static_cast<float>(i), 2, 3);
            key.rotation = Quaternion{0, 0.6f, 0, 0.8f};
            hip.keys.push_back(key);
        }
        AnimationTrack tail;
        tail.name = "Tail";
        tail.flipped = true;
        tail.keys.push_back(AnimationKey{});
        clip.tracks = {hip, tail};
    }
};

TEST_F(AnimationClipTest, ClipsReadWhatTheWriterWrote)
{
    AnimationClip walk("walk");
    BuildWalk(walk);
    const std::vector<uint8_t> bytes = Bytes(walk);
    // A 20 byte header, 265 bytes per track before its keys and 32 per key: 20 + 530 + 128 = 678.
    // The keys follow their own track directly, so the second track starts at 20 + 265 + 3 * 32 =
    // 381.
    ASSERT_EQ(bytes.size(), 20u + 2 * 265u + 4 * 32u);
    EXPECT_EQ(ModelFile::GetU32(bytes.data()), AnimationClip::kMagic);
    EXPECT_EQ(ModelFile::GetU32(bytes.data() + 4), 101u);
    EXPECT_EQ(ModelFile::GetU32(bytes.data() + 8), 1500u);
    EXPECT_EQ(ModelFile::GetU32(bytes.data() + 12), 250u);
    EXPECT_EQ(ModelFile::GetU32(bytes.data() + 16), 2u);
    EXPECT_EQ(ModelFile::GetU32(bytes.data() + 20), AnimationTrack::kMagic);
    EXPECT_EQ(ModelFile::GetU32(bytes.data() + 20 + 260), 3u);
    EXPECT_EQ(bytes[20 + 264], 0) << "hip is not flipped";
    EXPECT_EQ(ModelFile::GetU32(bytes.data() + 20 + 265 + 32), 500u) << "second key time in milliseconds";

    AnimationClip read("read");
    ASSERT_TRUE(read.Read(*Stream(bytes)));
    EXPECT_TRUE(read.IsLoaded());
    EXPECT_FLOAT_EQ(read.length, 1.5f);
    EXPECT_FLOAT_EQ(read.time2, 0.25f);
    ASSERT_EQ(read.tracks.size(), 2u);
    EXPECT_EQ(read.tracks[0].name, "hip");
    ASSERT_EQ(read.tracks[0].keys.size(), 3u);
    EXPECT_FLOAT_EQ(read.tracks[0].keys[2].time, 1.0f);
    EXPECT_EQ(read.tracks[0].keys[2].translation, Vec3(2, 2, 3));
    EXPECT_EQ(read.tracks[0].keys[2].rotation, (Quaternion{0, 0.6f, 0, 0.8f}));
    EXPECT_TRUE(read.tracks[1].flipped);
    // Writing the clip just read must give the same bytes, which also covers the values not
    // compared one by one above, such as the first two keys.
    EXPECT_EQ(Bytes(read), bytes);

    read.Unload();
    EXPECT_TRUE(read.tracks.empty());
    EXPECT_FALSE(read.IsLoaded());
}

TEST_F(AnimationClipTest, DamagedClipsAreRefused)
{
    AnimationClip walk("walk");
    BuildWalk(walk);
    const std::vector<uint8_t> good = Bytes(walk);
    struct Case
    {
        const char* what;
        size_t at;
        uint32_t value;
        const char* logged; // null: refused without a message
    };
    // With a key count of 8, hip's keys take 256 of the 393 bytes behind its header, so they run
    // into the second track. That track would then start at byte 541 with 137 bytes left, fewer
    // than the 265 it needs before its keys.
    const Case cases[] = {
        {"magic", 0, 0xAAAAAAABu, "bad.isa is not a valid animation"},
        {"version 100", 4, 100, "bad.isa: old version number (expected=101, actual=100)"},
        {"version 102", 4, 102, "bad.isa: old version number (expected=101, actual=102)"},
        {"track count", 16, 0xFFFFFFFFu, nullptr},
        {"track count one too many", 16, 3, nullptr},
        {"track magic", 20, 0xBBBBBBBCu, nullptr},
        {"key count", 20 + 260, 0x7FFFFFFFu, nullptr},
        {"key count beyond the data", 20 + 260, 8, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, c.at, c.value);
        const int before = c.logged ? LogCount(c.logged) : 0;
        AnimationClip clip("bad.isa");
        EXPECT_FALSE(clip.Read(*Stream(bytes))) << c.what;
        // A fault in the second track must not leave the first one behind in the clip.
        EXPECT_TRUE(clip.tracks.empty()) << c.what;
        if (c.logged) {
            EXPECT_EQ(LogCount(c.logged), before + 1) << c.what;
        }
    }
    // Stops one short of the whole size, since the complete file is valid; size 0 is the empty
    // stream.
    for (size_t size = 0; size < good.size(); ++size) {
        AnimationClip clip("cut.isa");
        EXPECT_FALSE(clip.Read(*Stream(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(size)))))
            << size;
    }
}

TEST_F(AnimationClipTest, MissingOrInvalidClipsLoadTheDefaultClip)
{
    AnimationClip walk("walk");
    BuildWalk(walk);
    std::vector<uint8_t> old = Bytes(walk);
    // The file exists and is whole apart from its version, so it takes the refusal path, while
    // missing.isa takes the path of a file that cannot be opened.
    PutU32(old, 4, 100);
    folder->WriteBytes("data/old.isa", old);
    folder->WriteBytes("data/walk.isa", Bytes(walk));

    for (const char* name : {"data\\missing.isa", "data\\old.isa"}) {
        AnimationClip* clip = Resources::GetAnimation(name);
        EXPECT_EQ(LogCount(std::string("Animation ") + name + " not found, loading .\\data\\default\\default.isa"), 1)
            << name;
        EXPECT_FALSE(clip->ownFile) << name;
        EXPECT_TRUE(clip->tracks.empty()) << "the default clip: " << name;
        // The walk stored in old.isa is 1.5 s long, so 1 s shows that nothing of the refused file
        // remained.
        EXPECT_FLOAT_EQ(clip->length, 1.0f) << name;
    }
    AnimationClip* own = Resources::GetAnimation("data\\walk.isa");
    EXPECT_TRUE(own->ownFile);
    EXPECT_EQ(own->tracks.size(), 2u);

    // The default clip was loaded above, yet removing its file still makes the next fallback fail:
    // it is opened again for the new name.
    std::filesystem::remove(folder->Path("data/default/default.isa"));
    try {
        Resources::GetAnimation("data\\gone.isa");
        FAIL() << "no fatal error";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "Error opening .\\data\\default\\default.isa");
    }
}

} // namespace
