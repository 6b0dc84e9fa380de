#pragma once

#include <cstdint>

// A pixel position: two 32-bit integers, x to the right and y downwards.
struct ScreenPoint
{
    int32_t x = 0;
    int32_t y = 0;

    constexpr ScreenPoint() = default;
    constexpr ScreenPoint(int32_t px, int32_t py) : x(px), y(py) {}

    constexpr bool operator==(const ScreenPoint&) const = default;
};
