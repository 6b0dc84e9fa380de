// The sound layer on OpenAL Soft's loopback device: distances and the
// attenuation by distance, left and right in our left-handed frame, volumes,
// duplicates, deferred settings and a device that goes away under its
// buffers. Mono output measures gains directly; stereo output shows sides.

#include "platform/sound/SoundDevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sound/SoundVolume.h"
#include "support/LoopbackMeter.h"

namespace {

constexpr uint32_t kRate = 22050;
constexpr uint32_t kPlain = SoundBuffer::kLocSoftware | SoundBuffer::kControlVolume;
constexpr uint32_t k3D = kPlain | SoundBuffer::kControl3D | SoundBuffer::kMute3DAtMaxDistance;

// One second of a 441 Hz sine (whole periods) of amplitude 0.25 as 16-bit samples.
std::vector<uint8_t> Sine()
{
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < kRate; ++i) {
        const auto v = static_cast<int16_t>(std::lround(8192.0 * std::sin(2.0 * M_PI * 441.0 * i / kRate)));
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    return bytes;
}

// The RMS of the sine itself.
const double kFullRms = 0.25 / std::sqrt(2.0);

class SoundDeviceTest : public testing::Test
{
protected:
    void Open(uint32_t channels)
    {
        SoundOpenError error = SoundOpenError::None;
        device = SoundDevice::OpenLoopback(kRate, channels, SoundSampleType::Float32, &error);
        ASSERT_TRUE(device) << "no loopback device, error " << static_cast<int>(error);
        meter = std::make_unique<LoopbackMeter>(*device);
        // Listener at the origin looking along +z, rolloff 4, as the program sets it up.
        SoundListener& listener = device->GetListener();
        ASSERT_TRUE(listener.SetRolloffFactor(4.0f, SoundApply::Immediate));
    }
    std::unique_ptr<SoundBuffer> Buffer(uint32_t flags)
    {
        const std::vector<uint8_t> samples = Sine();
        return device->CreateSoundBuffer(flags, SoundFormat::Pcm(1, kRate, 16), samples.data(),
                                         static_cast<uint32_t>(samples.size()));
    }
    // Plays a looping 3D buffer at (x, y, z) with the walkthrough's distances and
    // measures channel RMS after the gains settle.
    std::vector<double> Measure3D(float x, float y, float z, float minDist = 48.0f, float maxDist = 5952.0f)
    {
        std::unique_ptr<SoundBuffer> buffer = Buffer(k3D);
        EXPECT_TRUE(buffer);
        if (!buffer)
            return {};
        EXPECT_TRUE(buffer->SetMinDistance(minDist, SoundApply::Immediate));
        EXPECT_TRUE(buffer->SetMaxDistance(maxDist, SoundApply::Immediate));
        EXPECT_TRUE(buffer->SetPosition(x, y, z, SoundApply::Immediate));
        EXPECT_TRUE(buffer->Play(true));
        meter->Skip(2205);
        meter->Render(kRate / 2);
        std::vector<double> rms;
        for (uint32_t c = 0; c < device->GetChannels(); ++c)
            rms.push_back(meter->Rms(c));
        return rms;
    }

