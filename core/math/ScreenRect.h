#pragma once

#include <cstdint>

// A rectangle of pixels: left and top inclusive, right and bottom exclusive.
struct ScreenRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr ScreenRect() = default;
    constexpr ScreenRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

    constexpr int32_t Width() const { return right - left; }
    constexpr int32_t Height() const { return bottom - top; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }

    // True when both rectangles are non-empty and share at least one pixel.
    constexpr bool Overlaps(const ScreenRect& o) const
    {
        return !IsEmpty() && !o.IsEmpty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }

    constexpr bool operator==(const ScreenRect&) const = default;
};
