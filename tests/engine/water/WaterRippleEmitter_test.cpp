/*
 * Checks the effect that lets drops fall into one cell of a water surface at a regular interval.
 * Setup ties the emitter to a target, a surface and a cell and derives the interval from a
 * frequency; Simulate then runs once per frame, lets a drop fall when one is due and answers false
 * once the effect has ended. Time comes from the global FrameClock, which the tests move by hand,
 * so the clock must be advanced before each Simulate that is meant to see a later moment.
 */
#include "engine/water/WaterRippleEmitter.h"

#include <gtest/gtest.h>

#include "core/base/ClassTable.h"
#include "core/base/FrameClock.h"
#include "core/base/ObjectTable.h"
#include "core/math/Random.h"
#include "engine/water/WaterRippleTarget.h"
#include "engine/water/WaterSurface.h"
#include "support/TestControl.h"
#include "tests/engine/MeshFixture.h"

namespace {

class WaterRippleEmitterTest : public MeshFixture
{
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        FrameClock::Reset();
        // Starting at 100 s keeps the times before the start positive, since Setup may date the
        // last drop up to one second back.
        FrameClock::SetRunningTime(100.0f);
        target = static_cast<TestControl*>(ObjectTable::Get().CreateObject(TestControl::Register()));
        // The emitter accepts only a target that counts as a scene object; without this extra kind
        // Simulate would end at once.
        target->extraKinds = {ClassIds::Object};
        emitter = static_cast<WaterRippleEmitter*>(ObjectTable::Get().CreateObject(ClassIds::WaterRippleEmitter));
        // On a grid of 9 by 9, cell 40 is the centre (4 * 9 + 4), so a drop there has all its
        // neighbours inside.
        water.Build(9, 9, 2.0f, 0.0f, 13);
    }
    void TearDown() override
    {
        FrameClock::Reset();
        MeshFixture::TearDown();
    }

    // Simulates frames of dt over the seconds and answers the running times of the drops.
    std::vector<float> Run(float seconds, float dt)
    {
        std::vector<float> drops;
        // Adding a half rounds to the nearest frame count, so 10 s at 0.01 s gives 1000 frames
        // even if the division comes out slightly below.
        const int frames = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < frames; ++i) {
            FrameClock::SetRunningTime(FrameClock::GetRunningTime() + dt);
            // A drop is recognised by the change of LastDrop, which works without looking at the
            // water.
            const float before = emitter->LastDrop;
            EXPECT_TRUE(emitter->Simulate());
            if (emitter->LastDrop != before)
                drops.push_back(FrameClock::GetRunningTime());
        }
        return drops;
    }

    TestControl* target = nullptr;
    WaterRippleEmitter* emitter = nullptr;
    WaterSurface water;
};

TEST_F(WaterRippleEmitterTest, IsARegisteredEffect)
{
    ASSERT_NE(emitter, nullptr);
    EXPECT_STREQ(emitter->GetClassName(), "WaterRippleEmitter");
    EXPECT_EQ(emitter->GetClassId(), ClassIds::WaterRippleEmitter);
    EXPECT_TRUE(emitter->IsKindOf(ClassIds::WaterRippleEmitter));
    EXPECT_TRUE(emitter->IsKindOf(ClassIds::Effect));
    EXPECT_TRUE(emitter->IsKindOf(ClassIds::Control));
    EXPECT_FALSE(emitter->IsKindOf(ClassIds::Object));
}

