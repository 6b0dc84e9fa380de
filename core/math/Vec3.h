#pragma once

#include <cmath>

struct Matrix;

// Three floats: a point or a direction of the world (left-handed, y up).
struct Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float px, float py, float pz) : x(px), y(py), z(pz) {}

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(const Vec3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vec3& operator-=(const Vec3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vec3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr Vec3& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;

    constexpr float Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    // a x b = (a.y*b.z - a.z*b.y, a.z*b.x - a.x*b.z, a.x*b.y - a.y*b.x)
    constexpr Vec3 Cross(const Vec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    static constexpr float Dot(const Vec3& a, const Vec3& b) { return a.Dot(b); }
    static constexpr Vec3 Cross(const Vec3& a, const Vec3& b) { return a.Cross(b); }

    constexpr float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }

    // Scales the vector to length 1 in place when its length is above 0.000001
    // (degenerate vectors are left as they are); returns the length before the call.
    float NormalizeVec3();
    // A normalised copy (unchanged when degenerate, as NormalizeVec3).
    Vec3 Normalized() const;

    // The point transformed by the matrix, divided by the resulting w.
    Vec3 TransformCoord(const Matrix& m) const;
    // The direction transformed by the upper 3x3 of the matrix (no translation, no w).
    Vec3 TransformNormal(const Matrix& m) const;
};

constexpr Vec3 operator*(float s, const Vec3& v)
{
    return v * s;
}
