/*
 * Provides inline two-component float arithmetic whose operators return new values, while the
 * compound forms change the vector and return it for chaining.
 */
#pragma once

#include <cmath>

// Two floats. Where a Vec2 stands for a point of the ground plane, y holds the world z.
struct Vec2
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float px, float py) : x(px), y(py) {}

    constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // Zero is not checked: at run time the components become infinite or NaN under IEEE floats.
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(const Vec2& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(const Vec2& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vec2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    // Exact component comparison, without a tolerance.
    constexpr bool operator==(const Vec2&) const = default;

    constexpr Vec2 Scale(float s) const { return {x * s, y * s}; }
    constexpr float Dot(const Vec2& o) const { return x * o.x + y * o.y; }
    // Avoids the square root, enough for comparing distances: (3, 4) gives 25, where Length gives
    // 5.
    constexpr float LengthSquared() const { return x * x + y * y; }
    float Length() const { return std::sqrt(x * x + y * y); }
};

constexpr Vec2 operator*(float s, const Vec2& v)
{
    return v * s;
}
