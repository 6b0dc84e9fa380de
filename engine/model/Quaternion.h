#pragma once

struct Matrix;

// A rotation as a unit quaternion (x, y, z, w), as animation keys store it.
// The identity is (0, 0, 0, 1).
struct Quaternion
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr bool operator==(const Quaternion&) const = default;
};

// Spherical linear interpolation from a (t = 0) to b (t = 1) along the shorter
// arc; nearly equal rotations are blended linearly, where the arc formula
// would divide by almost nothing.
Quaternion SlerpQuaternion(const Quaternion& a, const Quaternion& b, float t);

// The rotation matrix of the quaternion in the row-vector layout (p x M turns
// p); the translation row stays 0.
Matrix MatrixFromQuaternion(const Quaternion& q);
