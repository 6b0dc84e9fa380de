/*
 * Provides scalar helpers that give defined results at the edges of their types. The float
 * conversions test NaN and range before casting, and rounding and wrapping build on them. The
 * distances work in wider types and saturate at the end. The angle functions share one reduction
 * step, and AngleDifference relies on WrapAngle2Pi to bring both angles into one turn first.
 */
#include "core/math/MathUtil.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

int64_t SaturateToInt64(double x)
{
    // NaN must be caught first: it fails both range tests below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(x))
        return 0;
    // 2^63 is exactly representable; every double below it and above -2^63 - 1 truncates in range.
    if (x >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (x <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(x);
}

int32_t SaturateToInt32(double x)
{
    if (std::isnan(x))
        return 0;
    // The bounds lie one past the range because the cast truncates: 2147483647.9 still fits as
    // 2147483647, and -2147483648.9 as -2147483648.
    if (x >= 2147483648.0)
        return std::numeric_limits<int32_t>::max();
    if (x <= -2147483649.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

int16_t SaturateToInt16(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 32768.0)
        return std::numeric_limits<int16_t>::max();
    if (x <= -32769.0)
        return std::numeric_limits<int16_t>::min();
    return static_cast<int16_t>(x);
}

uint32_t TruncateWrapToUInt32(double x)
{
    // The signed step gives negative values a defined wrap: -1.0 becomes 0xFFFFFFFF. A value of
    // 2^32 + 5 becomes 5.
    return static_cast<uint32_t>(static_cast<uint64_t>(SaturateToInt64(x)));
}

int32_t RoundToInt(double x)
{
    // Zero takes the second branch, where -0.5 truncates back to 0.
    return SaturateToInt32(x > 0.0 ? x + 0.5 : x - 0.5);
}

int32_t NextPowerOfTwo(int32_t size, int32_t start, int32_t max)
{
    // Held in 64 bits so that doubling cannot overflow. Start 16 and max 200 give 128 for size
    // 100, but 256 for size 300.
    int64_t v = start;
    if (v >= max)
        return start;
    do {
        if (v >= size)
            return static_cast<int32_t>(v);
        // Doubling a value of 0 or less never grows; the bound is the only sensible answer.
        if (v <= 0)
            return max;
        v *= 2;
    } while (v < max);
    return v > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(v);
}

int32_t Log2OfPowerOfTwo(int32_t v)
{
    // Without this test countr_zero would return 32 for zero.
    if (v == 0)
        return 0;
    return std::countr_zero(static_cast<uint32_t>(v));
}

int32_t DistanceSquared2D(const ScreenPoint& a, const ScreenPoint& b)
{
    // Widened before subtracting, since two int32 values can differ by almost 2^32.
    const uint64_t dx = static_cast<uint64_t>(std::llabs(static_cast<int64_t>(b.x) - a.x));
    const uint64_t dy = static_cast<uint64_t>(std::llabs(static_cast<int64_t>(b.y) - a.y));
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    // Each difference below 2^32, so each square fits 64 bits; the sum is checked against the limit.
    const uint64_t dx2 = dx * dx;
    const uint64_t dy2 = dy * dy;
    // Each square is tested alone first, so a sum that wrapped past 64 bits can never be taken for
    // a small distance.
    if (dx2 > limit || dy2 > limit || dx2 + dy2 > limit)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(dx2 + dy2);
}

int32_t Distance2D(const ScreenPoint& a, const ScreenPoint& b)
{
    const uint64_t dx = static_cast<uint64_t>(std::llabs(static_cast<int64_t>(b.x) - a.x));
    const uint64_t dy = static_cast<uint64_t>(std::llabs(static_cast<int64_t>(b.y) - a.y));
    // The exact integer square root, truncated; the sum of squares can pass 2^64 only in the
    // far corners of the int32 plane, where the distance saturates anyway.
    const long double d2 = static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy;
    // Rounding can put the floating root one off near a perfect square, so the two loops settle on
    // the largest whole number whose square does not exceed d2.
    long double root = std::floor(std::sqrt(d2));
    while (root * root > d2)
        root -= 1.0L;
    while ((root + 1.0L) * (root + 1.0L) <= d2)
        root += 1.0L;
    if (root >= 2147483647.0L)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(root);
}

bool IsNearZero(float v, float tolerance)
{
    return std::fabs(v) < tolerance;
}

namespace {

// Far beyond any real turn count the stepping below would take very long (or, once 2 pi is
// below half a float step, never end); such angles are first reduced by whole turns.
constexpr float kStepLimit = 1024.0f;

float ReduceLargeAngle(float angle)
{
    // The remainder keeps the angle's sign and is shorter than one turn. Angles within the limit
    // need at most about 163 steps in the callers' loops.
    if (std::fabs(angle) > kStepLimit)
        return static_cast<float>(std::fmod(static_cast<double>(angle), static_cast<double>(kTwoPi)));
    return angle;
}

} // namespace

float WrapAnglePi(float angle)
{
    // Infinity has no remainder and would turn into NaN in the reduction.
    if (std::isinf(angle))
        return 0.0f;
    angle = ReduceLargeAngle(angle);
    // An angle of 4.0 becomes about -2.283. NaN fails each comparison and is returned unchanged.
    if (angle >= kPi) {
        while (angle >= kPi)
            angle -= kTwoPi;
    } else {
        while (angle < -kPi)
            angle += kTwoPi;
    }
    return angle;
}

float WrapAngle2Pi(float angle)
{
    if (std::isinf(angle))
        return 0.0f;
    angle = ReduceLargeAngle(angle);
    while (angle < 0.0f)
        angle += kTwoPi;
    while (angle > kTwoPi)
        angle -= kTwoPi;
    return angle;
}

float AngleDifference(float from, float to)
{
    // Both angles lie within one turn, so a single correction is enough. From 0.1 to 6.2 the raw
    // difference 6.1 becomes about -0.183, the short way back.
    float d = WrapAngle2Pi(to) - WrapAngle2Pi(from);
    if (d > kPi)
        d -= kTwoPi;
    else if (d < -kPi)
        d += kTwoPi;
    return d;
}

float StepTowards(float value, float target, float step)
{
    const float r = value + step;
    // The sign of step decides which side counts as past the target. A target lying behind the
    // movement is returned at once: value 5, target 3, step 1 gives 3.
    if (step >= 0.0f) {
        if (r > target)
            return target;
    } else {
        if (r < target)
            return target;
    }
    return r;
}

float LowAsFloat(double v)
{
    const auto f = static_cast<float>(v);
    // The cast rounds to the nearest float, which may lie above v. 0.1 becomes about 0.1000000015,
    // so it moves down to the neighbouring float.
    return static_cast<double>(f) > v ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}

float HighAsFloat(double v)
{
    const auto f = static_cast<float>(v);
    return static_cast<double>(f) < v ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

bool ThreeRowsAllEqual(const uint16_t* above, const uint16_t* row, const uint16_t* below, int32_t count, uint16_t value)
{
    // The multiplication copies value into all four 16-bit lanes: 0x0012 becomes
    // 0x0012001200120012.
    const uint64_t pattern = uint64_t{value} * 0x0001000100010001u;
    uint64_t differs = 0;
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint64_t words[3];
        // Copied with memcpy because the rows need not be aligned for 64-bit reads.
        std::memcpy(&words[0], above + i, sizeof(uint64_t));
        std::memcpy(&words[1], row + i, sizeof(uint64_t));
        std::memcpy(&words[2], below + i, sizeof(uint64_t));
        differs |= (words[0] ^ pattern) | (words[1] ^ pattern) | (words[2] ^ pattern);
    }
    // Takes the values left over from the groups of four: a count of 10 leaves two. A count of 0
    // compares nothing and gives true.
    for (; i < count; ++i)
        differs |= static_cast<uint64_t>((above[i] ^ value) | (row[i] ^ value) | (below[i] ^ value));
    return differs == 0;
}
