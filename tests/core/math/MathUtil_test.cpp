/*
 * Pins the edge behaviour of the scalar helpers: conversions from double to integer, power-of-two
 * sizing, integer distances, and the wrapping and stepping of angles and values. Functions with
 * many edge cases are driven by tables, and a failing row prints its inputs. Results are compared
 * exactly where the rule fixes them, and within a tolerance where float rounding may differ.
 */
#include "core/math/MathUtil.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();

TEST(MathUtilTest, RoundToIntRoundsHalfAwayFromZeroAndSaturates)
{
    const struct
    {
        double x;
        int32_t expected;
    } cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {0.0, 0},
        {-0.5, -1},
        {0.49999, 0},
        {-0.49999, 0},
        {1.4, 1},
        {-1.6, -2},
        {2147483646.4, 2147483646},
        // Values from files or typed text may be anything: saturate, NaN gives 0.
        {1e20, kMaxInt},
        {-1e20, kMinInt},
        {INFINITY, kMaxInt},
        {-INFINITY, kMinInt},
        {std::nan(""), 0},
        {2147483647.6, kMaxInt},
        {-2147483648.6, kMinInt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundToInt(c.x), c.expected) << c.x;
}

TEST(MathUtilTest, CheckedConversionsSaturateAndWrap)
{
    EXPECT_EQ(SaturateToInt16(40000.0), 32767);
    EXPECT_EQ(SaturateToInt16(-40000.0), -32768);
    // Truncates toward zero, unlike RoundToInt: -12.9 gives -12, not -13.
    EXPECT_EQ(SaturateToInt16(-12.9), -12);
    EXPECT_EQ(SaturateToInt16(std::nan("")), 0);
    EXPECT_EQ(SaturateToInt32(-7.9), -7);
    EXPECT_EQ(SaturateToInt64(1e30), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(SaturateToInt64(-1e30), std::numeric_limits<int64_t>::min());
    // Negative values wrap modulo 2^32 through a signed 64-bit integer.
    EXPECT_EQ(TruncateWrapToUInt32(-1.5), 0xFFFFFFFFu);
    // 4294967301 is 2^32 + 5, so only the low 32 bits, 5, remain.
    EXPECT_EQ(TruncateWrapToUInt32(4294967296.0 + 5.0), 5u);
    EXPECT_EQ(TruncateWrapToUInt32(std::nan("")), 0u);
}

// The size doubles from start until it reaches the wanted size or the bound. The bound stops
// further doubling but does not clamp: 600 from 1 with bound 1000 goes 512, then 1024. A start
// already large enough is returned unchanged, even above the bound (1, 8, 4 gives 8). From 2^30
// another doubling would overflow, so the bound is returned.
TEST(MathUtilTest, NextPowerOfTwo)
{
    const struct
    {
        int size, start, max, expected;
    } cases[] = {
        {3000, 4, 1024, 1024},
        {600, 1, 1000, 1024},
        {3, 4, 1024, 4},
        {5, 4, 1024, 8},
        {256, 4, 1024, 256},
        {257, 4, 1024, 512},
        {1, 8, 4, 8},
        {100, 1024, 1024, 1024},
        // A start that cannot grow by doubling gives the bound instead of looping for ever.
        {5, 0, 1024, 1024},
        {5, -4, 1024, 1024},
        {-3, 0, 1024, 0},
        {kMaxInt, 1 << 30, kMaxInt, kMaxInt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextPowerOfTwo(c.size, c.start, c.max), c.expected) << c.size << " " << c.start << " " << c.max;
}

TEST(MathUtilTest, Log2OfPowerOfTwoCountsTrailingZeros)
{
    EXPECT_EQ(Log2OfPowerOfTwo(8), 3);
    // 12 is binary 1100, so a value that is not a power of two gives the position of its lowest
    // set bit. Zero has no such bit and gives 0.
    EXPECT_EQ(Log2OfPowerOfTwo(12), 2);
    EXPECT_EQ(Log2OfPowerOfTwo(0), 0);
    EXPECT_EQ(Log2OfPowerOfTwo(1), 0);
    EXPECT_EQ(Log2OfPowerOfTwo(1024), 10);
    EXPECT_EQ(Log2OfPowerOfTwo(kMinInt), 31);
}

TEST(MathUtilTest, IntegerDistances)
{
    EXPECT_EQ(DistanceSquared2D({0, 0}, {1, 1}), 2);
    EXPECT_EQ(Distance2D({0, 0}, {1, 1}), 1); // sqrt 2 truncated
    EXPECT_EQ(Distance2D({-3, 10}, {0, 14}), 5);
    EXPECT_EQ(DistanceSquared2D({5, 5}, {2, 1}), 25);
    EXPECT_EQ(Distance2D({0, 0}, {2, 2}), 2); // sqrt 8 = 2.83
    // No overflow at the far corners of the plane.
    EXPECT_EQ(DistanceSquared2D({kMinInt, 0}, {kMaxInt, 0}), kMaxInt);
    // The true distance, about 6.07e9, does not fit in 32 bits, so the result saturates.
    EXPECT_EQ(Distance2D({kMinInt, kMinInt}, {kMaxInt, kMaxInt}), kMaxInt);
    // 46340 is the largest integer whose square (2147395600) still fits in int32_t.
    EXPECT_EQ(Distance2D({0, 0}, {46340, 0}), 46340);
}

TEST(MathUtilTest, IsNearZeroIsStrict)
{
    EXPECT_TRUE(IsNearZero(0.0f, kEpsilon));
    EXPECT_TRUE(IsNearZero(-0.0000009f, kEpsilon));
    EXPECT_FALSE(IsNearZero(kEpsilon, kEpsilon));
    EXPECT_FALSE(IsNearZero(-kEpsilon, kEpsilon));
}

// The two ranges treat their ends differently. WrapAnglePi is half open, so pi becomes -pi, while
// WrapAngle2Pi keeps both 0 and 2 pi as they are.
TEST(MathUtilTest, WrapAngles)
{
    EXPECT_EQ(WrapAnglePi(kPi), -kPi);
    EXPECT_EQ(WrapAnglePi(-kPi), -kPi);
    EXPECT_EQ(WrapAnglePi(1.0f), 1.0f);
    EXPECT_NEAR(WrapAnglePi(3.0f * kPi + 0.5f), -kPi + 0.5f, 1e-5f);
    EXPECT_NEAR(WrapAnglePi(-7.0f), -7.0f + kTwoPi, 1e-6f);

    EXPECT_EQ(WrapAngle2Pi(kTwoPi), kTwoPi);
    EXPECT_EQ(WrapAngle2Pi(-0.1f), -0.1f + kTwoPi);
    EXPECT_EQ(WrapAngle2Pi(0.0f), 0.0f);
    EXPECT_NEAR(WrapAngle2Pi(13.0f), 13.0f - 2.0f * kTwoPi, 1e-5f);
}

TEST(MathUtilTest, WrapAnglesOfHugeOrInfiniteAnglesEnd)
{
    // Stepping by 2 pi cannot change such floats; the wrap must still end, in range.
    for (float a : {1e9f, -1e9f, 3e38f, -3e38f, 123456.7f}) {
        const float p = WrapAnglePi(a);
        EXPECT_GE(p, -kPi) << a;
        EXPECT_LT(p, kPi) << a;
        const float q = WrapAngle2Pi(a);
        EXPECT_GE(q, 0.0f) << a;
        EXPECT_LE(q, kTwoPi) << a;
    }
    // An infinite angle has no direction and gives 0, whereas NaN is passed on to the caller.
    EXPECT_EQ(WrapAnglePi(INFINITY), 0.0f);
    EXPECT_EQ(WrapAngle2Pi(-INFINITY), 0.0f);
    EXPECT_TRUE(std::isnan(WrapAnglePi(std::nanf(""))));
    // Below the reduction threshold the stepping rule gives exactly its own result.
    EXPECT_EQ(WrapAnglePi(1000.0f), [] {
        // Repeated subtraction, about 159 steps here, gathers a rounding error of its own. The
        // exact comparison holds only if the function rounds in the same way.
        float a = 1000.0f;
        while (a >= kPi)
            a -= kTwoPi;
        return a;
    }());
}

TEST(MathUtilTest, AngleDifference)
{
    EXPECT_NEAR(AngleDifference(0.1f, kTwoPi - 0.1f), -0.2f, 1e-6f);
    EXPECT_EQ(AngleDifference(0.0f, kPi), kPi);
    EXPECT_NEAR(AngleDifference(kTwoPi - 0.1f, 0.1f), 0.2f, 1e-6f);
    EXPECT_NEAR(AngleDifference(-kPi / 2, kPi / 4), 0.75f * kPi, 1e-6f);
    EXPECT_NEAR(AngleDifference(-3.0f, 3.0f), 6.0f - kTwoPi, 1e-6f);
    EXPECT_NEAR(AngleDifference(1.0f, 1.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(AngleDifference(10.0f, 10.25f), 0.25f, 1e-5f);
}

TEST(MathUtilTest, StepTowardsNeverPassesTarget)
{
    // The sign of the step chooses the side on which the target limits the sum. A step pointing
    // away from the target therefore lands on it at once: -10 with step -1 gives -11, which is
    // below 5, so the result is 5.
    const struct
    {
        float value, target, step, expected;
    } cases[] = {
        {10, 5, 1, 5}, // 11 passes 5 on the step's side
        {0, 5, 1, 1},    {4.5f, 5, 1, 5},     {5, 5, 1, 5},
        {0, -5, -1, -1}, {-4.5f, -5, -1, -5}, {-10, 5, -1, 5}, // value beyond target on the negative side
        {3, 5, 0, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepTowards(c.value, c.target, c.step), c.expected) << c.value << " " << c.target << " " << c.step;
}

} // namespace
