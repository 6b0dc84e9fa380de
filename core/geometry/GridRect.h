#pragma once

#include <cstdint>

// A rectangle of grid cells or grid vertices: {left, top, right, bottom}, x from left to right and
// z (the grid's rows) from top to bottom. Its width is right - left and its height bottom - top.
struct GridRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr GridRect() = default;
    constexpr GridRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

    constexpr int64_t Width() const { return static_cast<int64_t>(right) - left; }
    constexpr int64_t Height() const { return static_cast<int64_t>(bottom) - top; }

    constexpr bool operator==(const GridRect&) const = default;
};
