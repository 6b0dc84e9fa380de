/*
 * Normalises vectors and applies matrices to them as row vectors, with separate paths for points
 * and directions.
 */
#include "core/math/Vec3.h"

#include "core/math/MathUtil.h"
#include "core/math/Matrix.h"

float Vec3::NormalizeVec3()
{
    const float length = Length();
    if (length > kEpsilon) {
        x /= length;
        y /= length;
        z /= length;
    }
    return length;
}

Vec3 Vec3::Normalized() const
{
    Vec3 v = *this;
    v.NormalizeVec3();
    return v;
}

Vec3 Vec3::TransformCoord(const Matrix& m) const
{
    // Each sum runs down one matrix column. The division needs a non-zero tw; with a fourth column
    // of (0, 0, 0, 1) it is 1.
    const float tx = x * m._11 + y * m._21 + z * m._31 + m._41;
    const float ty = x * m._12 + y * m._22 + z * m._32 + m._42;
    const float tz = x * m._13 + y * m._23 + z * m._33 + m._43;
    const float tw = x * m._14 + y * m._24 + z * m._34 + m._44;
    return {tx / tw, ty / tw, tz / tw};
}

Vec3 Vec3::TransformNormal(const Matrix& m) const
{
    return {x * m._11 + y * m._21 + z * m._31, x * m._12 + y * m._22 + z * m._32, x * m._13 + y * m._23 + z * m._33};
}