    std::unique_ptr<SoundDevice> device;
    std::unique_ptr<LoopbackMeter> meter;
};

TEST_F(SoundDeviceTest, DistanceAttenuatesAsAPowerOfTheMinimumDistance)
{
    Open(1);
    // Full volume up to the minimum distance, (min / d) ^ 4 beyond it, held
    // at the maximum, silent past it (muted there).
    struct Case
    {
        float distance;
        double gain;
    };
    const Case cases[] = {
        {0.0f, 1.0},          {24.0f, 1.0},          {48.0f, 1.0},  {96.0f, 1.0 / 16.0}, {67.882f, 0.25},
        {144.0f, 1.0 / 81.0}, {192.0f, 1.0 / 256.0}, {193.0f, 0.0}, {100000.0f, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const std::vector<double> rms = Measure3D(0.0f, 0.0f, c.distance, 48.0f, 192.0f);
        ASSERT_EQ(rms.size(), 1u);
        if (c.gain == 0.0)
            EXPECT_EQ(rms[0], 0.0);
        else
            EXPECT_NEAR(rms[0] / kFullRms, c.gain, c.gain * 0.01);
    }
    // Without the mute, the attenuation stops growing at the maximum distance.
    for (float distance : {192.0f, 400.0f, 100000.0f}) {
        std::unique_ptr<SoundBuffer> held = Buffer(k3D & ~SoundBuffer::kMute3DAtMaxDistance);
        ASSERT_TRUE(held->SetMinDistance(48.0f, SoundApply::Immediate));
        ASSERT_TRUE(held->SetMaxDistance(192.0f, SoundApply::Immediate));
        ASSERT_TRUE(held->SetPosition(0, 0, distance, SoundApply::Immediate));
        EXPECT_FALSE(held->IsMutedByDistance());
        ASSERT_TRUE(held->Play(true));
        meter->Skip(2205);
        meter->Render(kRate / 2);
        EXPECT_NEAR(meter->Rms() / kFullRms, 1.0 / 256.0, 0.01 / 256.0) << distance;
    }
    // Direction does not matter, only distance (any axis, behind, above).
    const float directions[][3] = {{96, 0, 0}, {0, -96, 0}, {0, 0, -96}};
    for (const auto& at : directions) {
        const std::vector<double> rms = Measure3D(at[0], at[1], at[2]);
        EXPECT_NEAR(rms[0] / kFullRms, 1.0 / 16.0, 0.01 / 16.0);
    }
}

TEST_F(SoundDeviceTest, SidesFollowTheLeftHandedFrame)
{
    Open(2);
    // Listener at the origin, facing +z, up +y: +x is on the right.
    const std::vector<double> right = Measure3D(48.0f, 0.0f, 0.0f);
    EXPECT_GT(right[1], 10.0 * right[0]) << "a source at +x is heard on the right";
    const std::vector<double> left = Measure3D(-48.0f, 0.0f, 0.0f);
    EXPECT_GT(left[0], 10.0 * left[1]);
    const std::vector<double> front = Measure3D(0.0f, 0.0f, 48.0f);
    EXPECT_NEAR(front[0], front[1], front[0] * 0.001);

    // Turned to face +x (a quarter turn to the right), a source at +z is on the left.
    ASSERT_TRUE(device->GetListener().SetOrientation(1, 0, 0, 0, 1, 0, SoundApply::Immediate));
    const std::vector<double> turned = Measure3D(0.0f, 0.0f, 48.0f);
    EXPECT_GT(turned[0], 10.0 * turned[1]);

    // Moved to (100, 0, 0) facing +z again, a source at the origin is on the left.
    ASSERT_TRUE(device->GetListener().SetOrientation(0, 0, 1, 0, 1, 0, SoundApply::Immediate));
    ASSERT_TRUE(device->GetListener().SetPosition(100, 0, 0, SoundApply::Immediate));
    const std::vector<double> moved = Measure3D(0.0f, 0.0f, 0.0f);
    EXPECT_GT(moved[0], 10.0 * moved[1]);
}

TEST_F(SoundDeviceTest, DeferredSettingsWaitForTheCommit)
{
    Open(1);
    std::unique_ptr<SoundBuffer> buffer = Buffer(k3D);
    ASSERT_TRUE(buffer);
    ASSERT_TRUE(buffer->SetMinDistance(48.0f, SoundApply::Immediate));
    ASSERT_TRUE(buffer->SetPosition(0, 0, 10000, SoundApply::Immediate));
    ASSERT_TRUE(buffer->SetMaxDistance(5952.0f, SoundApply::Immediate));
    EXPECT_TRUE(buffer->IsMutedByDistance());
    ASSERT_TRUE(buffer->Play(true));
    ASSERT_TRUE(buffer->SetPosition(0, 0, 48, SoundApply::Deferred));
    meter->Render(2205);
    EXPECT_EQ(meter->Peak(), 0.0) << "still muted far away";
    float at[3];
    buffer->GetPosition(at);
    EXPECT_EQ(at[2], 10000.0f);

    // The listener moves to the sound instead, deferred too: the commit applies both.
    ASSERT_TRUE(device->GetListener().SetPosition(0, 0, 9000, SoundApply::Deferred));
    device->GetListener().CommitDeferredSettings();
    buffer->GetPosition(at);
    EXPECT_EQ(at[2], 48.0f);
    // 9000 - 48 is beyond the maximum: muted at its new place.
    EXPECT_TRUE(buffer->IsMutedByDistance());
    ASSERT_TRUE(device->GetListener().SetPosition(0, 0, 0, SoundApply::Immediate));
    EXPECT_FALSE(buffer->IsMutedByDistance());
    meter->Skip(2205);
    meter->Render(11025);
    EXPECT_NEAR(meter->Rms() / kFullRms, 1.0, 0.01);
}

TEST_F(SoundDeviceTest, VolumesAreHundredthsOfADecibel)
{
    Open(1);
    struct Case
    {
        int32_t volume;
        double gain;
    };
    const Case cases[] = {{0, 1.0}, {-602, 0.5}, {-2000, 0.1}, {-4000, 0.01}, {-10000, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        EXPECT_NEAR(AttenuationToGain(c.volume), c.gain, c.gain * 0.001);
        std::unique_ptr<SoundBuffer> buffer = Buffer(kPlain);
        ASSERT_TRUE(buffer->SetVolume(c.volume));
        ASSERT_TRUE(buffer->Play(true));
        meter->Skip(2205);
        meter->Render(11025);
        if (c.gain == 0.0)
            EXPECT_EQ(meter->Peak(), 0.0);
        else
            EXPECT_NEAR(meter->Rms() / kFullRms, c.gain, c.gain * 0.01);
    }
    // The device's own volume scales everything.
    std::unique_ptr<SoundBuffer> buffer = Buffer(kPlain);
    ASSERT_TRUE(buffer->SetVolume(-602));
    ASSERT_TRUE(device->SetVolume(-2000));
    EXPECT_EQ(device->GetVolume(), -2000);
    ASSERT_TRUE(buffer->Play(true));
    meter->Skip(2205);
    meter->Render(11025);
    EXPECT_NEAR(meter->Rms() / kFullRms, 0.05, 0.0005);

    EXPECT_FALSE(buffer->SetVolume(1));
    EXPECT_FALSE(buffer->SetVolume(-10001));
    EXPECT_EQ(buffer->GetVolume(), -602);
    EXPECT_FALSE(device->SetVolume(100));
    std::unique_ptr<SoundBuffer> fixed = Buffer(SoundBuffer::kLocSoftware);
    EXPECT_FALSE(fixed->SetVolume(-100)) << "no volume control asked for";
}

TEST_F(SoundDeviceTest, PlainBuffersPanAndChangeFrequency)
{
    Open(2);
    const uint32_t flags = kPlain | SoundBuffer::kControlPan | SoundBuffer::kControlFrequency;
    // The left side fades steadily as the pan moves right, and is gone at the end.
    std::vector<std::pair<double, double>> heard;
    for (int32_t pan : {0, 100, 300, 600, 1200, 10000}) {
        std::unique_ptr<SoundBuffer> buffer = Buffer(flags);
        ASSERT_TRUE(buffer->SetPan(pan));
        EXPECT_EQ(buffer->GetPan(), pan);
        ASSERT_TRUE(buffer->Play(true));
        meter->Skip(2205);
        meter->Render(11025);
        heard.emplace_back(meter->Rms(0), meter->Rms(1));
    }
    EXPECT_NEAR(heard[0].first, heard[0].second, heard[0].first * 0.001) << "centred";
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_LT(heard[i].first, heard[i - 1].first) << i;
        EXPECT_GT(heard[i].second, heard[i].first) << i;
    }
    EXPECT_LT(heard[5].first, heard[5].second * 0.01) << "fully right";
    // And the same to the left.
    std::unique_ptr<SoundBuffer> leftmost = Buffer(flags);
    ASSERT_TRUE(leftmost->SetPan(-10000));
    ASSERT_TRUE(leftmost->Play(true));
    meter->Skip(2205);
    meter->Render(11025);
    EXPECT_LT(meter->Rms(1), meter->Rms(0) * 0.01);
    leftmost.reset();

    std::unique_ptr<SoundBuffer> plain = Buffer(flags);
    EXPECT_FALSE(plain->SetPan(10001));
    EXPECT_FALSE(plain->SetPosition(1, 2, 3, SoundApply::Immediate)) << "a plain buffer has no position";
    EXPECT_FALSE(plain->SetMinDistance(10, SoundApply::Immediate));
    std::unique_ptr<SoundBuffer> spatial = Buffer(k3D);
    EXPECT_FALSE(spatial->SetPan(100)) << "no pan control asked for";
    EXPECT_FALSE(spatial->SetMinDistance(0.0f, SoundApply::Immediate));
    EXPECT_FALSE(spatial->SetPosition(NAN, 0, 0, SoundApply::Immediate));

    // Twice the frequency plays the second at twice the pitch: half as long.
    ASSERT_TRUE(plain->SetFrequency(2 * kRate));
    EXPECT_FALSE(plain->SetFrequency(50));
    ASSERT_TRUE(plain->Play(false));
    meter->Render(kRate / 2 - 200);
    EXPECT_TRUE(plain->IsPlaying());
    meter->Render(400);
    EXPECT_FALSE(plain->IsPlaying());
}

TEST_F(SoundDeviceTest, DuplicatesShareSamplesAndPlayAtOnce)
{
    Open(1);
    std::unique_ptr<SoundBuffer> original = Buffer(k3D);
    ASSERT_TRUE(original);
    std::unique_ptr<SoundBuffer> first = device->DuplicateSoundBuffer(*original);
    std::unique_ptr<SoundBuffer> second = device->DuplicateSoundBuffer(*original);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetFlags(), k3D);
    EXPECT_EQ(first->GetSize(), original->GetSize());
    // The original may go: its duplicates keep the samples.
    original.reset();
    for (SoundBuffer* buffer : {first.get(), second.get()}) {
        ASSERT_TRUE(buffer->SetMinDistance(48, SoundApply::Immediate));
        ASSERT_TRUE(buffer->SetPosition(0, 0, 10, SoundApply::Immediate));
    }
    ASSERT_TRUE(first->Play(false));
    meter->Skip(2205);
    meter->Render(4410);
    const double one = meter->Rms();
    ASSERT_TRUE(second->Play(false));
    EXPECT_TRUE(first->IsPlaying());
    EXPECT_TRUE(second->IsPlaying());
    meter->Skip(2205);
    meter->Render(4410);
    // The two copies started at different times: the sum of two equal sines
    // of some phase, between nothing and twice; not the one alone.
    EXPECT_GT(std::fabs(meter->Rms() - one), one * 0.05);

    // Played to their end, a sound stops; played again, it starts over.
    meter->Render(kRate);
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_FALSE(second->IsPlaying());
    ASSERT_TRUE(first->Play(false));
    meter->Render(100);
    EXPECT_TRUE(first->IsPlaying());
    ASSERT_TRUE(first->Stop());
    meter->Render(kRate);
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_EQ(meter->Peak(), 0.0);
}

TEST_F(SoundDeviceTest, DuplicatesMayBeOfAnotherKind)
{
    Open(1);
    std::unique_ptr<SoundBuffer> plain = Buffer(kPlain);
    ASSERT_TRUE(plain->SetVolume(-602));
    std::unique_ptr<SoundBuffer> placed = device->DuplicateSoundBuffer(*plain, k3D);
    ASSERT_TRUE(placed);
    EXPECT_TRUE(placed->Is3D());
    EXPECT_EQ(placed->GetVolume(), -602);
    ASSERT_TRUE(placed->SetMinDistance(48, SoundApply::Immediate));
    ASSERT_TRUE(placed->SetPosition(0, 0, 96, SoundApply::Immediate));
    ASSERT_TRUE(placed->Play(true));
    meter->Skip(2205);
    meter->Render(11025);
    EXPECT_NEAR(meter->Rms() / kFullRms, 0.5 / 16.0, 0.01 * 0.5 / 16.0);
    placed.reset();

    std::unique_ptr<SoundBuffer> back = device->DuplicateSoundBuffer(*Buffer(k3D), kPlain);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->Is3D());
    EXPECT_FALSE(back->SetPosition(0, 0, 1, SoundApply::Immediate));
    EXPECT_FALSE(device->DuplicateSoundBuffer(*plain, SoundBuffer::kPrimaryBuffer));
}

