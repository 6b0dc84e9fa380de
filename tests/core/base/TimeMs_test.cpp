/*
 * Drives the millisecond timer from a fake clock whose readings are plain globals, so conversion,
 * wrapping and the fallback are checked with exact numbers. The source is installed first, then
 * InitHighResTimer takes the current counter as time zero; later additions to fakeCounter are
 * elapsed ticks. TearDown drops the fake and initialises again, so the next test does not inherit
 * it.
 */
#include "core/base/TimeMs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

uint64_t fakeCounter = 0;
uint64_t fakeFrequency = 1000;
bool fakeHasCounter = true;
uint32_t fakeSystemMs = 0;

bool FakeFrequency(uint64_t* ticksPerSecond)
{
    *ticksPerSecond = fakeFrequency;
    return fakeHasCounter;
}
uint64_t FakeCounter()
{
    return fakeCounter;
}
uint32_t FakeSystemMs()
{
    return fakeSystemMs;
}

const ClockSource kFakeClock = {&FakeFrequency, &FakeCounter, &FakeSystemMs};

class TimeMsTest : public testing::Test
{
protected:
    void Start(uint64_t frequency, uint64_t counter)
    {
        fakeFrequency = frequency;
        fakeCounter = counter;
        fakeHasCounter = true;
        SetClockSource(&kFakeClock);
        InitHighResTimer();
    }
    void TearDown() override
    {
        SetClockSource(nullptr);
        InitHighResTimer();
    }
};

} // namespace

TEST_F(TimeMsTest, CountsMillisecondsSinceStartTruncated)
{
    Start(3, 1'000'000);
    EXPECT_EQ(TimeMs(), 0u);
    fakeCounter += 1; // a third of a second
    EXPECT_EQ(TimeMs(), 333u);
    fakeCounter += 1;
    EXPECT_EQ(TimeMs(), 666u);
    // The whole elapsed count is converted each time: three ticks give 1000, where adding up
    // truncated steps of 333 would give 999.
    fakeCounter += 1;
    EXPECT_EQ(TimeMs(), 1000u);
    EXPECT_EQ(GetHighResFrequency(), 3u);
    EXPECT_EQ(ReadHighResCounter(), 1'000'003u);
}

TEST_F(TimeMsTest, WrapsModulo32BitsAndDifferencesStayRight)
{
    Start(1000, 0);
    // One tick is one millisecond here, so this is 10 ms before the wrap; 16 more land on 6.
    fakeCounter = (uint64_t{1} << 32) - 10;
    const uint32_t before = TimeMs();
    EXPECT_EQ(before, 0xFFFFFFF6u);
    fakeCounter += 16;
    const uint32_t after = TimeMs();
    EXPECT_EQ(after, 6u);
    EXPECT_EQ(after - before, 16u);
}

TEST_F(TimeMsTest, NanosecondCounterOverLongRunsIsExact)
{
    // 60 days of a 1 GHz counter: no overflow in the conversion.
    Start(1'000'000'000, 123);
    const uint64_t ms = 60ull * 24 * 3600 * 1000 + 789;
    // The last 999,999 ticks fall one short of another millisecond and must be dropped.
    fakeCounter = 123 + ms * 1'000'000 + 999'999;
    EXPECT_EQ(TimeMs(), static_cast<uint32_t>(ms));
}

TEST_F(TimeMsTest, WithoutACounterTheSystemClockIsUsed)
{
    // Set by hand because Start would turn the counter back on.
    fakeHasCounter = false;
    fakeSystemMs = 987654;
    SetClockSource(&kFakeClock);
    InitHighResTimer();
    EXPECT_EQ(TimeMs(), 987654u);
    EXPECT_EQ(GetHighResFrequency(), 0u);
    EXPECT_EQ(ReadHighResCounter(), 0u);
}

TEST_F(TimeMsTest, RealClockStartsNearZeroAndAdvances)
{
    SetClockSource(nullptr);
    InitHighResTimer();
    const uint32_t start = TimeMs();
    EXPECT_LT(start, 1000u);
    EXPECT_GT(GetHighResFrequency(), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(TimeMs() - start, 20u);
}
