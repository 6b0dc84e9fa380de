// Sound effects on the loopback device: the walkthrough's distances heard through
// the listener the sound system follows, two effects of one clip at once, the
// lifetime by running time, and effects without sound.

#include "engine/effects/SoundEffect.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/ClassTable.h"
#include "core/base/FrameClock.h"
#include "engine/effects/EffectList.h"
#include "engine/sound/SoundClip.h"
#include "platform/sound/SoundBuffer.h"
#include "tests/engine/sound/SoundFixture.h"

namespace {

class SoundEffectTest : public SoundFixture
{
protected:
    SoundEffect* Make()
    {
        auto* effect = static_cast<SoundEffect*>(table.CreateObject(ClassIds::SoundEffect));
        EXPECT_TRUE(effect);
        return effect;
    }
    // Left and right RMS of a looping 3D sound of long16.wav at (x, y, z)
    // with the walkthrough's distances, once its gains settled.
    std::pair<double, double> Heard(const Vec3& at, float minDist = 48.0f, float maxDist = 5952.0f)
    {
        SoundEffect* effect = Make();
        effect->PlayAt(clip, at, minDist, maxDist, 100, 0.0f, true);
        meter->Skip(2205);
        meter->Render(kRate / 2);
        const std::pair<double, double> rms(meter->Rms(0), meter->Rms(1));
        table.DeleteObject(effect);
        return rms;
    }
    // The same sound without a position.
    std::pair<double, double> HeardPlain()
    {
        SoundEffect* effect = Make();
        effect->Play(plainClip, 100, 0.0f, true);
        meter->Skip(2205);
        meter->Render(kRate / 2);
        const std::pair<double, double> rms(meter->Rms(0), meter->Rms(1));
        table.DeleteObject(effect);
        return rms;
    }
    void UseClips()
    {
        clip = UseFixture("long16.wav");
        folder->WriteBytes("data/sound/plain.wav", WaveFixtures::Bytes("long16.wav"));
        plainClip = "data\\sound\\plain.wav";
    }