TEST_F(SoundDeviceTest, TwoCopiesStartedTogetherSoundTwiceAsLoud)
{
    Open(1);
    std::unique_ptr<SoundBuffer> original = Buffer(kPlain);
    std::unique_ptr<SoundBuffer> first = device->DuplicateSoundBuffer(*original);
    std::unique_ptr<SoundBuffer> second = device->DuplicateSoundBuffer(*original);
    ASSERT_TRUE(first->Play(true));
    ASSERT_TRUE(second->Play(true));
    meter->Skip(2205);
    meter->Render(11025);
    EXPECT_NEAR(meter->Rms() / kFullRms, 2.0, 0.02);
}

TEST_F(SoundDeviceTest, FormatsTheDeviceDoesNotPlayAreRefused)
{
    Open(2);
    const std::vector<uint8_t> samples(4000, 0);
    struct Case
    {
        SoundFormat format;
        uint32_t flags;
        bool made;
    };
    SoundFormat badAlign = SoundFormat::Pcm(1, kRate, 16);
    badAlign.blockAlign = 3;
    SoundFormat float32 = SoundFormat::Pcm(1, kRate, 32);
    float32.formatTag = 3;
    const Case cases[] = {
        {SoundFormat::Pcm(1, kRate, 8), kPlain, true},
        {SoundFormat::Pcm(1, 44100, 16), k3D, true},
        {SoundFormat::Pcm(2, kRate, 16), kPlain, false},
        {SoundFormat::Pcm(1, kRate, 24), kPlain, false},
        {SoundFormat::Pcm(1, 0, 16), kPlain, false},
        {badAlign, kPlain, false},
        {float32, kPlain, false},
        {SoundFormat::Pcm(1, kRate, 16), SoundBuffer::kPrimaryBuffer, false},
        {SoundFormat::Pcm(1, kRate, 16), 0x40000000, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SoundBuffer> buffer = device->CreateSoundBuffer(c.flags, c.format, samples.data(), 4000);
        EXPECT_EQ(buffer != nullptr, c.made) << c.format.channels << " " << c.format.bitsPerSample << " " << c.flags;
    }
    EXPECT_FALSE(device->CreateSoundBuffer(kPlain, SoundFormat::Pcm(1, kRate, 16), samples.data(), 1));
    EXPECT_FALSE(device->CreateSoundBuffer(kPlain, SoundFormat::Pcm(1, kRate, 16), nullptr, 100));
    std::unique_ptr<SoundBuffer> odd =
        device->CreateSoundBuffer(kPlain, SoundFormat::Pcm(1, kRate, 16), samples.data(), 7);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->GetSize(), 6u);
}