TEST_F(WaterRippleEmitterTest, DropsAtItsFrequency)
{
    struct Case
    {
        float frequency;
        float interval;
    };
    // The interval is 1 / frequency but at most 20 s: 4 gives 0.25 and 0.5 gives 2, while 0.01
    // would give 100 and is held at 20.
    for (const Case& c : {Case{4.0f, 0.25f}, Case{0.01f, 20.0f}, Case{0.05f, 20.0f}, Case{0.5f, 2.0f}}) {
        SCOPED_TRACE(c.frequency);
        const uint32_t seed = RandomSeed;
        emitter->Setup(40, target, &water, 0.5f, c.frequency, 9999999.0f);
        // A changed seed shows that Setup drew a random number; the last drop then lies somewhere
        // in the past second, so emitters set up together need not drip in step.
        EXPECT_NE(RandomSeed, seed);
        EXPECT_FLOAT_EQ(emitter->Interval, c.interval);
        EXPECT_LE(emitter->LastDrop, FrameClock::GetRunningTime());
        EXPECT_GE(emitter->LastDrop, FrameClock::GetRunningTime() - 1.0f);
        const std::vector<float> drops = Run(c.interval * 4.5f + 1.0f, 0.01f);
        ASSERT_GE(drops.size(), 4u);
        // Drops can fall only on frames, so a gap may miss the interval by one frame of 0.01 s
        // plus a little rounding.
        for (size_t i = 1; i < drops.size(); ++i)
            EXPECT_NEAR(drops[i] - drops[i - 1], c.interval, 0.0101f);
    }
}

TEST_F(WaterRippleEmitterTest, EachDropGoesIntoTheCell)
{
    emitter->Setup(40, target, &water, 0.5f, 4.0f, 9999999.0f);
    // Overrides the random start: a last drop 1 s ago is past the interval of 0.25 s, so the next
    // Simulate must let one fall.
    emitter->LastDrop = FrameClock::GetRunningTime() - 1.0f;
    EXPECT_TRUE(emitter->Simulate());
    EXPECT_FLOAT_EQ(water.Cells[40].v, -0.5f);
    EXPECT_FLOAT_EQ(water.Cells[41].v, -0.25f);
    // Inactive: alive, no drop.
    emitter->SetActive(false);
    // A full second passes, so a drop would be due and only the inactive state can hold it back.
    FrameClock::SetRunningTime(FrameClock::GetRunningTime() + 1.0f);
    EXPECT_TRUE(emitter->Simulate());
    EXPECT_FLOAT_EQ(water.Cells[40].v, -0.5f);
}

TEST_F(WaterRippleEmitterTest, EndsWithItsLifetimeAndWithItsTarget)
{
    emitter->Setup(40, target, &water, 0.5f, 4.0f, 2.0f);
    // Set up at 100 s with a lifetime of 2 s, the emitter is alive at 101.9 and already over at
    // exactly 102.0.
    FrameClock::SetRunningTime(101.9f);
    EXPECT_TRUE(emitter->Simulate());
    FrameClock::SetRunningTime(102.0f);
    EXPECT_FALSE(emitter->Simulate());

    emitter->Setup(40, target, &water, 0.5f, 4.0f, 9999999.0f);
    EXPECT_TRUE(emitter->Simulate());
    // From this request on the emitter must treat its target as gone and end itself.
    ObjectTable::Get().DeleteObjectLater(target);
    EXPECT_FALSE(emitter->Simulate());

    // A target that is no scene object ends it as well.
    auto* other = static_cast<TestControl*>(ObjectTable::Get().CreateObject(TestControl::Register()));
    emitter->Setup(40, other, &water, 0.5f, 4.0f, 9999999.0f);
    EXPECT_FALSE(emitter->Simulate());
    emitter->Setup(40, nullptr, &water, 0.5f, 4.0f, 9999999.0f);
    EXPECT_FALSE(emitter->Simulate());
}

TEST_F(WaterRippleEmitterTest, NoTargetWithoutWaterMakesAnEmitter)
{
    // A target that is not water gives no emitter, and a null target is answered in the same way.
    EXPECT_EQ(AddWaterRipple(Vec3(), 1.0f, 4.0f, target, target), nullptr);
    EXPECT_EQ(AddWaterRipple(Vec3(), 1.0f, 4.0f, nullptr, target), nullptr);
}

} // namespace