    std::string clip;
    std::string plainClip;
};

TEST_F(SoundEffectTest, DistancesAndSides)
{
    REQUIRE_WAVE_FIXTURES();
    UseClips();
    // The camera at (100, 50, 200) looking along +z; the sounds are placed
    // around it.
    const Vec3 eye(100, 50, 200);
    sound.SetListener(eye, Vec3(0, 0, 1), Vec3(0, 1, 0));

    const auto plain = HeardPlain();
    ASSERT_GT(plain.first, 0.01);
    const auto inside = Heard(eye + Vec3(0, 0, 24));
    const auto atMin = Heard(eye + Vec3(0, 0, 48));
    const auto twice = Heard(eye + Vec3(0, 0, 96));
    const auto atMax = Heard(eye + Vec3(0, 0, 5952));
    const auto beyond = Heard(eye + Vec3(0, 0, 5953));
    // Full volume at the minimum distance: as loud as the sound without a
    // position and as one closer in.
    EXPECT_NEAR(atMin.first / plain.first, 1.0, 0.01);
    EXPECT_NEAR(atMin.first / inside.first, 1.0, 0.001);
    // Four times the real world's rolloff: (48 / 96) ^ 4 at twice the distance.
    EXPECT_NEAR(twice.first / atMin.first, 1.0 / 16.0, 0.01 / 16.0);
    EXPECT_NEAR(twice.second / atMin.second, 1.0 / 16.0, 0.01 / 16.0);
    EXPECT_GE(atMax.first, 0.0);
    EXPECT_EQ(beyond.first, 0.0) << "silent beyond the maximum distance";
    EXPECT_EQ(beyond.second, 0.0);

    // On the listener's right (+x in our left-handed frame): louder on the right.
    const auto right = Heard(eye + Vec3(48, 0, 0));
    EXPECT_GT(right.second, 4.0 * right.first);
    const auto left = Heard(eye + Vec3(-48, 0, 0));
    EXPECT_GT(left.first, 4.0 * left.second);

    // The camera turns to look along +x: what was ahead is now on its left.
    sound.SetListener(eye, Vec3(1, 0, 0), Vec3(0, 1, 0));
    const auto turned = Heard(eye + Vec3(0, 0, 48));
    EXPECT_GT(turned.first, 4.0 * turned.second);
}

// One file played first without a position and then placed in the world (or
// the other way round) sounds as each effect asks, whichever kind its clip
// was first made as.
TEST_F(SoundEffectTest, EachEffectPlaysItsOwnKindOfTheSharedClip)
{
    REQUIRE_WAVE_FIXTURES();
    UseClips();
    // The camera far from the world's origin.
    const Vec3 eye(5000, 0, 5000);
    sound.SetListener(eye, Vec3(0, 0, 1), Vec3(0, 1, 0));
    const auto plain = HeardPlain();
    ASSERT_GT(plain.first, 0.01);
    ASSERT_FALSE(Resources::GetSound(plainClip, true)->Is3D()) << "registered as a plain clip";
    // Placed at its minimum distance: as loud as without a position.
    SoundEffect* placed = Make();
    placed->PlayAt(plainClip, eye + Vec3(0, 0, 48), 48, 5952, 100, 0.0f, true);
    ASSERT_TRUE(placed->GetBuffer());
    EXPECT_TRUE(placed->GetBuffer()->Is3D());
    meter->Skip(2205);
    meter->Render(kRate / 2);
    EXPECT_NEAR(meter->Rms(0) / plain.first, 1.0, 0.01);
    table.DeleteObject(placed);

    // A 3D clip played without a position is heard at the listener, not at the
    // world's origin 7000 units away.
    ASSERT_TRUE(Resources::GetSound(clip, true)->Is3D());
    SoundEffect* ambient = Make();
    ambient->Play(clip, 100, 0.0f, true);
    ASSERT_TRUE(ambient->GetBuffer());
    EXPECT_FALSE(ambient->GetBuffer()->Is3D());
    meter->Skip(2205);
    meter->Render(kRate / 2);
    EXPECT_NEAR(meter->Rms(0) / plain.first, 1.0, 0.01);
    EXPECT_NEAR(meter->Rms(1) / plain.second, 1.0, 0.01);
}

TEST_F(SoundEffectTest, TwoEffectsOfOneClipPlayAtOnce)
{
    REQUIRE_WAVE_FIXTURES();
    UseClips();
    SoundEffect* first = Make();
    SoundEffect* second = Make();
    first->Play(plainClip, 100, 0.0f, true);
    second->Play(plainClip, 100, 0.0f, true);
    ASSERT_TRUE(first->GetClip());
    EXPECT_EQ(first->GetClip(), second->GetClip()) << "one clip";
    EXPECT_EQ(first->GetClip()->refCount, 3) << "the registry's and one per effect";
    ASSERT_TRUE(first->GetBuffer() && second->GetBuffer());
    EXPECT_NE(first->GetBuffer(), second->GetBuffer());
    EXPECT_TRUE(first->GetBuffer()->IsPlaying());
    EXPECT_TRUE(second->GetBuffer()->IsPlaying());
    meter->Skip(2205);
    meter->Render(kRate / 2);
    const double both = meter->Rms(0);

    table.DeleteObject(second);
    EXPECT_EQ(first->GetClip()->refCount, 2);
    meter->Skip(2205);
    meter->Render(kRate / 2);
    // Started together, the two are in phase: twice the amplitude.
    EXPECT_NEAR(both / meter->Rms(0), 2.0, 0.02);
    EXPECT_TRUE(first->GetBuffer()->IsPlaying());
}

TEST_F(SoundEffectTest, ADurationEndsTheEffectAtThatRunningTime)
{
    REQUIRE_WAVE_FIXTURES();
    UseClips();
    EffectList list;
    FrameClock::SetRunningTime(10.0f);
    SoundEffect* timed = Make();
    timed->PlayAt(clip, Vec3(0, 0, 10), 48, 5952, 100, 2.0f, false);
    EXPECT_EQ(timed->startTime, 10.0f);
    EXPECT_EQ(timed->Duration, 2.0f) << "shorter than the 3 s clip";
    SoundEffect* whole = Make();
    whole->PlayAt(clip, Vec3(0, 0, 10), 48, 5952, 100, 0.0f, false);
    EXPECT_FLOAT_EQ(whole->Duration, 3.0f) << "the clip's length";
    SoundEffect* looping = Make();
    looping->PlayAt(clip, Vec3(0, 0, 10), 48, 5952, 100, 1.0f, true);
    list.Add(timed);
    list.Add(whole);
    list.Add(looping);

    FrameClock::SetRunningTime(11.99f);
    list.Simulate();
    EXPECT_EQ(list.GetCount(), 3);
    FrameClock::SetRunningTime(12.0f);
    list.Simulate();
    ASSERT_EQ(list.GetCount(), 2) << "ended at 2 s";
    EXPECT_EQ(list.GetAt(0), whole);
    EXPECT_EQ(table.GetPendingDeletionCount(), 1);
    // Deleted, its sound is cut.
    meter->Render(100);
    table.RunPendingDeletions();
    table.DeleteObject(whole);
    list.RemoveAt(0);
    meter->Skip(2205);
    meter->Render(2205);
    const double loopOnly = meter->Rms(0);
    EXPECT_GT(loopOnly, 0.0);
    FrameClock::SetRunningTime(13.0f);
    list.Simulate();
    FrameClock::SetRunningTime(1000.0f);
    list.Simulate();
    EXPECT_EQ(list.GetCount(), 1) << "a looping sound lives until its owner removes it";
    list.Clear();
    table.RunPendingDeletions();
    meter->Skip(2205);
    meter->Render(2205);
    EXPECT_EQ(meter->Peak(), 0.0);
}

TEST_F(SoundEffectTest, ClassAndVolume)
{
    REQUIRE_WAVE_FIXTURES();
    UseClips();
    SoundEffect* effect = Make();
    EXPECT_TRUE(effect->IsKindOf(ClassIds::SoundEffect));
    EXPECT_TRUE(effect->IsKindOf(ClassIds::Effect));
    EXPECT_TRUE(effect->IsKindOf(ClassIds::Control));
    EXPECT_FALSE(effect->IsKindOf(ClassIds::LightEffect));
    EXPECT_EQ(effect->GetClassId(), ClassIds::SoundEffect);
    EXPECT_EQ(ClassIds::SoundEffect, 116);
    EXPECT_STREQ(effect->GetClassName(), "SoundEffect");
    EXPECT_EQ(effect->Volume, 0);
    EXPECT_EQ(effect->Duration, 0.0f);
    EXPECT_EQ(effect->GetBuffer(), nullptr);

    effect->Play(plainClip, 100, 0.0f, true);
    ASSERT_TRUE(effect->GetBuffer());
    EXPECT_FALSE(effect->GetBuffer()->Is3D());
    effect->SetVolume(50);
    EXPECT_EQ(effect->Volume, 50);
    EXPECT_EQ(effect->GetBuffer()->GetVolume(), -602);
    effect->SetVolume(0);
    EXPECT_EQ(effect->GetBuffer()->GetVolume(), -10000);

    // Playing again replaces the sound.
    effect->Play(plainClip, 10, 0.0f, false);
    ASSERT_TRUE(effect->GetBuffer());
    EXPECT_TRUE(effect->GetBuffer()->IsPlaying());
    EXPECT_EQ(effect->GetBuffer()->GetVolume(), -2000);
    EXPECT_EQ(effect->GetClip()->refCount, 2);
}

class SoundEffectWithoutSoundTest : public SoundEffectTest
{
protected:
    void SetUp() override
    {
        withSound = false;
        SoundEffectTest::SetUp();
    }
};

TEST_F(SoundEffectWithoutSoundTest, EffectsPlayNothingAndStillEnd)
{
    REQUIRE_WAVE_FIXTURES();
    UseClips();
    EffectList list;
    SoundEffect* timed = Make();
    timed->PlayAt(clip, Vec3(0, 0, 10), 48, 5952, 100, 2.0f, false);
    EXPECT_EQ(timed->GetBuffer(), nullptr);
    EXPECT_EQ(timed->GetClip(), nullptr) << "a failed duplicate drops the clip";
    EXPECT_EQ(timed->Duration, 2.0f);
    SoundEffect* untimed = Make();
    untimed->Play(plainClip, 100, 0.0f, false);
    EXPECT_EQ(untimed->Duration, 0.0f) << "no clip length to take";
    untimed->SetVolume(30);
    EXPECT_EQ(untimed->Volume, 30);
    list.Add(timed);
    list.Add(untimed);
    FrameClock::SetRunningTime(0.0f);
    list.Simulate();
    EXPECT_EQ(list.GetCount(), 1) << "nothing to play: ended at once";
    FrameClock::SetRunningTime(2.0f);
    list.Simulate();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(LogCount("Unable to load " + clip + ": sound is disabled"), 1);
    EXPECT_EQ(LogCount("Unable to load " + plainClip + ": sound is disabled"), 1);
}

} // namespace