TEST_F(SoundDeviceTest, BuffersOutliveTheirDeviceSilently)
{
    Open(1);
    std::unique_ptr<SoundBuffer> buffer = Buffer(k3D);
    ASSERT_TRUE(buffer->Play(true));
    std::unique_ptr<SoundDevice> other = SoundDevice::OpenLoopback(kRate, 1, SoundSampleType::Float32);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->DuplicateSoundBuffer(*buffer)) << "a buffer of another device";

    meter.reset();
    device.reset();
    EXPECT_FALSE(buffer->IsPlaying());
    EXPECT_FALSE(buffer->Play(true));
    EXPECT_TRUE(buffer->SetPosition(1, 2, 3, SoundApply::Immediate));
    EXPECT_TRUE(buffer->SetVolume(-100));
    EXPECT_EQ(buffer->GetSize(), 2 * kRate);
    buffer.reset();

    // The other device still plays.
    LoopbackMeter otherMeter(*other);
    const std::vector<uint8_t> samples = Sine();
    std::unique_ptr<SoundBuffer> fresh = other->CreateSoundBuffer(
        kPlain, SoundFormat::Pcm(1, kRate, 16), samples.data(), static_cast<uint32_t>(samples.size()));
    ASSERT_TRUE(fresh->Play(true));
    otherMeter.Skip(2205);
    otherMeter.Render(4410);
    EXPECT_NEAR(otherMeter.Rms() / kFullRms, 1.0, 0.01);
}

