#include "core/math/Random.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Keeps the process-wide seed as other tests left it.
class RandomTest : public ::testing::Test
{
protected:
    void SetUp() override { saved = RandomSeed; }
    void TearDown() override { RandomSeed = saved; }

    // The seed that the generator steps to the given value.
    static uint32_t SeedBefore(uint32_t next)
    {
        // The multiplier is odd, so it has an inverse modulo 2^32 (Newton's iteration).
        uint32_t inv = 214013u;
        for (int i = 0; i < 5; ++i)
            inv *= 2u - 214013u * inv;
        return (next - 2531011u) * inv;
    }

    uint32_t saved = 0;
};

TEST_F(RandomTest, SequenceFromZeroSeed)
{
    RandomSeed = 0;
    const float first = RandomFloat(0.0f, 1.0f);
    EXPECT_EQ(RandomSeed, 2531011u);
    EXPECT_FLOAT_EQ(first, 38.0f * 3.0518509e-5f);
    EXPECT_NEAR(first, 0.0011597f, 1e-7f);
    EXPECT_EQ(RandomInt(0, 32767), 7719);
    EXPECT_EQ(RandomSeed, 505908858u);
    EXPECT_EQ(RandomInt(0, 32767), 21238);
    EXPECT_EQ(RandomInt(0, 99), 2437 % 100);
}

TEST_F(RandomTest, EveryCallConsumesOneStep)
{
    RandomSeed = 12345;
    uint32_t expected = 12345;
    (void)RandomInt(5, 5);
    expected = NextRandomSeed(expected);
    EXPECT_EQ(RandomSeed, expected);
    EXPECT_EQ(RandomInt(5, 5), 5);
    (void)RandomFloat(2.0f, 2.0f);
    expected = NextRandomSeed(NextRandomSeed(expected));
    EXPECT_EQ(RandomSeed, expected);
}

TEST_F(RandomTest, BoundsAreReached)
{
    // r = 32767 gives max exactly, r = 0 gives min.
    RandomSeed = SeedBefore(0x7FFF0000u);
    EXPECT_EQ(RandomFloat(-3.0f, 7.5f), 7.5f);
    RandomSeed = SeedBefore(0x7FFF0000u);
    EXPECT_EQ(RandomFloat(0.0f, 1.0f), 1.0f);
    RandomSeed = SeedBefore(0x80000000u);
    EXPECT_EQ(RandomFloat(-3.0f, 7.5f), -3.0f);
    RandomSeed = SeedBefore(0x7FFF0000u);
    EXPECT_EQ(RandomInt(-2, 32765), 32765);
}

TEST_F(RandomTest, IntStaysInRangeAndCoversIt)
{
    RandomSeed = 99;
    bool seen[7] = {};
    for (int i = 0; i < 1000; ++i) {
        const int32_t v = RandomInt(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        seen[v + 3] = true;
    }
    for (bool s : seen)
        EXPECT_TRUE(s);
    // The whole int32 range has a span of 2^32, which must not divide by zero.
    RandomSeed = 0;
    EXPECT_EQ(RandomInt(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()),
              std::numeric_limits<int32_t>::min() + 38);
}

TEST_F(RandomTest, SavingAndRestoringTheSeedRepeatsTheDraws)
{
    RandomSeed = 777;
    const float a = RandomFloat(-1.0f, 1.0f);
    const int32_t b = RandomInt(0, 1000);
    RandomSeed = 777;
    EXPECT_EQ(RandomFloat(-1.0f, 1.0f), a);
    EXPECT_EQ(RandomInt(0, 1000), b);
}

} // namespace
