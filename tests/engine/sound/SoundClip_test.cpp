// Sound clips and the application's sound registry: wave files written by
// Python load, damaged and unsupported ones play the default sound, a missing
// default is fatal, and without sound clips refuse to load.

#include "engine/sound/SoundClip.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/FrameClock.h"
#include "engine/resources/Resources.h"
#include "core/io/ResourceRegistry.h"
#include "platform/sound/SoundBuffer.h"
#include "support/FatalError.h"
#include "support/OutsideJudge.h"
#include "tests/engine/sound/SoundFixture.h"
#include "support/TestControl.h"

namespace {

// Exercises a clip's whole life through the registry: a name goes to Resources::GetSound, the clip
// reads its own file or the default, Duplicate hands out playable buffers, and Unload drops the
// samples until the next use. The tests tell a real load from a fallback by loadedOwnFile, the
// sample bytes and the log lines. SoundFixture gives each test a fresh scratch folder, registries
// and log, so files must be written or removed before the first GetSound that needs them. The last
// test leaves the fixtures for the bundled default sound and the tool that makes it.
class SoundClipTest : public SoundFixture
{
protected:
    // The samples the clip keeps, as bytes.
    static std::vector<uint8_t> Samples(SoundClip& clip)
    {
        WaveData* wave = clip.GetBuffer();
        // GetBuffer gives null when the clip can't load. The empty result then fails the caller's
        // comparison instead of crashing the test.
        if (!wave)
            return {};
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        EXPECT_TRUE(wave->Lock(&data, &size));
        // Copied while the lock is held, so the bytes stay usable after Unlock.
        std::vector<uint8_t> bytes(data, data + size);
        EXPECT_TRUE(wave->Unlock());
        return bytes;
    }
    // Parses the file with WaveData directly, past clip and registry, so the expected bytes are
    // the samples without the header.
    static std::vector<uint8_t> SamplesOf(const std::vector<uint8_t>& file)
    {
        WaveData wave;
        EXPECT_EQ(WaveData::Read(file.data(), file.size(), wave), WaveError::None);
        return std::vector<uint8_t>(wave.GetSamples(), wave.GetSamples() + wave.GetSize());
    }
};

TEST_F(SoundClipTest, MonoEightAndSixteenBitFilesLoad)
{
    REQUIRE_WAVE_FIXTURES();
    struct Case
    {
        const char* name;
        uint32_t rate;
        uint16_t bits;
        float duration;
    };
    // In the last case three one-byte samples at 8000 a second last 0.000375 s, and the data has
    // an odd length, which RIFF pads to an even one.
    const Case cases[] = {
        {"mono8.wav", 11025, 8, 0.2f}, {"mono16.wav", 22050, 16, 0.5f}, {"odd8.wav", 8000, 8, 3.0f / 8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = UseFixture(c.name);
        SoundClip* clip = Resources::GetSound(name, true);
        ASSERT_TRUE(clip);
        EXPECT_TRUE(clip->IsLoaded()) << "a new clip loads at once";
        EXPECT_TRUE(clip->loadedOwnFile);
        EXPECT_TRUE(clip->Is3D());
        EXPECT_FLOAT_EQ(clip->duration, c.duration);
        WaveData* wave = clip->GetBuffer();
        ASSERT_TRUE(wave);
        EXPECT_EQ(wave->GetFormat(), SoundFormat::Pcm(1, c.rate, c.bits));
        EXPECT_EQ(Samples(*clip), SamplesOf(WaveFixtures::Bytes(c.name)));

        std::unique_ptr<SoundBuffer> buffer;
        ASSERT_TRUE(clip->Duplicate(buffer, true));
        ASSERT_TRUE(buffer);
        EXPECT_TRUE(buffer->Is3D());
        // A 3D buffer carries 0x20010 on top of the 0x88 that the plain buffers below report.
        EXPECT_EQ(buffer->GetFlags(), 0x20098u);
        EXPECT_EQ(buffer->GetSize(), wave->GetSize());
    }
    // The whole log is empty, so none of the three files fell back to the default.
    EXPECT_EQ(log->Lines().size(), 0u);
}

TEST_F(SoundClipTest, UnsupportedOrDamagedFilesPlayTheDefault)
{
    REQUIRE_WAVE_FIXTURES();
    const std::vector<uint8_t> defaultSamples = SamplesOf(DefaultSound());
    for (const char* file : {"stereo16.wav", "nonpcm.wav", "nodata.wav", "zerorate.wav", "truncated.wav", ""}) {
        // An entry without characters copies no fixture and asks for a path that was never
        // written, so an absent file passes the same checks as a damaged one.
        const std::string name = *file ? UseFixture(file) : "data\\sound\\missing.wav";
        SCOPED_TRACE(name);
        SoundClip* clip = Resources::GetSound(name, false);
        ASSERT_TRUE(clip);
        // The log grows over the whole loop, but each pass has its own name, so the count is still
        // exactly one.
        EXPECT_EQ(LogCount("Sound " + name + " not found, loading default"), 1);
        EXPECT_FALSE(clip->loadedOwnFile);
        EXPECT_TRUE(clip->IsLoaded());
        EXPECT_EQ(Samples(*clip), defaultSamples);
        // The fixture's default has 22050 / 5 = 4410 samples, and 4410 / 22050 = 0.2 s.
        EXPECT_FLOAT_EQ(clip->duration, 0.2f);
        std::unique_ptr<SoundBuffer> buffer;
        ASSERT_TRUE(clip->Duplicate(buffer, false));
        EXPECT_FALSE(buffer->Is3D());
        EXPECT_EQ(buffer->GetFlags(), 0x88u);
    }
}

TEST_F(SoundClipTest, AMissingDefaultSoundIsFatal)
{
    // SetUp wrote this file, so it has to go before the first request.
    std::filesystem::remove(folder->Path("data/default/default.wav"));
    try {
        Resources::GetSound("data\\sound\\missing.wav", true);
        ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "Default sound .\\data\\default\\default.wav not found");
    }
    // The fallback is logged before the default is tried, so the line is there although the load
    // threw.
    EXPECT_EQ(LogCount("Sound data\\sound\\missing.wav not found, loading default"), 1);
}

TEST_F(SoundClipTest, GetSoundGivesOneClipPerNameAndKeepsItsFirstKind)
{
    REQUIRE_WAVE_FIXTURES();
    const std::string name = UseFixture("mono16.wav");
    SoundClip* plain = Resources::GetSound(name, false);
    SoundClip* again = Resources::GetSound("DATA\\Sound\\MONO16.WAV", true);
    EXPECT_EQ(again, plain) << "names are compared without regard to case";
    EXPECT_FALSE(again->Is3D()) << "the 3D flag goes to a new clip only";
    // Neither GetSound call added a reference, so callers get a borrowed pointer and have nothing
    // to release.
    EXPECT_EQ(plain->refCount, 1) << "the registry's reference only";
    ResourceRegistry* sounds = Resources::Get().GetRegistry(Resources::RegistryKind::Sounds);
    EXPECT_EQ(sounds->Find(name), plain);

    // Whichever kind the clip is, its sounds are of the kind asked for.
    std::unique_ptr<SoundBuffer> placed;
    ASSERT_TRUE(plain->Duplicate(placed, true));
    EXPECT_TRUE(placed->Is3D());
    EXPECT_EQ(placed->GetFlags(), 0x20098u);
    std::unique_ptr<SoundBuffer> unplaced;
    ASSERT_TRUE(plain->Duplicate(unplaced, false));
    EXPECT_FALSE(unplaced->Is3D());
    // The opposite direction: a 3D clip asked for a plain buffer.
    SoundClip* spatial = Resources::GetSound(UseFixture("mono8.wav"), true);
    ASSERT_TRUE(spatial->Is3D());
    ASSERT_TRUE(spatial->Duplicate(unplaced, false));
    EXPECT_FALSE(unplaced->Is3D());
    EXPECT_EQ(unplaced->GetFlags(), 0x88u);
}

TEST_F(SoundClipTest, UnloadedClipsLoadAgainOnTheirNextUse)
{
    REQUIRE_WAVE_FIXTURES();
    SoundClip* clip = Resources::GetSound(UseFixture("mono8.wav"), true);
    // Duplicate stamps lastUse with the frame start time, so the clock is set first.
    FrameClock::SetFrameStartTime(5000);
    std::unique_ptr<SoundBuffer> playing;
    ASSERT_TRUE(clip->Duplicate(playing, true));
    EXPECT_EQ(clip->lastUse, 5000u);
    ASSERT_TRUE(playing->Play(true));

    // Unused for a while, the registry unloads it; its playing duplicate keeps
    // the samples and plays on.
    Resources::Get().GetRegistry(Resources::RegistryKind::Sounds)->UnloadUnused(7000);
    EXPECT_FALSE(clip->IsLoaded());
    EXPECT_NE(clip->GetBuffer(), nullptr) << "GetBuffer loads it again";
    EXPECT_TRUE(clip->IsLoaded());
    // GetBuffer has just loaded the clip again; unloading it here makes the Duplicate below start
    // from an empty clip.
    clip->Unload();
    meter->Skip(100);
    EXPECT_TRUE(playing->IsPlaying());

    FrameClock::SetFrameStartTime(9000);
    std::unique_ptr<SoundBuffer> next;
    ASSERT_TRUE(clip->Duplicate(next, true));
    EXPECT_TRUE(clip->IsLoaded());
    EXPECT_EQ(clip->lastUse, 9000u);
    EXPECT_TRUE(clip->loadedOwnFile);
}

TEST_F(SoundClipTest, UnloadDoesNothingWhileTheProgramEnds)
{
    REQUIRE_WAVE_FIXTURES();
    SoundClip* clip = Resources::GetSound(UseFixture("mono8.wav"), true);
    // Starts false, so the test also fails if the watcher's callback never runs.
    bool loadedDuringTeardown = false;
    TestControl* watcher = MakeControl("watcher");
    watcher->onDestroy = [&] {
        clip->Unload();
        loadedDuringTeardown = clip->IsLoaded();
    };
    // Destroys the watcher, whose callback calls Unload in the middle of the teardown. Once Reset
    // has returned, Unload works again.
    table.Reset();
    EXPECT_TRUE(loadedDuringTeardown);
    clip->Unload();
    EXPECT_FALSE(clip->IsLoaded());
    EXPECT_NE(clip->GetBuffer(), nullptr);
}

TEST_F(SoundClipTest, ClipsReadFromMemory)
{
    REQUIRE_WAVE_FIXTURES();
    // Built outside the registry, so nothing is loaded until ReadWave or the first use.
    SoundClip clip("memory.wav", false);
    const std::vector<uint8_t> bytes = WaveFixtures::Bytes("mono16.wav");
    ASSERT_TRUE(clip.ReadWave(bytes.data(), bytes.size()));
    EXPECT_FLOAT_EQ(clip.duration, 0.5f);
    const std::vector<uint8_t> stereo = WaveFixtures::Bytes("stereo16.wav");
    EXPECT_FALSE(clip.ReadWave(stereo.data(), stereo.size()));
    EXPECT_FALSE(clip.ReadWave(nullptr, 0));
    // A failed read keeps nothing: the next use loads the clip by its name,
    // which is no file, so the default stands in.
    EXPECT_FALSE(clip.IsLoaded());
    ASSERT_NE(clip.GetBuffer(), nullptr);
    EXPECT_FALSE(clip.loadedOwnFile);
    EXPECT_EQ(Samples(clip), SamplesOf(DefaultSound()));
}

class SoundClipWithoutSoundTest : public SoundClipTest
{
protected:
    void SetUp() override
    {
        // Must precede the base SetUp, which reads it to decide whether to open a device.
        withSound = false;
        SoundClipTest::SetUp();
    }
};

TEST_F(SoundClipWithoutSoundTest, ClipsRefuseToLoad)
{
    REQUIRE_WAVE_FIXTURES();
    const std::string name = UseFixture("mono16.wav");
    // The registry hands out a clip even when it can't load, so callers get a silent clip, not
    // null.
    SoundClip* clip = Resources::GetSound(name, true);
    ASSERT_TRUE(clip);
    EXPECT_EQ(LogCount("Unable to load " + name + ": sound is disabled"), 1);
    EXPECT_FALSE(clip->IsLoaded());
    EXPECT_FALSE(clip->loadedOwnFile);
    std::unique_ptr<SoundBuffer> buffer;
    EXPECT_FALSE(clip->Duplicate(buffer, true));
    EXPECT_EQ(clip->GetBuffer(), nullptr);
    // The second request finds the registered clip. Neither it nor the Duplicate and GetBuffer
    // calls above log the refusal again.
    EXPECT_EQ(Resources::GetSound(name, true), clip);
    EXPECT_EQ(LogCount("Unable to load " + name + ": sound is disabled"), 1) << "logged once per clip";
    // Without sound even a missing default is no error: nothing is read.
    std::filesystem::remove(folder->Path("data/default/default.wav"));
    EXPECT_NO_THROW(Resources::GetSound("data\\sound\\missing.wav", false));
}

} // namespace