TEST_F(SoundDeviceTest, LoopbackRendersSixteenBitFramesAndOutputDevicesDoNot)
{
    std::unique_ptr<SoundDevice> loopback = SoundDevice::OpenLoopback(kRate, 2, SoundSampleType::Int16);
    ASSERT_TRUE(loopback);
    EXPECT_TRUE(loopback->IsLoopback());
    EXPECT_EQ(loopback->GetFrequency(), kRate);
    EXPECT_EQ(loopback->GetFrameSize(), 4u);
    std::vector<int16_t> out(2 * 100, 1);
    EXPECT_TRUE(loopback->Render(out.data(), 100));
    EXPECT_EQ(out[0], 0) << "silence";
    EXPECT_FALSE(loopback->Render(nullptr, 10));
    EXPECT_FALSE(SoundDevice::OpenLoopback(0, 2, SoundSampleType::Int16));
    EXPECT_FALSE(SoundDevice::OpenLoopback(kRate, 6, SoundSampleType::Int16));

    // The test command selects OpenAL Soft's null output: it opens and mixes nowhere.
    SoundOpenError error = SoundOpenError::None;
    std::unique_ptr<SoundDevice> output = SoundDevice::Open(nullptr, kRate, &error);
    if (!output)
        GTEST_SKIP() << "no output device here (error " << static_cast<int>(error) << ")";
    EXPECT_FALSE(output->IsLoopback());
    EXPECT_FALSE(output->Render(out.data(), 100));
    EXPECT_FALSE(SoundDevice::Open("no device of this name", kRate, &error));
    EXPECT_EQ(error, SoundOpenError::NoDevice);
}

