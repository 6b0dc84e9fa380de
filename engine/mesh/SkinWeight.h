#pragma once

#include <cstdint>

// The bone influences of one vertex of a skinned mesh: three weights and four
// bone indices into the draw context's bone palette; the fourth weight is
// 1 - w0 - w1 - w2.
struct SkinWeight
{
    float w0 = 0.0f;
    float w1 = 0.0f;
    float w2 = 0.0f;
    uint8_t b0 = 0;
    uint8_t b1 = 0;
    uint8_t b2 = 0;
    uint8_t b3 = 0;

    float W3() const { return 1.0f - w0 - w1 - w2; }
};

static_assert(sizeof(SkinWeight) == 16);