namespace {

// A file that can't be opened gives an empty vector, so callers check for that before comparing.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The default sound shipped in data/default: made by our tool, played as a
// clip, and a wave file Python's wave module reads as the same sound.
TEST_F(SoundClipTest, TheBundledDefaultSoundIsOurToolsChime)
{
    const std::string bundled = BRELLOW_SOURCE_DIR "/data/default/default.wav";
    const std::vector<uint8_t> bytes = FileBytes(bundled);
    ASSERT_FALSE(bytes.empty());
    // Replaces the fixture's sine, since the clip reads from the scratch folder and not the source
    // tree.
    folder->WriteBytes("data/default/default.wav", bytes);
    SoundClip* clip = Resources::GetSound(SoundClip::kDefaultFile, true);
    ASSERT_TRUE(clip);
    // Requested by its own name, the default counts as the clip's own file and not as a fallback.
    EXPECT_TRUE(clip->loadedOwnFile);
    // 13230 frames / 22050 a second = 0.6 s.
    EXPECT_FLOAT_EQ(clip->duration, 0.6f);
    ASSERT_TRUE(clip->GetBuffer());
    EXPECT_EQ(clip->GetBuffer()->GetFormat(), SoundFormat::Pcm(1, 22050, 16));

    if (OutsideJudge::Has()) {
        const JudgeRun run = OutsideJudge::Run("import sys, wave; w = wave.open(sys.argv[1]); "
                                               "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), "
                                               "w.getnframes())",
                                               {bundled});
        // Channels, bytes per sample, rate and frames: 2 bytes are the 16 bits checked above.
        EXPECT_EQ(run.output, "1 2 22050 13230\n") << run.errors;
    }

    // The tool makes it again byte for byte.
    const char* build = std::getenv("BRELLOW_BUILD_DIR");
    const std::string tool = std::string(build ? build : ".") + "/brellow-defaultsound";
    // The skip comes this late so that the checks above run even without the tool.
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << tool << " is not built";
    // The quotes keep a path with spaces in one argument.
    const std::string command = "'" + tool + "' '" + folder->Path("remade") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The bundled bytes are known not to be empty, so a tool that wrote no file can't pass as
    // equal.
    EXPECT_EQ(FileBytes(folder->Path("remade/default.wav")), bytes);
}

} // namespace