// ---- Resting while nothing plays

// The threads of this process (the output's mixer is one while it mixes).
int ThreadCount()
{
    return static_cast<int>(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

// Rests by closing and opening the output again while it lives, and never after.
struct RestingByClosing
{
    explicit RestingByClosing(bool on) { SoundDevice::RestByClosing(on); }
    ~RestingByClosing() { SoundDevice::RestByClosing(false); }
};

class SoundRestTest : public testing::TestWithParam<bool>
{
};

// An output with nothing to play rests (its mixer thread stops) and wakes for the next sound, by the library's
// pause or by closing and opening again; a playing sound keeps it awake.
TEST_P(SoundRestTest, AnOutputRestsWhileNothingPlaysAndWakesForTheNextSound)
{
    RestingByClosing closing(GetParam());
    std::unique_ptr<SoundDevice> output = SoundDevice::Open(nullptr, kRate);
    if (!output)
        GTEST_SKIP() << "no output device here";
    const std::vector<uint8_t> samples = Sine();
    // A twentieth of a second, and the whole second looping.
    std::unique_ptr<SoundBuffer> blip =
        output->CreateSoundBuffer(kPlain, SoundFormat::Pcm(1, kRate, 16), samples.data(), kRate / 10);
    std::unique_ptr<SoundBuffer> loop = output->CreateSoundBuffer(
        kPlain, SoundFormat::Pcm(1, kRate, 16), samples.data(), static_cast<uint32_t>(samples.size()));
    ASSERT_TRUE(blip && loop);
    ASSERT_TRUE(loop->Play(true));
    EXPECT_FALSE(output->PauseWhenSilent()) << "a sound plays";
    EXPECT_FALSE(output->IsPaused());
    ASSERT_TRUE(loop->Stop());
    if (GetParam()) {
        // Closing would start the loop again as a new sound: the output waits until the loop is rewound.
        EXPECT_FALSE(output->PauseWhenSilent()) << "a sound stopped half way";
        ASSERT_TRUE(loop->Rewind());
    }
    const int awake = ThreadCount();
    EXPECT_TRUE(output->PauseWhenSilent());
    EXPECT_TRUE(output->IsPaused());
    EXPECT_LT(ThreadCount(), awake) << "the mixer rests";
    // Settings change while it rests, and hold when it wakes.
    EXPECT_TRUE(blip->SetVolume(-300));
    EXPECT_TRUE(output->SetVolume(-100));
    EXPECT_EQ(output->GetVolume(), -100);
    ASSERT_TRUE(blip->Play(false));
    EXPECT_FALSE(output->IsPaused());
    EXPECT_TRUE(blip->IsPlaying());
    EXPECT_EQ(blip->GetVolume(), -300);
    // The null output plays in real time: the blip ends within a moment.
    for (int i = 0; i < 200 && blip->IsPlaying(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(blip->IsPlaying());
    EXPECT_TRUE(output->PauseWhenSilent());
    // A buffer made while it rests wakes it.
    std::unique_ptr<SoundBuffer> late =
        output->CreateSoundBuffer(kPlain, SoundFormat::Pcm(1, kRate, 16), samples.data(), kRate / 10);
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->Play(false));
    EXPECT_TRUE(late->IsPlaying());
    std::unique_ptr<SoundBuffer> twin = output->DuplicateSoundBuffer(*loop);
    ASSERT_TRUE(twin);
}

INSTANTIATE_TEST_SUITE_P(PauseOrClose, SoundRestTest, testing::Bool(), [](const testing::TestParamInfo<bool>& param) {
    return param.param ? std::string("ByClosing") : std::string("ByPausing");
});

// What a loopback device renders when it rests by closing between sounds is what it renders without resting,
// with the volume, pan and place set while it rested.
TEST(SoundRest, WhatIsHeardIsTheSameWhenTheOutputRestsByClosing)
{
    auto render = [](bool rest) {
        RestingByClosing closing(rest);
        std::unique_ptr<SoundDevice> device = SoundDevice::OpenLoopback(kRate, 2, SoundSampleType::Float32);
        EXPECT_TRUE(device);
        std::vector<float> heard;
        if (!device)
            return heard;
        device->GetListener().SetRolloffFactor(4.0f, SoundApply::Immediate);
        const std::vector<uint8_t> samples = Sine();
        std::unique_ptr<SoundBuffer> plain = device->CreateSoundBuffer(
            kPlain | SoundBuffer::kControlPan, SoundFormat::Pcm(1, kRate, 16), samples.data(), kRate / 5);
        std::unique_ptr<SoundBuffer> placed =
            device->CreateSoundBuffer(k3D, SoundFormat::Pcm(1, kRate, 16), samples.data(), kRate);
        EXPECT_TRUE(plain && placed);
        if (!plain || !placed)
            return heard;
        auto keep = [&](uint32_t frames) {
            std::vector<float> block(static_cast<size_t>(frames) * 2);
            device->Render(block.data(), frames);
            heard.insert(heard.end(), block.begin(), block.end());
        };
        // A tenth of a second, played to its end.
        EXPECT_TRUE(plain->Play(false));
        keep(4410);
        EXPECT_FALSE(plain->IsPlaying());
        if (rest)
            EXPECT_TRUE(device->PauseWhenSilent());
        EXPECT_TRUE(plain->SetPan(-2000));
        EXPECT_TRUE(plain->SetVolume(-400));
        EXPECT_TRUE(placed->SetMinDistance(48.0f, SoundApply::Immediate));
        EXPECT_TRUE(placed->SetPosition(90.0f, 0.0f, 40.0f, SoundApply::Immediate));
        EXPECT_TRUE(device->GetListener().SetPosition(10.0f, 0.0f, -5.0f, SoundApply::Immediate));
        EXPECT_TRUE(device->SetVolume(-200));
        EXPECT_TRUE(plain->Play(false));
        EXPECT_TRUE(placed->Play(false));
        keep(8820);
        return heard;
    };
    const std::vector<float> awake = render(false);
    const std::vector<float> rested = render(true);
    ASSERT_EQ(rested.size(), awake.size());
    double loudest = 0.0;
    double worst = 0.0;
    for (size_t i = 0; i < awake.size(); ++i) {
        loudest = std::max(loudest, std::fabs(static_cast<double>(awake[i])));
        worst = std::max(worst, std::fabs(static_cast<double>(rested[i]) - awake[i]));
    }
    EXPECT_GT(loudest, 0.05);
    EXPECT_LT(worst, 1e-6) << "the largest difference of a sample";
}

} // namespace
