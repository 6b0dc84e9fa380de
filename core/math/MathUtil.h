#pragma once

#include <cstdint>

#include "core/math/ScreenPoint.h"

// Scalar helpers of the math core: rounding, checked conversions, powers of two, integer
// distances and angles (radians).

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
// The tolerance for degenerate vectors and sign tests.
constexpr float kEpsilon = 0.000001f;

// Checked float-to-integer conversions for values that may come from files or typed text:
// NaN gives 0, values beyond the target range saturate at its limits, others truncate toward zero.
int64_t SaturateToInt64(double x);
int32_t SaturateToInt32(double x);
int16_t SaturateToInt16(double x);
// Truncates toward zero through a signed 64-bit integer (saturating, NaN gives 0) and wraps the
// result modulo 2^32.
uint32_t TruncateWrapToUInt32(double x);

// x rounded half away from zero (2.5 gives 3, -2.5 gives -3); saturates, NaN gives 0.
int32_t RoundToInt(double x);

// The first of start, 2*start, 4*start, ... that is >= size or >= max; start itself when
// start >= max. The result can exceed max by less than a factor of two.
int32_t NextPowerOfTwo(int32_t size, int32_t start, int32_t max);
// The number of trailing zero bits of v; 0 for v = 0.
int32_t Log2OfPowerOfTwo(int32_t v);

// (b.x - a.x)^2 + (b.y - a.y)^2 (saturating at the int32 maximum).
int32_t DistanceSquared2D(const ScreenPoint& a, const ScreenPoint& b);
// The square root of the integer squared distance, truncated toward zero.
int32_t Distance2D(const ScreenPoint& a, const ScreenPoint& b);

// |v| < tolerance (strictly).
bool IsNearZero(float v, float tolerance);

// The angle brought into [-pi, pi) by steps of 2 pi.
float WrapAnglePi(float angle);
// The angle brought into [0, 2 pi] by steps of 2 pi (exactly 2 pi stays 2 pi).
float WrapAngle2Pi(float angle);
// The signed turn from the first angle to the second, in [-pi, pi].
float AngleDifference(float from, float to);
// value + step, not passing target.
float StepTowards(float value, float target, float step);

// A double bound as a float that keeps the whole range inside: rounded down for a low side, up for a high one.
float LowAsFloat(double v);
float HighAsFloat(double v);

// Whether count 16-bit values from each of three rows all hold the bits of value: the smoothings' test for a run
// that a pass leaves as it is, four values at a time.
bool ThreeRowsAllEqual(const uint16_t* above, const uint16_t* row, const uint16_t* below, int32_t count,
                       uint16_t value);
