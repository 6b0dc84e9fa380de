// The sound system: the volume table (judged by Python's exact decimal
// logarithm), the listener set up for the walkthrough on a loopback device, the
// master volume, and a program without sound.

#include "engine/sound/SoundSystem.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/base/FrameClock.h"
#include "engine/resources/Resources.h"
#include "platform/sound/SoundDevice.h"
#include "support/OutsideJudge.h"
#include "tests/engine/sound/SoundFixture.h"

namespace {

TEST(VolumeToAttenuationTest, Table)
{
    struct Case
    {
        int32_t percent;
        int32_t attenuation;
    };
    const Case cases[] = {
        {100, 0},        {150, 0},    {50, -602},   {10, -2000},
        {1, -4000},      {0, -10000}, {-1, -10000}, {-2147483647 - 1, -10000},
        {2147483647, 0}, {20, -1397},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VolumeToAttenuation(c.percent), c.attenuation) << c.percent;
}

// Python's decimal module takes the logarithm exactly (to 28 digits), so its
// truncation is the mathematically right one for every percentage.
TEST(VolumeToAttenuationTest, EveryPercentageAsPythonsExactLogarithmGivesIt)
{
    if (!OutsideJudge::Has("decimal"))
        GTEST_SKIP() << "/usr/bin/python3 is not available";
    const JudgeRun run = OutsideJudge::Run("from decimal import Decimal\n"
                                           "for p in range(0, 151):\n"
                                           "    v = min(max(Decimal(p) / 100, Decimal('0.000001')), Decimal(1))\n"
                                           "    a = int(v.log10() * 2000)\n"
                                           "    print(min(max(a, -10000), 0))\n");
    ASSERT_TRUE(run.Ok()) << run.errors;
    const std::string& out = run.output;
    std::istringstream lines(out);
    int checked = 0;
    for (int32_t percent = 0; percent <= 150; ++percent) {
        int32_t expected = 1;
        ASSERT_TRUE(lines >> expected) << "python gave " << out.size() << " bytes";
        EXPECT_EQ(VolumeToAttenuation(percent), expected) << percent;
        ++checked;
    }
    EXPECT_EQ(checked, 151);
}

class SoundSystemTest : public SoundFixture
{
};

TEST_F(SoundSystemTest, InitSetsUpTheListenerInInchesWithRolloffFour)
{
    ASSERT_TRUE(sound.IsEnabled());
    EXPECT_EQ(SoundSystem::GetActive(), &sound);
    SoundDevice* device = SoundSystem::GetDevice();
    ASSERT_EQ(device, sound.GetOwnDevice());
    SoundListener& listener = device->GetListener();
    EXPECT_FLOAT_EQ(listener.GetDistanceFactor(), 0.0254f);
    EXPECT_FLOAT_EQ(listener.GetDopplerFactor(), 1.0f);
    EXPECT_FLOAT_EQ(listener.GetRolloffFactor(), 4.0f);
    float at[3] = {1, 1, 1};
    listener.GetPosition(at);
    EXPECT_EQ(at[0], 0.0f);
    EXPECT_EQ(at[2], 0.0f);
    EXPECT_TRUE(log->Lines().empty());

    sound.SetListener(Vec3(10, 20, 30), Vec3(0, 0, 1), Vec3(0, 1, 0));
    listener.GetPosition(at);
    EXPECT_EQ(at[0], 10.0f);
    EXPECT_EQ(at[1], 20.0f);
    EXPECT_EQ(at[2], 30.0f);
    // A camera that looks straight along its up vector keeps the previous
    // orientation; the position still moves.
    sound.SetListener(Vec3(1, 2, 3), Vec3(0, 1, 0), Vec3(0, 1, 0));
    listener.GetPosition(at);
    EXPECT_EQ(at[2], 3.0f);
}

TEST_F(SoundSystemTest, MasterVolumeIsRestoredAtShutdown)
{
    SoundDevice* device = sound.GetOwnDevice();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->GetVolume(), 0);
    sound.SetMasterVolume(50);
    EXPECT_EQ(device->GetVolume(), -602);
    sound.SetMasterVolume(0);
    EXPECT_EQ(device->GetVolume(), -10000);
    sound.SetMasterVolume(100);
    EXPECT_EQ(device->GetVolume(), 0);

    sound.Shutdown();
    EXPECT_FALSE(sound.IsEnabled());
    EXPECT_EQ(SoundSystem::GetDevice(), nullptr);
    EXPECT_EQ(SoundSystem::GetActive(), nullptr);
    // Shut down, every call does nothing.
    sound.SetMasterVolume(10);
    sound.SetListener(Vec3(1, 2, 3), Vec3(0, 0, 1), Vec3(0, 1, 0));
    sound.Commit();
    sound.Shutdown();
}

class NoSoundTest : public SoundFixture
{
protected:
    void SetUp() override
    {
        withSound = false;
        SoundFixture::SetUp();
    }
};

TEST_F(NoSoundTest, NoDeviceLogsOnceAndEveryCallDoesNothing)
{
    EXPECT_FALSE(sound.IsEnabled());
    EXPECT_EQ(SoundSystem::GetDevice(), nullptr);
    EXPECT_EQ(LogCount("Failed to create DirectSound object"), 1);
    EXPECT_EQ(log->Lines().size(), 1u);
    sound.SetMasterVolume(50);
    sound.SetListener(Vec3(1, 2, 3), Vec3(0, 0, 1), Vec3(0, 1, 0));
    sound.Commit();
    EXPECT_EQ(log->Lines().size(), 1u);
}

// Opened by Init itself, or on the thread BeginOpen starts and taken by Init, the default output is the same; an
// opening Init never takes ends with its system and leaves no system active.
TEST_F(NoSoundTest, TheDefaultOutputOpensOnTheTestDriver)
{
    // The test command selects OpenAL Soft's null output, which always opens.
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    if (!drivers || std::string(drivers) != "null")
        GTEST_SKIP() << "ALSOFT_DRIVERS is not \"null\": the machine's own output decides";
    for (const bool begun : {false, true}) {
        SCOPED_TRACE(begun ? "begun before Init" : "opened by Init");
        SoundSystem system;
        if (begun) {
            system.BeginOpen();
            system.BeginOpen();
            EXPECT_FALSE(system.IsEnabled());
            EXPECT_EQ(SoundSystem::GetActive(), nullptr);
        }
        system.Init();
        EXPECT_TRUE(system.IsEnabled());
        EXPECT_EQ(SoundSystem::GetActive(), &system);
        EXPECT_FALSE(system.GetOwnDevice()->IsLoopback());
        EXPECT_EQ(system.GetOwnDevice()->GetFrequency(), SoundSystem::kPrimaryFrequency);
        EXPECT_EQ(LogCount("Failed to create DirectSound object"), 1) << "only the fixture's own";
        system.Shutdown();
        EXPECT_EQ(SoundSystem::GetActive(), nullptr);
    }
    {
        SoundSystem untaken;
        untaken.BeginOpen();
    }
    EXPECT_EQ(SoundSystem::GetActive(), nullptr);
    EXPECT_EQ(SoundSystem::GetDevice(), nullptr);
}

} // namespace
