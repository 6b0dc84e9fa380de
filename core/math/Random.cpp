#include "core/math/Random.h"

uint32_t RandomSeed = 0;

namespace {

// The float nearest to 1/32767.
constexpr float kInv32767 = 1.0f / 32767.0f;

uint32_t NextRandomBits()
{
    RandomSeed = NextRandomSeed(RandomSeed);
    return RandomBitsOfSeed(RandomSeed);
}

} // namespace

float RandomFloat(float min, float max)
{
    const uint32_t r = NextRandomBits();
    // Extended precision throughout, rounded to float once, so that r = 32767 lands on max.
    const long double lo = min;
    const long double range = static_cast<long double>(max) - lo;
    return static_cast<float>(lo + range * static_cast<long double>(r) * static_cast<long double>(kInv32767));
}

int32_t RandomInt(int32_t min, int32_t max)
{
    const uint32_t r = NextRandomBits();
    // Unsigned arithmetic: the span of the full int32 range wraps to 0 and is then taken whole.
    const uint32_t span = static_cast<uint32_t>(max) - static_cast<uint32_t>(min) + 1u;
    const uint32_t offset = span == 0 ? r : r % span;
    return static_cast<int32_t>(static_cast<uint32_t>(min) + offset);
}
