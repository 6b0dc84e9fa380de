#pragma once

#include <cstdint>

// The program's one pseudo-random generator: a linear-congruential sequence with the
// multiplier 214013 and the increment 2531011. RandomSeed is its whole state; it starts at 0
// and nothing seeds it from the clock, so every run draws the same sequence. A generator that
// must give the same shape every time saves RandomSeed, sets its own value, draws and restores it.
extern uint32_t RandomSeed;

// One step of the generator's rule (modulo 2^32), for code that steps a seed inline.
constexpr uint32_t NextRandomSeed(uint32_t seed)
{
    return seed * 214013u + 2531011u;
}
// The 15-bit value (0..32767) that a seed gives.
constexpr uint32_t RandomBitsOfSeed(uint32_t seed)
{
    return (seed >> 16) & 0x7FFFu;
}

// Steps the seed once; min + (max - min) * r / 32767 (r = 32767 gives max, r = 0 gives min).
float RandomFloat(float min, float max);
// Steps the seed once; min + r mod (max - min + 1). Both bounds can occur; needs max >= min.
int32_t RandomInt(int32_t min, int32_t max);
