#pragma once

#include <cstdint>

#include "core/math/Vec3.h"

class Vec3List;

// An axis-aligned box: the minimum corner followed by the maximum corner. The empty box has
// its minimum at 9999999 and its maximum at -9999999 on every axis, so that extending it by
// one point makes both corners that point.
struct Box
{
    static constexpr float kEmptyMin = 9999999.0f;
    static constexpr float kEmptyMax = -9999999.0f;

    Vec3 min{kEmptyMin, kEmptyMin, kEmptyMin};
    Vec3 max{kEmptyMax, kEmptyMax, kEmptyMax};

    constexpr Box() = default;
    constexpr Box(const Vec3& pmin, const Vec3& pmax) : min(pmin), max(pmax) {}

    constexpr bool operator==(const Box&) const = default;

    // Makes the box empty.
    void Reset();
    // Per axis: min = p where p < min; max = p where p > max.
    void Extend(const Vec3& p);
    // Grows the box to enclose the other box; an empty other box changes nothing.
    void Extend(const Box& other);
    // Extends by every point of the list; returns the point count.
    int32_t ExtendByPoints(const Vec3List& points);

    // On every axis other.min <= max and min <= other.max (touching boxes intersect).
    bool Intersects(const Box& other) const;
    // min <= p <= max on all three axes (bounds inclusive).
    bool Contains(const Vec3& p) const;
    // True when min > max on some axis (the reset state, or any inverted box).
    bool IsEmpty() const;

    Vec3 Center() const { return (min + max) * 0.5f; }
    Vec3 Size() const { return max - min; }
};
